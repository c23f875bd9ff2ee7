// Choosing on the nine-key panel: a hanzi is held with its pinyin until the digits are
// used up, then the phrase is committed and learned; a syllable from the pinyin column is
// fixed for the next search; time, date and contact candidates open their pop-ups.
#include <algorithm>

#include "keyboard/candidates/KLFirstCandidateButton.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/data/KLUserDictOperate.h"
#include "keyboard/data/KLUserSymbolOperate.h"
#include "keyboard/data/Separator.h"
#include "keyboard/host/KLNineKeyBoardView.h"
#include "keyboard/host/KLNineKeyBoardViewInternal.h"
#include "platform/Clock.h"

namespace pavona {

using namespace ninekey;

namespace {

// Characters (code points) of a UTF-8 text.
size_t characters(std::string_view text) {
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

size_t letters(const std::optional<std::string>& pinyin) {
  return pinyin ? Separator::trimmedCommaString(*pinyin).size() : 0;
}

std::string appended(const std::optional<std::string>& head, const std::string& tail) {
  return head && !head->empty() ? *head + "'" + tail : tail;
}

}  // namespace

void KLNineKeyBoardView::commit(const std::string& text) {
  if (auto* d = delegate()) d->twentySixKeyBoardClicked(text);
}

void KLNineKeyBoardView::finishComposition() {
  setStatus(kIdle);
  setCandidateStatus(1);
}

void KLNineKeyBoardView::learn(const std::string& digits, const std::string& phrase,
                               int64_t position, const std::string& pinyinShow) {
  KLUserWordRow row;
  row.hanzi = phrase;
  row.count = 1;
  row.pingyin = digits;
  row.position = position;
  row.time = platform::Clock::now();
  row.pingyinshow = pinyinShow;
  KLUserDictOperate::insertDataToWordList(row, 1);
}

void KLNineKeyBoardView::candidateView(KLCandidateCollectionView& view, int index) {
  const bool column = &view == verticalCandidateView_.get();
  candidateCollectionViewType_ = column ? 2 : 1;
  const KLCandidateListRef list = view.candidates();
  const KLCandidateItem* item =
      list && index >= 0 && static_cast<size_t>(index) < list->size() ? &(*list)[index] : nullptr;

  std::optional<std::string> text;
  int64_t position = index;
  std::shared_ptr<KLNineKeyWord> word;
  if (item) {
    if (const auto* dict = std::get_if<KLCandidateDict>(item)) {
      text = dict->hanzi;
      position = dict->position;
    } else if ((word = candidateWord(*item))) {
      const int type = word->datatype();
      if (type == KLWordDataType::kTime || type == KLWordDataType::kDate ||
          type == KLWordDataType::kContactName) {
        openPopUpFor(word);
        view.reloadData();
        return;
      }
      text = word->hanzi();
      position = word->position();
    } else {
      text = std::get<std::string>(*item);
    }
  }

  if (!column) {
    firstCandidateButton_->pinyinLabel().setLineBreakMode(platform::LineBreakMode::TruncateTail);
    if (view.isNumberCandidate()) {
      if (text) commit(*text);
      return;
    }
    if (text && (status_ == kIdle || status_ == kComposing)) {
      if (word && word->datatype() == KLWordDataType::kEnglish) {
        // An English word goes in at once, after any hanzi already chosen.
        const std::string pending = isSelectingCandidates_ ? fixedHanzi_.value_or("") : "";
        isSelectingCandidates_ = false;
        commit(pending + *text);
        finishComposition();
        return;
      }
      if (word) {
        selectHanzi(*item, position);
      } else {
        selectHanzi(KLCandidateItem(*text), position);
      }
      return;
    }
    const int before = status_;
    if (text) {
      const std::string symbol = trimmed(*text);
      commit(symbol);
      if (before == kSymbols) KLUserSymbolOperate::insertChineseSymbolWithFeq(symbol, 1);
    }
    finishComposition();
    return;
  }

  if (!text) return;
  if (list == currentPotentialPinyin_) {
    firstCandidateButton_->pinyinLabel().setLineBreakMode(platform::LineBreakMode::TruncateTail);
    selectPinyin(*text);
  } else if (list == chineseSymbolList_) {
    commitPendingPhrase();
    commitChineseSymbol(*text);
  } else {
    commitPendingPhrase();
    commit(*text);
  }
}

void KLNineKeyBoardView::commitPendingPhrase() {
  // Choose the first candidate until the phrase is committed; every choice uses up at least
  // one digit, so the digits bound the loop. Whatever is still held afterwards goes in as it
  // is.
  for (size_t round = 0; round <= pinyin_.size() + 1; ++round) {
    const auto& shown = candidateCollectioView_->candidates();
    if (status_ != kComposing || !hasItems(chineseCandidates_) || shown != chineseCandidates_)
      break;
    selectFirstCandidate();
  }
  if (status_ == kComposing && isSelectingCandidates_ && fixedHanzi_ && !fixedHanzi_->empty()) {
    commit(*fixedHanzi_);
    isSelectingCandidates_ = false;
    finishComposition();
  }
}

void KLNineKeyBoardView::selectFirstCandidate() {
  if (hasItems(chineseCandidates_)) candidateView(*candidateCollectioView_, 0);
}

void KLNineKeyBoardView::selectCandidateAtIndex(int index) {
  candidateView(*candidateCollectioView_, index);
}

void KLNineKeyBoardView::selectLeftCandidateAtIndex(int index) {
  if (currentPotentialPinyin_) {
    if (index < 0 || static_cast<size_t>(index) >= currentPotentialPinyin_->size()) return;
    if (auto text = candidateText((*currentPotentialPinyin_)[index])) selectPinyin(*text);
    return;
  }
  candidateView(*verticalCandidateView_, index);
}

void KLNineKeyBoardView::selectPinyin(const std::string& syllable) {
  fixedPinyin_ = appended(fixedPinyin_, syllable);
  researchByNewFixedPinyin(isSelectingCandidates_ ? std::optional(syllable) : std::nullopt);
}

void KLNineKeyBoardView::selectHanzi(const KLCandidateItem& item, int64_t position) {
  closePopUps();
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
    if (letters(p) >= digits.size()) {
      coversAll = true;
    } else if (!fixedPinyin_ || fixedPinyin_->empty()) {
      fixedPinyin_ = p;
      reFixHanziPingyinStr_ = p;
    } else {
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
    const size_t n = letters(fixedPinyin_);
    const size_t d = digits.size();
    const auto segments = Separator::segments(fixedPinyin_.value_or(""));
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
      if (n == d) {
        currentPotentialPinyin_ = nullptr;
        displayPinyin_ = *fixedHanzi_ + "'" + rest;
        searchWordByString(std::nullopt, rest);
      } else {
        const std::string remaining = head.size() < d ? digits.substr(head.size()) : "";
        auto syllables = searchNumberPinyin(remaining);
        const std::string next = syllables && !syllables->empty() ? syllables->front() : "";
        displayPinyin_ = *fixedHanzi_ + "'" + next;
      }
      isSelectingCandidates_ = true;
      setStatus(kComposing);
      return;
    }
  } else {
    currentPotentialPinyin_ = nullptr;
  }

  const std::string phrase = isSelectingCandidates_ ? *fixedHanzi_ : h;
  const std::string shown = coversAll ? p : fixedPinyin_.value_or("");
  // Nothing to enter is never committed nor learned; the composition still ends.
  if (!phrase.empty()) commit(phrase);
  finishComposition();
  if (!phrase.empty()) learn(digits, phrase, position, shown);
  isSelectingCandidates_ = false;
}

std::string KLNineKeyBoardView::pinyinOfHanzi(const std::string& hanzi) {
  auto manager = KLResourceManager::sharedManager();
  for (const auto& reading : manager->pinyinArrayOfHanzi(hanzi)) {
    const std::string digits = Separator::numberString(Separator::trimmedCommaString(reading));
    const bool fits = pinyin_.size() < reading.size() ? digits.find(pinyin_) != std::string::npos
                                                      : pinyin_.find(digits) != std::string::npos;
    if (fits) return reading;
  }
  return manager->pinyinOfHanzi(hanzi);
}

void KLNineKeyBoardView::openPopUpFor(const std::shared_ptr<KLNineKeyWord>& word) {
  if (word->datatype() == KLWordDataType::kContactName) {
    if (mailView_) mailView_->removeFromSuperview();
    mailView_ = std::make_shared<KLMailView>(bounds(), word, 1);
    mailView_->setDelegate(this);
    addSubview(mailView_);
    return;
  }
  if (timeView_) timeView_->removeFromSuperview();
  timeView_ =
      std::make_shared<KLTimeView>(bounds(), word->datatype() == KLWordDataType::kDate ? 1 : 0);
  timeView_->setDelegate(this);
  addSubview(timeView_);
}

void KLNineKeyBoardView::closePopUps() {
  if (timeView_) timeView_->removeFromSuperview();
  timeView_ = nullptr;
  if (mailView_) mailView_->removeFromSuperview();
  mailView_ = nullptr;
}

void KLNineKeyBoardView::showTime(const std::string& text) {
  commit(text);
  finishComposition();
}

void KLNineKeyBoardView::showMail(const std::optional<std::string>& text) {
  if (text) commit(*text);
  finishComposition();
}

}  // namespace pavona
