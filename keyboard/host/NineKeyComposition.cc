/*
 * Turns nine-key digit input into Chinese text through an incremental state: the typed digits, the
 * syllables and hanzi already chosen, and whether the user is partway through choosing candidates.
 * Each public call changes that state, asks the search engine again, and returns a Step built up
 * in step_. The Step lists the commits, the learned rows, and whether the composition ended,
 * opened a pop-up, closed pop-ups or passes a delete on to the host. takeStep closes every public
 * call, so each Step reports only that call's effects.
 */
#include "keyboard/host/NineKeyComposition.h"

#include <algorithm>
#include <utility>

#include "keyboard/data/KLNineKeyPinyinSearch.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/data/Separator.h"
#include "keyboard/host/KLNineKeyBoardViewInternal.h"
#include "platform/Clock.h"
#include "platform/DispatchQueue.h"
#include "platform/StepSequence.h"
#include "platform/Utf.h"

namespace pavona {

using namespace ninekey;

namespace {

// Characters (code points) of a UTF-8 text.
size_t characters(std::string_view text) { return platform::Utf::codePointCount(text); }

// Joins with an apostrophe only when there is a non-empty head: head "ni" and tail "hao" give
// "ni'hao", while an absent or empty head gives "hao".
std::string appended(const std::optional<std::string>& head, const std::string& tail) {
  return head && !head->empty() ? *head + "'" + tail : tail;
}

}  // namespace

NineKeyComposition::NineKeyComposition(std::shared_ptr<KLSearching> search)
    : search_(std::move(search)), chineseCandidates_(std::make_shared<KLCandidateList>()) {}

// The engine is created on first use and reused afterwards, so a composition built with a null
// search still works.
KLSearching& NineKeyComposition::search() {
  if (!search_) search_ = KLSearching::engine();
  return *search_;
}

// search() runs first so search_ is set before the capture; the captured shared pointer keeps the
// engine alive until the queued warm-up runs.
void NineKeyComposition::warmUp(platform::StepSequence& start) {
  search();
  start.then(platform::DispatchQueue::global(), [searching = search_] { searching->warmUp(); });
}

// std::exchange hands back the accumulated Step and leaves step_ default-constructed for the next
// call.
NineKeyComposition::Step NineKeyComposition::takeStep() { return std::exchange(step_, {}); }

// ---- Keys --------------------------------------------------------------------------------

NineKeyComposition::Step NineKeyComposition::type(int digit) {
  // A new digit invalidates every choice: the fixed syllables and hanzi are dropped and the search
  // restarts from all the digits.
  pinyin_ += std::to_string(digit);
  isSelectingCandidates_ = false;
  fixedPinyin_.reset();
  fixedHanzi_.reset();
  reFixHanziPingyinStr_.clear();
  researchByNewFixedPinyin(std::nullopt);
  return takeStep();
}

NineKeyComposition::Step NineKeyComposition::choose(const KLCandidateItem& item, int index) {
  chooseItem(item, index);
  return takeStep();
}

NineKeyComposition::Step NineKeyComposition::selectHanzi(const KLCandidateItem& item,
                                                         int64_t position) {
  holdHanzi(item, position);
  return takeStep();
}

NineKeyComposition::Step NineKeyComposition::selectPinyin(const std::string& syllable) {
  holdSyllable(syllable);
  return takeStep();
}

std::shared_ptr<KLNineKeyWord> NineKeyComposition::popUpWord(const KLCandidateItem& item) {
  auto word = candidateWord(item);
  return word && opensPopUp(word->datatype()) ? word : nullptr;
}

// The pop-up check comes first, so a word that opens a pop-up is never held or committed here.
// Dictionary items are held at the dictionary's position, other words at their own position, and
// anything else at the list index.
void NineKeyComposition::chooseItem(const KLCandidateItem& item, int index) {
  if (auto word = popUpWord(item)) {
    step_.popUp = word;
    return;
  }
  const auto text = candidateText(item);
  if (!text) {
    // Nothing to enter: the composition ends without a commit.
    step_.finished = true;
    return;
  }
  if (const auto* dict = std::get_if<KLCandidateDict>(&item)) {
    holdHanzi(KLCandidateItem(*text), dict->position);
  } else if (auto word = candidateWord(item)) {
    if (word->datatype() == KLWordDataType::kEnglish) {
      // An English word goes in at once, after any hanzi already chosen.
      const std::string pending = isSelectingCandidates_ ? fixedHanzi_.value_or("") : "";
      isSelectingCandidates_ = false;
      commitAndEnd(pending + *text);
      return;
    }
    holdHanzi(item, word->position());
  } else {
    holdHanzi(item, index);
  }
}

void NineKeyComposition::commitAndEnd(const std::string& text) {
  step_.commits.push_back(text);
  step_.finished = true;
}

// Commits the hanzi chosen so far and learns them under the digits their syllables cover, one
// digit per letter, then keeps composing with the digits left. For example, digits "64426" with
// held "ni" cover 2 digits: the row is keyed "64" and composing goes on with "426".
void NineKeyComposition::commitHeldAndGoOn(const std::string& heldPinyin, int64_t position) {
  const std::string phrase = fixedHanzi_.value_or("");
  const size_t covered = Separator::lengthWithOutComma(heldPinyin);
  const std::string digits = pinyin_;
  if (!phrase.empty()) {
    step_.commits.push_back(phrase);
    KLUserWordRow row;
    row.hanzi = phrase;
    row.count = 1;
    row.pingyin = digits.substr(0, covered);
    row.position = position;
    row.time = platform::Clock::now();
    row.pingyinshow = heldPinyin;
    step_.learned.push_back(std::move(row));
  }
  // The min keeps substr in range when the held syllables claim more digits than were typed.
  pinyin_ = digits.substr(std::min(covered, digits.size()));
  isSelectingCandidates_ = false;
  fixedHanzi_.reset();
  fixedPinyin_.reset();
  displayPinyin_.reset();
  reFixHanziPingyinStr_.clear();
  reFixPinyinStr_.clear();
  searchNumberPinyin(pinyin_);
  step_.column = currentPotentialPinyin_;
}

// Counts the digits spelled by the syllables of the hanzi already chosen. With fixed pinyin
// "ni'hao" and one chosen hanzi, k is 1 and the result is 2, capped at the number of typed digits.
size_t NineKeyComposition::heldDigits() const {
  if (!isSelectingCandidates_ || !nonEmpty(fixedHanzi_)) return 0;
  const auto segments = Separator::segments(fixedPinyin_.value_or(""));
  const size_t k = std::min(characters(*fixedHanzi_), segments.size());
  size_t digits = 0;
  for (size_t i = 0; i < k; ++i) digits += segments[i].size();
  return std::min(digits, pinyin_.size());
}

NineKeyComposition::Step NineKeyComposition::commitPending(bool listShown) {
  // Every choice uses up at least one digit, so the digits bound the loop.
  const size_t rounds = pinyin_.size() + 1;
  // With the list shown, the first candidate is taken repeatedly until the composition finishes or
  // the list runs out.
  for (size_t round = 0; listShown && round <= rounds; ++round) {
    if (!hasItems(chineseCandidates_)) break;
    chooseItem(chineseCandidates_->front(), 0);
    if (step_.finished) return takeStep();
  }
  // Whatever is still held goes in as it is.
  if (isSelectingCandidates_ && nonEmpty(fixedHanzi_)) {
    isSelectingCandidates_ = false;
    commitAndEnd(*fixedHanzi_);
  }
  return takeStep();
}

NineKeyComposition::Step NineKeyComposition::send() {
  // When nothing is composed, the key acts as a plain newline.
  if (!hasItems(chineseCandidates_) && pinyin_.empty()) {
    step_.commits.push_back("\n");
    return takeStep();
  }
  // The typed pinyin goes in as Latin letters, after the hanzi already chosen from it: those
  // were picked by hand and must not be lost. When the last search found nothing (a syllable
  // fixed in the column that nothing follows), the letters are the fixed syllables and the
  // syllable the engine spelled after them.
  const std::string chosen = isSelectingCandidates_ ? fixedHanzi_.value_or("") : "";
  // The spelling the engine reported for the digits is used as the base for the letters.
  std::string letters = searchingPinyin_.value_or("");
  if (!hasItems(chineseCandidates_) && !isSelectingCandidates_ && nonEmpty(fixedPinyin_))
    letters = *fixedPinyin_ + (letters.empty() ? "" : "'" + letters);
  // The first candidate's pinyin stops where the engine stopped decoding: every digit after
  // it is spelled too.
  commitAndEnd(chosen + lettersOf(pinyin_.substr(heldDigits()), letters));
  return takeStep();
}

// Takes the first shown candidate. If that neither ended the composition nor opened a pop-up and
// something is still composed, the rest is sent as letters and both sets of commits go out as one
// finished step.
NineKeyComposition::Step NineKeyComposition::leaveChinese(bool listShown) {
  if (listShown && hasItems(chineseCandidates_)) chooseItem(chineseCandidates_->front(), 0);
  Step step = takeStep();
  if (step.finished || step.popUp || (pinyin_.empty() && !isSelectingCandidates_)) return step;
  Step rest = send();
  step.commits.insert(step.commits.end(), rest.commits.begin(), rest.commits.end());
  step.finished = true;
  return step;
}

// Keeps the spelled prefix only if its keypad digits start the typed digits. It then extends the
// prefix with the engine's first candidate for the remaining digits, round by round. Digits no
// candidate spells stay as digits at the end. For example, "64426" with "ni" keeps "ni", then
// finds "hao" for "426".
std::string NineKeyComposition::lettersOf(const std::string& digits, const std::string& spelled) {
  std::string letters = Separator::trimmedCommaString(spelled);
  if (letters.size() > digits.size() || !digits.starts_with(Separator::numberString(letters)))
    letters.clear();
  std::string rest = digits.substr(letters.size());
  // Each round spells at least one digit.
  for (size_t round = 0; !rest.empty() && round < digits.size(); ++round) {
    const KLCandidateListRef found = search().searchNineKey(rest, std::nullopt);
    const auto first = hasItems(found) ? candidateWord(found->front()) : nullptr;
    const std::string pinyin =
        first && first->pinyin() ? Separator::trimmedCommaString(*first->pinyin()) : "";
    // A candidate whose letters do not match the remaining digits stops the spelling rather than
    // misspell them.
    if (pinyin.empty() || pinyin.size() > rest.size() ||
        !rest.starts_with(Separator::numberString(pinyin)))
      break;
    letters += pinyin;
    rest.erase(0, pinyin.size());
  }
  return letters + rest;
}

// One backspace undoes one layer, in this order: all hanzi choices, then the last fixed syllable,
// then the last digit. Removing the only digit ends the composition, and with nothing composed the
// delete goes to the host text.
NineKeyComposition::Step NineKeyComposition::backSpaced() {
  if (isSelectingCandidates_) {
    // Drop every choice, keep every digit.
    isSelectingCandidates_ = false;
    fixedPinyin_.reset();
    fixedHanzi_.reset();
    reFixHanziPingyinStr_.clear();
    searchNumberPinyin(pinyin_);
  } else if (nonEmpty(fixedPinyin_)) {
    std::string rest = Separator::removeLastCommaComponent(*fixedPinyin_);
    if (rest.empty()) {
      fixedPinyin_.reset();
    } else {
      fixedPinyin_ = rest;
    }
    researchByNewFixedPinyin(std::nullopt);
  } else if (pinyin_.size() >= 2) {
    pinyin_.pop_back();
    searchNumberPinyin(pinyin_);
  } else if (pinyin_.size() == 1) {
    pinyin_.clear();
    step_.finished = true;
  } else {
    step_.deleteBackward = true;
  }
  return takeStep();
}

void NineKeyComposition::reset() {
  pinyin_.clear();
  currentPotentialPinyin_ = nullptr;
  KLNineKeyPinyinSearch::defautSearch().resetSearch();
  search().resetSearch();
  fixedHanzi_.reset();
  fixedPinyin_.reset();
  displayPinyin_.reset();
  chineseCandidates_ = nullptr;
  searchingPinyin_.reset();
  reFixHanziPingyinStr_.clear();
  longComposition_ = false;
}

// Unlike reset, keeps the fixed hanzi and syllables and leaves the search engines as they are.
void NineKeyComposition::dropDigits() {
  longComposition_ = false;
  chineseCandidates_ = nullptr;
  searchingPinyin_.reset();
  pinyin_.clear();
}

// ---- Choice ------------------------------------------------------------------------------

void NineKeyComposition::holdSyllable(const std::string& syllable) {
  fixedPinyin_ = appended(fixedPinyin_, syllable);
  researchByNewFixedPinyin(isSelectingCandidates_ ? std::optional(syllable) : std::nullopt);
}

// L and M are the hanzi and syllable counts before this choice. When L < M, the syllables chosen
// ahead decide the pinyin; otherwise the hanzi's pinyin is appended. If the digits are not yet all
// covered, composing continues with the remaining digits searched. Otherwise the phrase is
// committed and learned, keyed by all the digits.
void NineKeyComposition::holdHanzi(const KLCandidateItem& item, int64_t position) {
  step_.closesPopUps = true;
  const std::string h = candidateText(item).value_or("");
  const size_t L = characters(fixedHanzi_.value_or(""));
  const size_t M = Separator::segmentCount(fixedPinyin_);
  const std::string digits = pinyin_;
  fixedHanzi_ = fixedHanzi_.value_or("") + h;

  const auto word = candidateWord(item);
  std::string p =
      word && word->pinyin() && !word->pinyin()->empty() ? *word->pinyin() : pinyinOfHanzi(h);
  bool coversAll = false;
  if (L < M) {
    // Syllables were chosen in the column ahead of the hanzi.
    if (coveredDigits(p) >= digits.size()) {
      coversAll = true;
    } else if (!nonEmpty(fixedPinyin_)) {
      fixedPinyin_ = p;
      reFixHanziPingyinStr_ = p;
    } else {
      // Rebuilds the fixed pinyin from the hanzi when there are fewer syllables than hanzi, so
      // every hanzi has a syllable.
      if (Separator::segmentCount(*fixedPinyin_) < characters(*fixedHanzi_))
        fixedPinyin_ = pinyinOfHanzi(*fixedHanzi_);
      reFixHanziPingyinStr_ = reFixHanziPingyinStr_.empty() || fixedPinyin_->empty()
                                  ? p
                                  : reFixHanziPingyinStr_ + "'" + p;
    }
  } else {
    fixedPinyin_ = appended(fixedPinyin_, p);
    reFixHanziPingyinStr_ = appended(reFixHanziPingyinStr_, p);
    resetPotentialCandidatesWhenSelectedHanzi(h);
  }

  if (!coversAll) {
    const size_t n = coveredDigits(fixedPinyin_);
    const size_t d = digits.size();
    const auto segments = Separator::segments(fixedPinyin_.value_or(""));
    // The composition is unfinished when digits remain uncovered, or when all are covered but some
    // fixed syllables still lack a hanzi.
    const bool unfinished =
        n < d || (n == d && characters(*fixedHanzi_) < Separator::segmentCount(fixedPinyin_));
    if (unfinished) {
      const size_t k = std::min(characters(*fixedHanzi_), segments.size());
      std::string head;
      std::string rest;
      for (size_t i = 0; i < segments.size(); ++i) {
        if (i < k) {
          head += segments[i];
        } else {
          rest += (rest.empty() ? "" : "'") + segments[i];
        }
      }
      // In a long composition, the covered part is committed now instead of growing a single held
      // phrase.
      if (longComposition_ && n < d && !head.empty() && head.size() < d) {
        std::string heldPinyin;
        for (size_t i = 0; i < k; ++i) heldPinyin += (i == 0 ? "" : "'") + segments[i];
        commitHeldAndGoOn(heldPinyin, position);
        return;
      }
      if (n == d) {
        currentPotentialPinyin_ = nullptr;
        displayPinyin_ = *fixedHanzi_ + "'" + rest;
        // The syllables left spell every digit: they are searched alone.
        searchWordByString(std::string(), rest);
      } else {
        // The guard keeps substr in range when the head already spells every digit.
        const std::string remaining = head.size() < d ? digits.substr(head.size()) : "";
        auto syllables = searchNumberPinyin(remaining);
        const std::string next = syllables && !syllables->empty() ? syllables->front() : "";
        displayPinyin_ = *fixedHanzi_ + "'" + next;
      }
      isSelectingCandidates_ = true;
      step_.composing = true;
      return;
    }
  } else {
    currentPotentialPinyin_ = nullptr;
  }

  // While candidates are being chosen, the whole held phrase is committed; otherwise only this
  // choice.
  const std::string phrase = isSelectingCandidates_ ? *fixedHanzi_ : h;
  const std::string shown = coversAll ? p : fixedPinyin_.value_or("");
  isSelectingCandidates_ = false;
  // Nothing to enter is never committed nor learned; the composition still ends.
  step_.finished = true;
  if (phrase.empty()) return;
  step_.commits.push_back(phrase);
  KLUserWordRow row;
  row.hanzi = phrase;
  row.count = 1;
  row.pingyin = digits;
  row.position = position;
  row.time = platform::Clock::now();
  row.pingyinshow = shown;
  step_.learned.push_back(std::move(row));
}

// Chooses the reading whose keypad digits fit the typed digits, in either direction of
// containment, so a polyphonic hanzi is learned under the reading that was typed. Without a
// fitting reading, the manager's default reading is used.
std::string NineKeyComposition::pinyinOfHanzi(const std::string& hanzi) const {
  auto manager = KLResourceManager::sharedManager();
  for (const auto& reading : manager->pinyinArrayOfHanzi(hanzi)) {
    const std::string digits = Separator::numberString(Separator::trimmedCommaString(reading));
    const bool fits = pinyin_.size() < reading.size() ? digits.find(pinyin_) != std::string::npos
                                                      : pinyin_.find(digits) != std::string::npos;
    if (fits) return reading;
  }
  return manager->pinyinOfHanzi(hanzi);
}

}  // namespace pavona
