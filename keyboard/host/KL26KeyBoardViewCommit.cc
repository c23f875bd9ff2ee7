// Choosing from the QWERTY panel's candidate bar and the keys that end a composition: engine
// choices (partial and complete), learned phrases, symbols, numbers, mail domains, the date and
// contact pop-ups, and the return, space and point keys.
#include <algorithm>

#include "keyboard/candidates/KLCandidateView.h"
#include "keyboard/candidates/KLFirstWordLabel.h"
#include "keyboard/data/KLUserDictOperate.h"
#include "keyboard/data/KLUserSymbolOperate.h"
#include "keyboard/host/KL26KeyBoardView.h"
#include "keyboard/host/KLMailView.h"
#include "keyboard/host/KLTimeView.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLSettings.h"
#include "keyboard/ui/UIView+Additions.h"
#include "platform/Clock.h"
#include "platform/Screen.h"
#include "platform/SettingsStore.h"

namespace pavona {
namespace {

// Turns choices on the bar, and the keys that end a composition, into text for the host. Chosen
// words and the space, point and return keys go through the composition, and `apply` carries out
// the step it returns: it clears or shows the bar, learns a phrase, commits each text through
// `commit` and queues the next search, in that order. Symbols, numbers and mail domains are
// committed directly. The time and contact pop-ups live in `timeView_` and `mailView_` until
// `closePopUps` runs or a new pop-up replaces them. `pushCandidateView` keeps the pinyin label in
// step with the bar's collapsed or expanded state.
std::string trimBlanksAndTabs(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  // Text made only of blanks and tabs, or empty text, gives the empty string. Otherwise both ends
  // are cut: " ab\t" has first 1 and last 2, so substr(1, 2) gives "ab".
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

void KL26KeyBoardView::commit(const std::optional<std::string>& text) {
  // With no delegate, the text is dropped. Every piece of text this panel sends to the host passes
  // through here.
  if (auto* d = delegate()) d->twentySixKeyBoardClicked(text);
}

void KL26KeyBoardView::learn(const std::string& pingyin, const std::string& hanzi) {
  // An empty phrase is not learned. Otherwise the row starts with count 1, position -1 and the
  // current time.
  if (hanzi.empty()) return;
  KLUserWordRow row;
  row.hanzi = hanzi;
  row.count = 1;
  row.pingyin = pingyin;
  row.position = -1;
  row.time = platform::Clock::now();
  KLUserDictOperate::insertDataToWordList(row, 0);
}

void KL26KeyBoardView::closePopUps() {
  // Each pop-up is taken out of the view tree and released, so a later showTimeView builds a fresh
  // one.
  if (timeView_) {
    timeView_->removeFromSuperview();
    timeView_.reset();
  }
  if (mailView_) {
    mailView_->removeFromSuperview();
    mailView_.reset();
  }
}

void KL26KeyBoardView::closeOpenLists() {
  closePopUps();
  // A key's bubble goes with the touch the turn cancels.
  removeBubbleView();
  // atColse also empties the bar, which held the mail-domain list.
  if (atCloseBtn_) atColse();
  // Pressing the symbols mode key while its list is open closes that list, as symbolBtnClicked
  // does; the bar is then emptied.
  if (mode_.list == QwertyList::kSymbols) {
    pressMode(QwertyModeKey::kSymbols);
    updateCandidates(nullptr);
  }
}

void KL26KeyBoardView::showPinyinLabel() { pinyinLabel_->setHidden(false); }

void KL26KeyBoardView::restoreBarHeight() {
  UIViewAdditions::setHeight(*candidateView_, barRowHeight(iPadMode()));
}

void KL26KeyBoardView::selectWordClicked(const KLCandidateItem& chosen, int index,
                                         KLCandidateListType type) {
  closePopUps();
  // An item with no text gives an empty string, which still goes through the case for its type.
  const std::string text = candidateText(chosen).value_or("");
  switch (type) {
    case KLCandidateListType::kWords:
      // The composition decides what the choice commits and what stays composing; apply carries
      // out that step.
      apply(composition_.choose(search(), text, index));
      break;
    case KLCandidateListType::kNumbers:
      commit(text);
      break;
    case KLCandidateListType::kSymbols:
      // With the symbol list open, this closes the list and its mode before the symbol is recorded
      // with frequency 1 and committed.
      symbolBtnClicked();
      if (mode_.chinese()) {
        KLUserSymbolOperate::insertChineseSymbolWithFeq(text, 1);
        // In Chinese the symbol is stored as listed, but the host gets it with the blanks and tabs
        // at both ends trimmed.
        commit(trimBlanksAndTabs(text));
      } else {
        KLUserSymbolOperate::insertEnglishSymbolWithFeq(text, 1);
        commit(text);
      }
      // The symbol may have been chosen from the expanded grid, so the label, its frame and the
      // bar height go back to the one-row bar.
      pushCandidateView(false);
      showPinyinLabel();
      restoreBarHeight();
      break;
    case KLCandidateListType::kMailDomains:
      // The close key is removed directly rather than through atColse, since the bar is emptied
      // just after the commit.
      if (atCloseBtn_) {
        atCloseBtn_->removeFromSuperview();
        atCloseBtn_.reset();
      }
      commit(text);
      updateCandidates(nullptr);
      break;
    case KLCandidateListType::kNone:
    case KLCandidateListType::kEmoticons:
      break;
  }
}

void KL26KeyBoardView::apply(const QwertyComposition::Step& step) {
  using Bar = QwertyComposition::Step::Bar;
  // kClear empties the bar but keeps its current list type. The order below is bar, learning,
  // commits in sequence, then the search; an empty step.search queues nothing.
  if (step.bar == Bar::kClear) showCandidates(nullptr, candidateView_->type());
  if (step.bar == Bar::kShow) updateCandidates(step.list, KLCandidateListType::kWords);
  // Any change to the bar folds it back to one row; pushCandidateView then hides the pinyin label
  // again if nothing is composed.
  if (step.bar != Bar::kKeep) {
    pushCandidateView(false);
    showPinyinLabel();
  }
  if (step.learnKey) learn(*step.learnKey, step.learnPhrase);
  for (const std::string& text : step.commits) commit(text);
  getWordByPingYin(step.search);
}

void KL26KeyBoardView::commitFirstCandidate(bool leavingChinese) {
  apply(composition_.commitFirst(search(), leavingChinese));
}

void KL26KeyBoardView::showTimeView(const std::shared_ptr<KLNineKeyWord>& word) {
  // A null word, or a type other than time, date or contact name, shows no pop-up.
  if (!word) return;
  switch (word->datatype()) {
    case KLWordDataType::kTime:
    case KLWordDataType::kDate: {
      // A pop-up already showing is removed before its replacement, which spans the panel's
      // bounds; a date word passes 1 and a time word 0.
      if (timeView_) timeView_->removeFromSuperview();
      timeView_ =
          std::make_shared<KLTimeView>(bounds(), word->datatype() == KLWordDataType::kDate ? 1 : 0);
      timeView_->setDelegate(this);
      addSubview(timeView_);
      break;
    }
    case KLWordDataType::kContactName: {
      if (mailView_) mailView_->removeFromSuperview();
      mailView_ = std::make_shared<KLMailView>(bounds(), word, 0);
      mailView_->setDelegate(this);
      addSubview(mailView_);
      break;
    }
    default:
      break;
  }
}

void KL26KeyBoardView::showTime(const std::string& text) {
  // The pop-up's text goes to the host, and the bar and pinyin label are cleared with it.
  commit(text);
  updateCandidates(nullptr);
  clearPinyinString();
}

void KL26KeyBoardView::showMail(const std::optional<std::string>& text) {
  commit(text);
  updateCandidates(nullptr);
  clearPinyinString();
}

void KL26KeyBoardView::pushCandidateView(bool expanded) {
  if (expanded) {
    // When expanded, the label moves over the grid and is brought to the front so the grid cannot
    // cover it.
    pinyinLabel_->setFrame(expandedPinyinFrame());
    pinyinLabel_->setCandidateStatus(KLCandidateStatus::kExpanded);
    pinyinLabel_->setFont(platform::Font::named("HelveticaNeue-Light", 15));
    bringSubviewToFront(pinyinLabel_.get());
  } else {
    pinyinLabel_->setFont(KLCandidateView::pinyinLineFont());
    pinyinLabel_->setFrame(collapsedPinyinFrame());
    pinyinLabel_->setCandidateStatus(KLCandidateStatus::kCollapsed);
  }
  // In either state the label hides while nothing is composed. Its text is set again so that it
  // fits the new frame and font.
  pinyinLabel_->setHidden(composition_.empty());
  setPinyinLabelString(pinyinLabel_->text());
}

void KL26KeyBoardView::expadRebackToNormal() {
  pushCandidateView(false);
  showPinyinLabel();
  restoreBarHeight();
  // On a phone, leaving the expanded symbol grid also closes the symbol list and its mode; a
  // tablet keeps them.
  if (candidateView_->type() == KLCandidateListType::kSymbols && !KLDeviceUtil::tabletIdiom())
    symbolBtnClicked();
}

void KL26KeyBoardView::settingBtnClicked(platform::Button& button) {
  if (auto* d = delegate()) d->settingClicked(&button);
}

void KL26KeyBoardView::pushKeyBoard() {
  if (auto* d = delegate()) d->pushKeyBoard();
}

void KL26KeyBoardView::selectCandidateAtIndex(int index) { candidateView_->selectIndex(index); }

void KL26KeyBoardView::okBtnClicked() {
  playSound();
  // Return while composing commits the typed letters themselves, not a candidate. Otherwise a
  // newline goes to the host.
  if (mode_.chinese() && !composition_.empty()) {
    apply(composition_.commitLetters());
    return;
  }
  commit(std::string("\n"));
}

void KL26KeyBoardView::blankBtnClicked() {
  playSound();
  // Space commits the first candidate while letters are composed or the bar shows words; otherwise
  // it types a space.
  if (mode_.chinese() && (!composition_.empty() || listShowsWords())) {
    commitFirstCandidate();
    return;
  }
  commit(std::string(" "));
}

void KL26KeyBoardView::pointBtnClicked() {
  playSound();
  if (mode_.chinese()) {
    // In Chinese, any composition is committed first and then the full-width full stop.
    commitFirstCandidate();
    commit(std::string("。"));
    return;
  }
  commit(std::string("."));
}

void KL26KeyBoardView::setOkButtonTitle(const std::string& title) {
  // The base view keeps the title, and the return key shows it.
  KLKeyboardBaseView::setOkButtonTitle(title);
  okBtn()->setTitle(title);
}

double KL26KeyBoardView::candidateViewHeight() const { return candidateView_->frame().height(); }

}  // namespace pavona
