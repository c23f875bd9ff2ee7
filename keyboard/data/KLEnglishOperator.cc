#include "keyboard/data/KLEnglishOperator.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "keyboard/data/KLEnglishWordList.h"
#include "keyboard/data/KLResourceManager.h"
#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "platform/Log.h"
#include "platform/Utf.h"

namespace pavona {
namespace {

constexpr const char* kLogArea = "english";

std::mutex listMutex;
std::shared_ptr<const KLEnglishWordList> loadedList;

std::shared_ptr<const KLEnglishWordList> readWordList() {
  auto path = platform::Bundle::main()->pathForResource("en_word", "plist");
  if (!path) {
    platform::Log::warning(kLogArea, "no en_word.plist in the bundle");
    return nullptr;
  }
  // Read into memory, not mapped: a mapping faults if the file is cut while it is read.
  std::optional<KLEnglishWordList> list;
  if (const auto bytes = platform::FileManager::contentsAtPath(*path)) {
    list = KLEnglishWordList::fromPropertyListBytes(*bytes);
  }
  if (!list) {
    platform::Log::warning(kLogArea, "unreadable en_word.plist");
    return nullptr;
  }
  return std::make_shared<const KLEnglishWordList>(std::move(*list));
}

std::shared_ptr<const KLEnglishWordList> wordList() {
  std::shared_ptr<const KLEnglishWordList> list;
  bool read = false;
  {
    std::lock_guard lock(listMutex);
    if (!loadedList) {
      loadedList = readWordList();
      read = true;
    }
    list = loadedList;
  }
#if defined(__GLIBC__)
  // The start's loads free blocks of every size, and a list of another shape is read through
  // the parsed property list, several MB of small blocks freed at once: hand them back to the
  // system, or the keyboard keeps them. Once the list is out, so that a search waiting for it
  // goes on meanwhile.
  if (read) malloc_trim(0);
#endif
  return list;
}

std::string lowerCased(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Puts the words in at k, k+1, ... behind a leading run of k elements; when the run is
// the whole list they go in before its last element; an empty list gets nothing.
void insertBehindRun(KLCandidateList& list, std::size_t run,
                     std::vector<std::shared_ptr<KLNineKeyWord>>& words) {
  if (list.empty() || words.empty()) return;
  const std::size_t at = run < list.size() ? run : list.size() - 1;
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), words.begin(), words.end());
}

}  // namespace

std::vector<KLEnglishOperator::Entry> KLEnglishOperator::wordsForDigits(std::string_view digits) {
  auto list = wordList();
  if (!list) return {};
  std::vector<Entry> out;
  for (const auto& word : list->wordsForDigits(digits))
    out.push_back({std::string(word.text), word.frequency});
  return out;
}

bool KLEnglishOperator::loadWordList() { return wordList() != nullptr; }

void KLEnglishOperator::reloadWordList() {
  std::lock_guard lock(listMutex);
  loadedList.reset();
}

KLCandidateListRef KLEnglishOperator::insertEnglishStringOfNumberString(KLCandidateListRef list,
                                                                        const std::string& digits) {
  if (!list || list->empty()) return list;
  std::vector<std::shared_ptr<KLNineKeyWord>> words;
  for (const Entry& entry : wordsForDigits(digits)) {
    auto word = std::make_shared<KLNineKeyWord>();
    word->setHanzi(entry.word);
    word->setNumberChar(digits);
    word->setPossibility(entry.frequency);
    word->setPosition(-1);
    word->setEnglish(true);
    word->setDatatype(KLWordDataType::kEnglish);
    words.push_back(std::move(word));
  }
  std::size_t run = 0;
  while (run < list->size()) {
    auto word = candidateWord((*list)[run]);
    if (!word || !word->fullPinyin()) break;
    ++run;
  }
  insertBehindRun(*list, run, words);
  return list;
}

KLCandidateListRef KLEnglishOperator::insertEnglishStringOfPinyinString(
    KLCandidateListRef list, const std::string& letters) {
  if (!list || list->empty()) return list;
  const std::string typed = lowerCased(letters);
  std::vector<std::shared_ptr<KLNineKeyWord>> words;
  for (const Entry& entry : wordsForDigits(KLResourceManager::numberOfPinyin(typed))) {
    if (lowerCased(entry.word) != typed) continue;
    auto word = std::make_shared<KLNineKeyWord>();
    word->setHanzi(entry.word);
    word->setPosition(-1);
    words.push_back(std::move(word));
  }
  if (words.empty()) return list;
  // Lengths in UTF-16 units, as the candidate bar counts characters.
  auto length = [](const KLCandidateItem& item) -> std::optional<std::size_t> {
    auto text = candidateText(item);
    if (!text) return std::nullopt;
    return platform::Utf::utf16Length(*text);
  };
  const std::size_t first = length(list->front()).value_or(0);
  std::size_t run = 1;
  while (run < list->size()) {
    auto len = length((*list)[run]);
    if (!len || *len < first) break;
    ++run;
  }
  insertBehindRun(*list, run, words);
  return list;
}

}  // namespace pavona
