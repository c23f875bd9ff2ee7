// Searching for the nine-key composition: the syllables that can begin the digits left, the
// engine search with English and stored words merged in, and the searches nothing sends.
#include <algorithm>
#include <charconv>
#include <optional>

#include "keyboard/data/KLEnglishOperator.h"
#include "keyboard/data/KLNineKeyPinyinTreeNode.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/data/KLUserDictOperate.h"
#include "keyboard/data/QwertyComposition.h"
#include "keyboard/data/Separator.h"
#include "keyboard/host/KLNineKeyBoardViewInternal.h"
#include "keyboard/host/NineKeyComposition.h"
#include "platform/FileManager.h"
#include "platform/Json.h"
#include "platform/Log.h"

namespace pavona {

using namespace ninekey;

namespace {

// The stored words for the digits merged into `list`: as candidate words into a list of
// words, as they are read into any other list.
KLCandidateListRef withStoredWords(KLCandidateListRef list, bool listOfWords,
                                   const std::string& digits,
                                   const std::optional<std::string>& fixedPinyin) {
  // Which insert runs depends on whether the engine's list ends with a candidate word; both
  // inserts get the digits and fixed syllables exactly as the caller passes them.
  return listOfWords
             ? KLUserDictOperate::insertUserDictionaryWordToKLWord(std::move(list), digits,
                                                                   fixedPinyin)
             : KLUserDictOperate::insertUserDictionaryWord(std::move(list), digits, fixedPinyin);
}

}  // namespace

// ---- The search used while typing
// ------------------------------------------------------------------------------

void NineKeyComposition::researchByNewFixedPinyin(const std::optional<std::string>& newPinyin) {
  // With no fixed syllables, every typed digit is searched from scratch, as after a new digit.
  if (!nonEmpty(fixedPinyin_)) {
    searchNumberPinyin(pinyin_);
    return;
  }
  // The digits after those the fixed syllables spell go to the search; if the syllables cover 2 of
  // the digits 64426, `digits` becomes "426".
  const size_t covered = coveredDigits(fixedPinyin_);
  // Syllables that spell every digit are searched alone (no digits after them).
  std::optional<std::string> digits = std::string();
  if (covered < pinyin_.size()) {
    digits = pinyin_.substr(covered);
    updateCurrentPossiblePinyinCandidatesWithRemainNumber(digits);
  } else {
    // Nothing is left to spell, so no syllables are offered, and the column falls back to the
    // panel's own symbols (an empty list ref).
    currentPotentialPinyin_ = nullptr;
    step_.column = KLCandidateListRef();
  }
  // A syllable re-chosen in the column after hanzi were fixed. `reFixHanziPingyinStr_` holds the
  // hanzi's own pinyin, which the engine is not given again.
  if (nonEmpty(newPinyin) && !reFixHanziPingyinStr_.empty()) {
    // A syllable chosen in the column after hanzi were fixed: search with the syllables that
    // follow the hanzi's own pinyin.
    if (fixedPinyin_->size() > reFixHanziPingyinStr_.size()) {
      // Kept so the composing text can show the re-chosen syllable; `shown()` clears it.
      reFixPinyinStr_ = *newPinyin;
      // The `+ 1` skips the "'" joining the hanzi's pinyin to the syllables after it: hanzi pinyin
      // "ni" and fixed "ni'hao" search with "hao".
      searchWordByString(digits, fixedPinyin_->substr(reFixHanziPingyinStr_.size() + 1));
    } else {
      // The fixed syllables are no longer than the hanzi's pinyin, so no syllable follows them and
      // only the digits are searched.
      searchWordByString(digits, std::nullopt);
    }
    return;
  }
  // Cleared so that a syllable re-chosen earlier no longer shapes the composing text.
  reFixPinyinStr_.clear();
  searchWordByString(digits, fixedPinyin_);
}

std::optional<std::vector<std::string>> NineKeyComposition::searchNumberPinyin(
    const std::string& digits) {
  updateCurrentPossiblePinyinCandidatesWithRemainNumber(digits);
  // While a hanzi is held, the fixed syllables are not passed to the engine, and only the digits
  // are searched.
  return searchWordByString(digits, fixedHanzi_ ? std::nullopt : fixedPinyin_);
}

void NineKeyComposition::updateCurrentPossiblePinyinCandidatesWithRemainNumber(
    const std::optional<std::string>& digits) {
  if (!nonEmpty(digits)) {
    currentPotentialPinyin_ = nullptr;
    return;
  }
  // Only the first remaining digit picks the key's initials; the whole remaining string then
  // filters the syllables.
  const int d = (*digits)[0] - '0';
  const auto initials = KLNineKeyPinyinTreeNode::possibleInitialsForNumber(d);
  std::vector<std::string> syllables;
  if (auto table = KLResourceManager::sharedManager()->pinyinNumbers()) {
    for (const auto& letter : initials) {
      auto row = table->find(letter);
      if (row == table->end()) continue;
      for (const auto& entry : row->second) {
        // A syllable is offered when its digit spelling begins the remaining digits: an entry of
        // "42" matches "426", but one of "4264" does not. Entries with empty digits are skipped,
        // since every string starts with "".
        if (!entry.digits.empty() && digits->starts_with(entry.digits))
          syllables.push_back(entry.syllable);
      }
    }
  }
  // A stable sort keeps the table's order among syllables the comparator ranks equal.
  std::stable_sort(syllables.begin(), syllables.end(), KLPinyin::pinyinStringComparator());
  const auto& keys = KLResourceManager::numberChars();
  // After the syllables come the single letters of the first digit's key, each only if it is not
  // already in the list.
  if (auto key = keys.find(d); key != keys.end()) {
    for (const auto& letter : key->second) {
      if (std::find(syllables.begin(), syllables.end(), letter) == syllables.end())
        syllables.push_back(letter);
    }
  }
  currentPotentialPinyin_ = stringList(syllables);
  // The tablet strip is given the same list as the column.
  step_.stripSyllables = currentPotentialPinyin_;
}

std::optional<std::vector<std::string>> NineKeyComposition::searchWordByString(
    const std::optional<std::string>& digits, const std::optional<std::string>& fixedPinyin) {
  auto& engine = search();
  // The engine decodes no more digits than letters: only that beginning of a longer run is
  // searched, so a keystroke costs the same at any length (the first candidate then covers
  // fewer digits than were typed, and the rest follows it as the 26-key panel's does).
  std::optional<std::string> searched = digits;
  // With the 39-letter limit, 45 typed digits search only their first 39, and `longComposition_`
  // below then marks the rest as carried on.
  if (searched && searched->size() > QwertyComposition::kEngineLetters)
    searched->resize(QwertyComposition::kEngineLetters);
  auto syllables = engine.getCurrentPinyin(searched);
  KLCandidateListRef found = engine.searchNineKey(searched, fixedPinyin);
  // A list of our own: words may join it.
  found = found ? std::make_shared<KLCandidateList>(*found) : std::make_shared<KLCandidateList>();
  // Counts the digits spelled by the fixed syllables as well as the searched ones, so that the
  // first candidate is compared with the whole composition.
  const size_t typed =
      (digits ? digits->size() : 0) + (fixedPinyin ? coveredDigits(fixedPinyin) : 0);
  const auto sentence = found->empty() ? nullptr : candidateWord(found->front());
  // The composition is long when the engine's sentence (first candidate, position 0) covers fewer
  // digits than were typed; for example, it covers 36 of 45.
  longComposition_ =
      sentence && sentence->position() == 0 && coveredDigits(sentence->pinyin()) < typed;
  const bool engineFound = !found->empty();
  // Decides whether stored words join the list as candidate words or in their read form.
  const bool lastIsWord = engineFound && candidateWord(found->back()) != nullptr;

  searchingPinyin_.reset();
  // The send key's letters: the first candidate's pinyin, otherwise the engine's last syllable,
  // otherwise none.
  if (auto first = engineFound ? candidateWord(found->front()) : nullptr) {
    searchingPinyin_ = first->pinyin();
  } else if (syllables && !syllables->empty()) {
    searchingPinyin_ = syllables->back();
  }

  // With fixed syllables, no English words are merged in.
  if (nonEmpty(fixedPinyin)) {
    chineseCandidates_ = found;
  } else {
    // English words spell the digits the first candidate covers.
    chineseCandidates_ = KLEnglishOperator::insertEnglishStringOfNumberString(
        found, Separator::numberString(searchingPinyin_.value_or("")));
  }
  // Stored words are matched with all typed digits and the member fixed syllables, not with this
  // call's possibly shortened arguments.
  chineseCandidates_ = withStoredWords(chineseCandidates_, lastIsWord, pinyin_, fixedPinyin_);
  // From here on, `chineseCandidates_` is never null.
  if (!chineseCandidates_) chineseCandidates_ = std::make_shared<KLCandidateList>();
  // Only engine results turn the composing lists on; English or stored words alone do not.
  if (engineFound) step_.composing = true;
  return syllables;
}

void NineKeyComposition::resetPotentialCandidatesWhenSelectedHanzi(const std::string& /*hanzi*/) {
  const size_t covered = coveredDigits(fixedPinyin_);
  // After a hanzi is chosen, the column offers syllables for the digits past the fixed syllables,
  // or the panel's symbols when none remain.
  if (covered < pinyin_.size()) {
    updateCurrentPossiblePinyinCandidatesWithRemainNumber(pinyin_.substr(covered));
    step_.column = currentPotentialPinyin_;
  } else {
    step_.column = KLCandidateListRef();
  }
}

// ---- Searches nothing sends --------------------------------------------------------------

NineKeyComposition::Step NineKeyComposition::searchWordByPinyinsInLibrary(
    const KLPinyinList& pinyins) {
  // At most 30 readings, and no more once 20 likely ones are in; each goes in front.
  std::vector<std::string> syllables;
  std::vector<int64_t> weights;
  int positive = 0;
  // A reading is read only while fewer than 30 entries have been looked at and fewer than 20 had a
  // positive frequency; null entries still count toward the 30.
  for (size_t i = 0; i < pinyins.size() && i < 30 && positive < 20; ++i) {
    if (!pinyins[i]) continue;
    const int64_t frequency = pinyins[i]->frequencyValue();
    if (frequency > 0) ++positive;
    // Inserting at the front reverses the order: readings a, b, c with frequencies 5, -2, 0 give
    // syllables c, b, a and weights 1, -1, 1.
    syllables.insert(syllables.begin(), pinyins[i]->pinyin());
    weights.insert(weights.begin(), frequency >= 0 ? 1 : -1);
  }
  searchInLibrary(std::move(syllables), std::move(weights));
  return takeStep();
}

NineKeyComposition::Step NineKeyComposition::searchWordByPinyinsInLibrary(
    const std::vector<std::string>& syllables) {
  // Reversed with weight 1 each, matching the order the other overload builds.
  searchInLibrary({syllables.rbegin(), syllables.rend()},
                  std::vector<int64_t>(syllables.size(), 1));
  return takeStep();
}

void NineKeyComposition::searchInLibrary(std::vector<std::string> syllables,
                                         std::vector<int64_t> weights) {
  // The engine's state is reset, so this search does not build on the typing search.
  search().resetSearch();
  auto found = search().searchMultipleObjectPinyin(syllables, weights);
  // With nothing found for more than four syllables, only the last four in the vector are tried
  // again. Because of the reversal, these are the first four readings the caller gave.
  if ((!found || found->empty()) && syllables.size() > 4) {
    const auto drop = static_cast<std::ptrdiff_t>(syllables.size() - 4);
    syllables.erase(syllables.begin(), syllables.begin() + drop);
    weights.erase(weights.begin(), weights.begin() + drop);
    found = search().searchMultipleObjectPinyin(syllables, weights);
  }
  if (!found) found = std::make_shared<KLCandidateList>();
  const bool engineFound = !found->empty();
  const bool lastIsWord = engineFound && candidateWord(found->back()) != nullptr;
  // The back syllable is the first reading the caller gave. Unlike the typing search, English
  // words are merged in here in every case.
  searchingPinyin_ = syllables.empty() ? std::nullopt : std::optional(syllables.back());
  chineseCandidates_ = KLEnglishOperator::insertEnglishStringOfNumberString(
      found, Separator::numberString(searchingPinyin_.value_or("")));
  chineseCandidates_ = withStoredWords(chineseCandidates_, lastIsWord, pinyin_, fixedPinyin_);
  if (engineFound) step_.composing = true;
}

NineKeyComposition::Step NineKeyComposition::searchOneCharWord() {
  int64_t key = 0;
  const auto [end, error] = std::from_chars(pinyin_.data(), pinyin_.data() + pinyin_.size(), key);
  auto list = std::make_shared<KLCandidateList>();
  // The digits must parse whole as one integer. An empty string, a non-digit or a run too long for
  // int64 leaves only stored words.
  if (error == std::errc() && end == pinyin_.data() + pinyin_.size()) {
    const auto& cache = firstLetterCache();
    if (auto hit = cache.find(key); hit != cache.end()) {
      for (size_t i = 0; i < hit->second.size(); ++i) {
        auto word = KLNineKeyWord::wordWithPinyin(std::nullopt);
        word->setHanzi(hit->second[i]);
        // Cached words carry no pinyin; their place in the cache list is their position.
        word->setPosition(static_cast<int32_t>(i));
        list->emplace_back(word);
      }
    }
  }
  list = KLUserDictOperate::insertUserDictionaryWord(list, pinyin_, 1);
  searchingPinyin_.reset();
  chineseCandidates_ =
      list ? std::make_shared<KLCandidateList>(*list) : std::make_shared<KLCandidateList>();
  // The composing lists are turned on even when the list is empty.
  step_.composing = true;
  return takeStep();
}

const std::unordered_map<int64_t, std::vector<std::string>>&
NineKeyComposition::firstLetterCache() {
  if (firstLetterCache_) return *firstLetterCache_;
  // The map is placed before reading, so a file that fails leaves an empty cache that is never
  // read again.
  firstLetterCache_.emplace();
  // Read by no key, view or timer of the keyboard: a file that does not read is left as it is.
  const std::string path = KLResourceManager::sharedManager()->firstKeyCachePath();
  // A file over 8 MiB is treated as unreadable.
  constexpr size_t kMaxBytes = 8u << 20;
  auto text = platform::FileManager::contentsAtPath(path);
  auto root = text && text->size() <= kMaxBytes ? platform::Json::parse(*text) : std::nullopt;
  const auto* entries = root ? root->dictionary() : nullptr;
  if (!entries) {
    platform::Log::info("ninekey", "first-letter cache unreadable");
    return *firstLetterCache_;
  }
  for (const auto& [digits, value] : *entries) {
    int64_t key = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), key);
    const auto* words = value.array();
    // Keys must parse whole as integers and values must be arrays. Non-string elements are
    // dropped, and an array with none still stores an empty list.
    if (error != std::errc() || end != digits.data() + digits.size() || !words) continue;
    std::vector<std::string> list;
    for (const auto& word : *words) {
      if (const auto* s = word.string()) list.push_back(*s);
    }
    (*firstLetterCache_)[key] = std::move(list);
  }
  return *firstLetterCache_;
}

std::vector<std::string> NineKeyComposition::searchPinyinWithNumberByCreatingTree(
    const std::string& digits) {
  auto node = KLNineKeyPinyinTreeNode::create();
  node->setRemainNumberString(digits);
  node->buildChildNode();
  // The column's syllables are set as a side effect; the returned list is every path through the
  // tree the digits build.
  currentPotentialPinyin_ = stringList(node->currentNodePotentialPinyin());
  return node->allChildTreePathContents();
}

}  // namespace pavona
