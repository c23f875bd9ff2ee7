#include "keyboard/data/KLDataOperate.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <utility>

#include "engine/im.h"
#include "keyboard/data/KLEngineDecoder.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/data/KLSentenceCut.h"
#include "platform/Log.h"
#include "platform/Shared.h"
#include "platform/Utf.h"

namespace pavona {
namespace {

constexpr const char* kLogArea = "search";
// The engine's longest candidate (40 characters) fits with room to spare.
constexpr std::size_t kCandidateUnits = 250;
// Words of a sentence at most (no more than the engine's pinyin has letters).
constexpr std::size_t kMaxSentenceWords = 40;
// The dictionary's longest word.
constexpr std::size_t kMaxWordUnits = 8;

platform::Shared<KLDataOperate>& instance() {
  static platform::Shared<KLDataOperate> dataOperate;
  return dataOperate;
}

std::mutex probeMutex;
std::function<void(std::string_view)> unitProbe;

void probe(std::string_view unit) {
  std::function<void(std::string_view)> copy;
  {
    std::lock_guard lock(probeMutex);
    copy = unitProbe;
  }
  if (copy) copy(unit);
}

int32_t clampCount(std::size_t count) {
  return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

// Letters the engine decoded of its last search.
int32_t decodedLength() {
  std::size_t decoded = 0;
  im_get_sps_str(&decoded);
  return clampCount(decoded);
}

void logOpen(bool ready, double seconds) {
  char line[96];
  std::snprintf(line, sizeof line,
                ready ? "dict_pinyin load success! in :%f" : "dict_pinyin load faild! in :%f",
                seconds);
  // A dictionary that loads is the usual start, not news even with --verbose.
  platform::Log::write(ready ? platform::LogLevel::Debug : platform::LogLevel::Info, kLogArea,
                       line);
}

// Whether one of the word's readings spells the letters.
bool readsAs(const std::string& word, const std::string& letters) {
  for (std::string reading : KLResourceManager::sharedManager()->pinyinArrayOfHanzi(word)) {
    std::erase(reading, '\'');
    if (reading == letters) return true;
  }
  return false;
}

}  // namespace

std::shared_ptr<KLDataOperate> KLDataOperate::getDataOperate() {
  if (auto made = instance().peek()) return made;
  // Creation opens the decoder: take the engine first, as every engine caller does, so
  // that a thread holding the engine and asking for the instance cannot deadlock with it.
  engine::ImLock engine;
  return instance().shared();
}

void KLDataOperate::setDataOperate(std::shared_ptr<KLDataOperate> replacement) {
  instance().replace(std::move(replacement));
}

KLDataOperate::KLDataOperate() {
  const auto start = std::chrono::steady_clock::now();
  const bool ready = KLEngineDecoder::open();
  logOpen(ready, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

int32_t KLDataOperate::search(std::string_view letters) {
  engine::ImLock lock;
  offeredCut_.reset();
  const auto start = std::chrono::steady_clock::now();
  if (auto reopened = KLEngineDecoder::retryOpen())
    logOpen(*reopened,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  if (!KLEngineText::isAscii(letters)) {
    // The engine reads bytes as ASCII; clear the old search so that its candidates
    // are not mistaken for these letters'.
    platform::Log::warning(kLogArea, "search of non-ASCII letters refused");
    im_reset_search();
    return 0;
  }
  return clampCount(im_search(letters.data(), letters.size()));
}

std::optional<std::string> KLDataOperate::candidateText(int32_t index) {
  if (index < 0) return std::nullopt;
  char16_t buffer[kCandidateUnits] = {};
  const char16_t* text =
      im_get_candidate_iOS(static_cast<std::size_t>(index), buffer, kCandidateUnits);
  return KLEngineText::toUtf8(text);
}

std::string KLDataOperate::getWordById(int32_t index) {
  return candidateText(index).value_or(std::string());
}

int32_t KLDataOperate::imChoose(int32_t index) {
  engine::ImLock lock;
  offeredCut_.reset();
  if (index < 0) return clampCount(im_current_candidate_num());
  return clampCount(im_choose(static_cast<std::size_t>(index)));
}

void KLDataOperate::resetSearch() {
  engine::ImLock lock;
  offeredCut_.reset();
  im_reset_search();
}

std::vector<int32_t> KLDataOperate::getSplArray() { return KLEngineDecoder::splStartPositions(); }

std::optional<std::string> KLDataOperate::getImePingyin() {
  engine::ImLock lock;
  std::size_t decoded = 0;
  const char* buffer = im_get_sps_str(&decoded);
  if (buffer == nullptr) return std::nullopt;
  return std::string(buffer);
}

bool KLDataOperate::im_is_cadidateFullChoose(int32_t index) {
  if (index < 0) return false;
  return im_is_candidate_choose_full(static_cast<std::size_t>(index));
}

void KLDataOperate::closeDataOperate() { KLEngineDecoder::close(); }

KLDataOperate::SearchResult KLDataOperate::searchUnit(const std::string& letters) {
  engine::ImLock lock;
  SearchResult result;
  result.pinyin = letters;
  result.list = std::make_shared<KLCandidateList>();
  composition_ = letters;
  result.count = search(letters);
  probe("search");
  for (int32_t i = 0; i < result.count; ++i) {
    auto text = candidateText(i);
    if (!text) continue;
    auto word = std::make_shared<KLNineKeyWord>();
    word->setHanzi(std::move(text));
    word->setPinyin(letters);
    word->setNumberChar(letters);
    word->setPosition(i);
    result.list->push_back(std::move(word));
  }
  result.coveredLength = applyCut(result.list);
  offerEveryWord(result.list);
  result.splArray = getSplArray();
  offerWordsAcrossSyllables(result);
  return result;
}

void KLDataOperate::offerWordsAcrossSyllables(SearchResult& result) {
  // Compositions of a few syllables: a word takes all of them, and each split costs a search.
  constexpr std::size_t kMostSpellings = 4;
  constexpr std::size_t kMostSplits = 3;
  constexpr std::size_t kWordsPerSplit = 2;
  constexpr std::ptrdiff_t kAfter = 3;  // the sentence and the first two words
  const std::string& letters = result.pinyin;
  const std::vector<int32_t>& starts = result.splArray;
  if (result.count <= 0 || im_get_fixed_len() > 0 || starts.size() < 2 ||
      starts.size() - 1 > kMostSpellings || letters.find('\'') != std::string::npos ||
      result.coveredLength != clampCount(letters.size()) ||
      starts.back() != clampCount(letters.size()))
    return;
  const std::size_t spellings = starts.size() - 1;
  std::vector<std::shared_ptr<KLNineKeyWord>> found;
  std::size_t splits = 0;
  for (std::size_t s = 0; s < spellings && splits < kMostSplits; ++s) {
    const auto begin = static_cast<std::size_t>(starts[s]);
    const auto end = static_cast<std::size_t>(starts[s + 1]);
    for (std::size_t at = begin + 1; at < end && splits < kMostSplits; ++at) {
      // Inside a syllable the second of two syllables starts with its final's vowel, and the
      // first has a vowel of its own (a bare initial is no syllable).
      const std::string_view head(letters.data() + begin, at - begin);
      if (std::string_view("aeo").find(letters[at]) == std::string_view::npos ||
          head.find_first_of("aeiouv") == std::string_view::npos)
        continue;
      const std::string split = letters.substr(0, at) + "'" + letters.substr(at);
      ++splits;
      const std::size_t count = im_search(split.data(), split.size());
      const uint16_t* splitStarts = nullptr;
      const std::size_t splitSpellings = im_get_spl_start_pos(splitStarts);
      if (count == 0 || decodedLength() != clampCount(split.size()) ||
          splitSpellings != spellings + 1)
        continue;
      // The sentence when it is one word (the engine keeps that word out of its list), then
      // the list's words of every syllable, the most probable first.
      std::vector<std::string> texts;
      lemma_start words[kMaxSentenceWords + 1] = {};
      if (im_get_lemma_starts(words, kMaxSentenceWords + 1) == 1) {
        if (auto text = candidateText(0)) texts.push_back(std::move(*text));
      }
      for (std::size_t i = 1; i < count && texts.size() < kWordsPerSplit; ++i) {
        auto text = candidateText(static_cast<int32_t>(i));
        if (!text || platform::Utf::utf16Length(*text) != splitSpellings) break;
        texts.push_back(std::move(*text));
      }
      for (std::string& text : texts) {
        // The engine lets a last syllable stand for the longer ones it begins (继而 ji'er for
        // ji'e): a word must read as the letters.
        if (!readsAs(text, letters)) continue;
        auto word = std::make_shared<KLNineKeyWord>();
        word->setHanzi(std::move(text));
        word->setPinyin(letters);
        word->setNumberChar(letters);
        word->setPosition(-1);
        found.push_back(std::move(word));
      }
    }
  }
  if (splits == 0) return;
  // The engine goes back to the letters' own search, which the list's indexes are of.
  im_search(letters.data(), letters.size());
  KLCandidateTexts listed(*result.list);
  std::ptrdiff_t at = std::min<std::ptrdiff_t>(kAfter, std::ssize(*result.list));
  for (auto& word : found) {
    if (!listed.insert(word)) continue;
    result.list->insert(result.list->begin() + at++, std::move(word));
  }
}

void KLDataOperate::warmUpSearch() {
  engine::ImLock lock;
  // A search in progress (letters typed, words chosen) would be lost to the reset.
  std::size_t decoded = 0;
  const char* letters = im_get_sps_str(&decoded);
  if (letters == nullptr || letters[0] != '\0' || decoded > 0 || im_get_fixed_len() > 0) return;
  const int32_t count = search("a");
  for (int32_t i = 0; i < count; ++i) candidateText(i);
  getSplArray();
  resetSearch();
}

int32_t KLDataOperate::applyCut(const KLCandidateListRef& list) {
  offeredCut_.reset();
  const int32_t decoded = decodedLength();
  auto cut = KLSentenceCut::ofCurrentSearch(composition_.size());
  auto first = list && !list->empty() ? candidateWord(list->front()) : nullptr;
  if (!cut || !first || first->position() != 0) return decoded;
  first->setHanzi(cut->hanzi);
  offeredCut_ =
      OfferedCut{composition_.substr(0, static_cast<std::size_t>(cut->length)), cut->hanzi};
  return cut->length;
}

std::optional<KLDataOperate::OfferedCut> KLDataOperate::fixedWordsOfALongComposition() {
  std::size_t decoded = 0;
  const char* buffer = im_get_sps_str(&decoded);
  if (buffer == nullptr) return std::nullopt;
  const std::string_view pinyin(buffer, decoded);
  const auto decodedLetters = static_cast<std::size_t>(
      std::count_if(pinyin.begin(), pinyin.end(), [](char c) { return c != '\''; }));
  const std::size_t fixed = im_get_fixed_len();
  if (composition_.size() <= decodedLetters || fixed == 0) return std::nullopt;
  lemma_start starts[kMaxSentenceWords + 1] = {};
  const std::size_t words = im_get_lemma_starts(starts, kMaxSentenceWords + 1);
  if (words < 2 || words > kMaxSentenceWords) return std::nullopt;
  char16_t sentence[kCandidateUnits] = {};
  if (im_get_candidate_iOS(0, sentence, kCandidateUnits) == nullptr) return std::nullopt;
  const std::u16string_view whole(sentence);
  for (std::size_t k = 1; k < words; ++k) {
    // One unit per syllable, and the fixed words end where a word starts.
    if (starts[k].spelling != fixed || whole.size() != starts[words].spelling) continue;
    const std::size_t letters = starts[k].letter;
    auto hanzi = KLEngineText::toUtf8(std::u16string(whole.substr(0, fixed)).c_str());
    if (!hanzi || letters == 0 || letters > composition_.size()) return std::nullopt;
    return OfferedCut{composition_.substr(0, letters), std::move(*hanzi)};
  }
  return std::nullopt;
}

void KLDataOperate::offerEveryWord(const KLCandidateListRef& list) {
  if (!list || list->empty()) return;
  auto first = candidateWord(list->front());
  // The engine drops from its list the word equal to the unfixed rest of its sentence, as
  // candidate 0 holds it. Once something is fixed candidate 0 shows more than that word (and
  // a cut may show less), so the word is offered after it. Only a rest that is one word of
  // the sentence is a word the engine dropped.
  const std::size_t fixed = im_get_fixed_len();
  lemma_start starts[kMaxSentenceWords + 1] = {};
  const std::size_t words = im_get_lemma_starts(starts, kMaxSentenceWords + 1);
  if (first && first->position() == 0 && fixed > 0 && words >= 2 && words <= kMaxSentenceWords &&
      starts[words - 1].spelling == fixed) {
    char16_t sentence[kCandidateUnits] = {};
    const std::u16string_view whole(im_get_candidate_iOS(0, sentence, kCandidateUnits) ? sentence
                                                                                       : u"");
    // One unit per syllable, and no longer than a word of the dictionary.
    if (whole.size() == starts[words].spelling && whole.size() - fixed <= kMaxWordUnits) {
      if (auto rest = KLEngineText::toUtf8(std::u16string(whole.substr(fixed)).c_str())) {
        auto word = std::make_shared<KLNineKeyWord>(*first);
        word->setHanzi(std::move(rest));
        list->insert(list->begin() + 1, std::move(word));
      }
    }
  }
  // Nothing twice: a cut candidate 0 may be one word of the list, the rest may be listed.
  keepFirstOfEachText(*list);
}

KLDataOperate::ChooseResult KLDataOperate::chooseCut(const OfferedCut& cut) {
  ChooseResult result;
  result.list = std::make_shared<KLCandidateList>();
  // Complete the words before the cut as a sentence of their own, so that the engine learns
  // them as it learns any chosen sentence. Should that search find another sentence, the
  // words go in as they were offered and the engine learns nothing.
  search(cut.letters);
  probe("choose");
  if (candidateText(0) == cut.hanzi) im_choose(0);
  resetSearch();
  result.count = 1;
  result.sentence = cut.hanzi;
  result.coveredLength = clampCount(cut.letters.size());
  return result;
}

KLDataOperate::ChooseResult KLDataOperate::chooseUnit(
    int32_t index, const std::optional<std::string>& chosenText) {
  engine::ImLock lock;
  if (index == 0 && offeredCut_ && (!chosenText || *chosenText == offeredCut_->hanzi)) {
    // The cut stands only while the engine still holds the search it was made for.
    std::size_t decoded = 0;
    const char* pinyin = im_get_sps_str(&decoded);
    const OfferedCut cut = *offeredCut_;
    if (pinyin != nullptr && std::string_view(pinyin, decoded).starts_with(cut.letters) &&
        candidateText(0).value_or("").starts_with(cut.hanzi))
      return chooseCut(cut);
  }
  ChooseResult result;
  result.list = std::make_shared<KLCandidateList>();
  result.count = imChoose(index);
  probe("choose");
  if (result.count < 2) {
    result.coveredLength = decodedLength();
    result.sentence = getWordById(0);
    resetSearch();
    return result;
  }
  if (auto fixedWords = fixedWordsOfALongComposition()) {
    // The syllable starts of the fixed words give the key they are learned under.
    std::vector<int32_t> starts = getSplArray();
    std::erase_if(starts, [&](int32_t start) {
      return start > static_cast<int32_t>(fixedWords->letters.size());
    });
    ChooseResult fixed = chooseCut(*fixedWords);
    fixed.splArray = std::move(starts);
    return fixed;
  }
  for (int32_t i = 0; i < result.count; ++i) {
    auto text = candidateText(i);
    if (!text) continue;
    auto word = std::make_shared<KLNineKeyWord>();
    word->setHanzi(std::move(text));
    word->setNumberChar(chosenText);
    word->setPosition(i);
    result.list->push_back(std::move(word));
  }
  result.coveredLength = applyCut(result.list);
  offerEveryWord(result.list);
  result.splArray = getSplArray();
  return result;
}

void KLDataOperate::setUnitProbeForTesting(std::function<void(std::string_view unit)> probe) {
  std::lock_guard lock(probeMutex);
  unitProbe = std::move(probe);
}

}  // namespace pavona
