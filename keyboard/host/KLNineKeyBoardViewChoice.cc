// Choosing on the nine-key panel: a candidate tap goes to the composition (a hanzi is held
// until the digits are used up, a syllable from the pinyin column is fixed), and what the
// composition returns is shown and committed here; symbols and numbers go in directly; time,
// date and contact candidates open their pop-ups.
#include "keyboard/candidates/KLFirstCandidateButton.h"
#include "keyboard/candidates/KLIPadSelectionView.h"
#include "keyboard/data/KLEngineDecoder.h"
#include "keyboard/data/KLUserDictOperate.h"
#include "keyboard/data/KLUserSymbolOperate.h"
#include "keyboard/data/Separator.h"
#include "keyboard/host/KLNineKeyBoardView.h"
#include "keyboard/host/KLNineKeyBoardViewInternal.h"

namespace pavona {

using namespace ninekey;

// Every text the panel enters, from candidates, symbols, numbers or pop-ups, goes out through the
// delegate's 26-key insertion call; with no delegate the text is dropped.
void KLNineKeyBoardView::commit(const std::string& text) {
  if (auto* d = delegate()) d->twentySixKeyBoardClicked(text);
}

// The event goes through the status machine first, then the candidate area is forced back to the
// one-row bar, whatever state it was in.
void KLNineKeyBoardView::finishComposition(NineKeyEvent event) {
  handle(event);
  setCandidateStatus(KLCandidateStatus::kCollapsed);
}

// The order matters: old pop-ups close before a new one opens, and committed text goes in before
// the bars are refreshed, so a bar never shows candidates for text already entered.
void KLNineKeyBoardView::showStep(const NineKeyComposition::Step& step) {
  if (step.closesPopUps) closePopUps();
  if (step.popUp) openPopUpFor(step.popUp);
  for (const std::string& text : step.commits) commit(text);
  if (step.finished) {
    finishComposition();
  } else {
    // A column that is set but holds a null list falls back to the Chinese symbols rather than
    // showing nothing.
    if (step.column) updateLeftCandidateBar(*step.column ? *step.column : chineseSymbolList_);
    if (auto* strip = selectView(); strip && step.stripSyllables)
      strip->setLeftCandidates(*step.stripSyllables);
    if (step.composing) handle(NineKeyEvent::kCandidatesFound);
  }
  // Learned after the commit: a failed store leaves the text in place. A phrase goes into the
  // engine's user dictionary too, which the 26-key panel and the keypad's sentence search share.
  for (const KLUserWordRow& row : step.learned) {
    KLUserDictOperate::insertDataToWordList(row, 1);
    // Only a pinyin of more than one segment counts as a phrase; a single syllable stays in the
    // word list alone.
    if (row.pingyinshow && Separator::segmentCount(*row.pingyinshow) > 1)
      KLEngineDecoder::learnPhrase(row.hanzi, *row.pingyinshow);
  }
  // The backward delete runs last, after any commit and learning in the same step.
  if (step.deleteBackward) {
    if (auto* d = delegate()) d->twentySixclearTextAction();
  }
}

// Which view was tapped is decided by pointer identity with the pinyin column; any other view
// counts as the main bar.
void KLNineKeyBoardView::candidateView(KLCandidateCollectionView& view, int index) {
  const bool column = &view == verticalCandidateView_.get();
  candidateCollectionViewType_ = column ? KLCandidateCollectionViewType::kPinyinColumn
                                        : KLCandidateCollectionViewType::kMainBar;
  const KLCandidateListRef list = view.candidates();
  // A missing list or an index outside it leaves the item null; on the main bar that still ends
  // the composition below, on the column it does nothing.
  const KLCandidateItem* item =
      list && index >= 0 && static_cast<size_t>(index) < list->size() ? &(*list)[index] : nullptr;
  // Pop-up words are handed to the composition from either view, and the tapped view reloads so it
  // no longer shows the chosen word.
  if (item && NineKeyComposition::popUpWord(*item)) {
    showStep(composition_.choose(*item, index));
    view.reloadData();
    return;
  }
  const std::optional<std::string> text = item ? candidateText(*item) : std::nullopt;

  if (!column) {
    firstCandidateButton_->pinyinLabel().setLineBreakMode(platform::LineBreakMode::TruncateTail);
    // Numbers go straight in and leave the status as it is, so the number list stays open for the
    // next tap.
    if (view.listType() == KLCandidateListType::kNumbers) {
      if (text) commit(*text);
      return;
    }
    const NineKeyStatus before = status_;
    // Only while idle or composing does the composition decide what a tap means; the status is
    // read once, before the step can change it.
    if (text && (before == NineKeyStatus::kIdle || before == NineKeyStatus::kComposing)) {
      showStep(composition_.choose(*item, index));
      return;
    }
    if (text) {
      const std::string symbol = trimmed(*text);
      commit(symbol);
      // Only symbols chosen in the symbol status gain frequency; emoticons and other lists are
      // committed without being counted.
      if (before == NineKeyStatus::kSymbols)
        KLUserSymbolOperate::insertChineseSymbolWithFeq(symbol, 1);
    }
    finishComposition(NineKeyEvent::kListEntryChosen);
    return;
  }

  if (!text) return;
  // The lists are compared as shared pointers, so only the composition's own syllable list, not an
  // equal copy, selects a pinyin.
  if (list == composition_.currentPotentialPinyin()) {
    firstCandidateButton_->pinyinLabel().setLineBreakMode(platform::LineBreakMode::TruncateTail);
    selectPinyin(*text);
  } else if (list == chineseSymbolList_) {
    // Any pending phrase is committed before the symbol, so the text keeps its typed order.
    commitPendingPhrase();
    commitChineseSymbol(*text);
  } else {
    commitPendingPhrase();
    commit(*text);
  }
}

// Reports whether the main bar shows the composition's own non-empty hanzi list, compared by
// pointer; when it does, it also marks the choice as coming from the main bar.
bool KLNineKeyBoardView::compositionListShown() {
  const auto& shown = candidateCollectioView_->candidates();
  const bool listShown = hasItems(shown) && shown == composition_.chineseCandidates();
  if (listShown) {
    // The first candidate is chosen as from the main bar.
    candidateCollectionViewType_ = KLCandidateCollectionViewType::kMainBar;
    firstCandidateButton_->pinyinLabel().setLineBreakMode(platform::LineBreakMode::TruncateTail);
  }
  return listShown;
}

void KLNineKeyBoardView::commitPendingPhrase() {
  if (status_ != NineKeyStatus::kComposing) return;
  // A step that opens a pop-up reloads the main bar first, so the bar matches the composition
  // before the step is shown.
  const auto step = composition_.commitPending(compositionListShown());
  if (step.popUp) candidateCollectioView_->reloadData();
  showStep(step);
}

void KLNineKeyBoardView::selectFirstCandidate() {
  // The check is on the composition's list, but the tap goes to whatever the main bar shows at
  // index 0.
  if (hasItems(composition_.chineseCandidates())) candidateView(*candidateCollectioView_, 0);
}

void KLNineKeyBoardView::selectCandidateAtIndex(int index) {
  candidateView(*candidateCollectioView_, index);
}

// While the composition offers syllables they are picked from its list directly, skipping the
// column view; an out-of-range index is ignored.
void KLNineKeyBoardView::selectLeftCandidateAtIndex(int index) {
  if (const auto& syllables = composition_.currentPotentialPinyin()) {
    if (index < 0 || static_cast<size_t>(index) >= syllables->size()) return;
    if (auto text = candidateText((*syllables)[index])) selectPinyin(*text);
    return;
  }
  candidateView(*verticalCandidateView_, index);
}

void KLNineKeyBoardView::selectPinyin(const std::string& syllable) {
  showStep(composition_.selectPinyin(syllable));
}

void KLNineKeyBoardView::selectHanzi(const KLCandidateItem& item, int64_t position) {
  showStep(composition_.selectHanzi(item, position));
}

std::string KLNineKeyBoardView::pinyinOfHanzi(const std::string& hanzi) {
  return composition_.pinyinOfHanzi(hanzi);
}

// Contact words open the mail view; every other pop-up word opens the time view, in date mode for
// date words and time mode otherwise. Each kind replaces its own earlier view only.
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

void KLNineKeyBoardView::closeOpenLists() {
  closePopUps();
  // Only the symbol and emoticon statuses fall back to idle; a composing or other status is kept.
  if (status_ == NineKeyStatus::kSymbols || status_ == NineKeyStatus::kEmoticons)
    setStatus(NineKeyStatus::kIdle);
}

void KLNineKeyBoardView::showTime(const std::string& text) {
  commit(text);
  finishComposition();
}

// With no text nothing is committed, but the composition still ends.
void KLNineKeyBoardView::showMail(const std::optional<std::string>& text) {
  if (text) commit(*text);
  finishComposition();
}

}  // namespace pavona
