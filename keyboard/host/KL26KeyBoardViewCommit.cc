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

std::string withoutBlanks(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

std::string trimBlanksAndTabs(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

void KL26KeyBoardView::commit(const std::optional<std::string>& text) {
  if (auto* d = delegate()) d->twentySixKeyBoardClicked(text);
}

void KL26KeyBoardView::learn(const std::string& pingyin, const std::string& hanzi) {
  if (hanzi.empty()) return;
  KLUserWordRow row;
  row.hanzi = hanzi;
  row.count = 1;
  row.pingyin = pingyin;
  row.position = -1;
  row.time = platform::Clock::now();
  KLUserDictOperate::insertDataToWordList(row, 0);
}

bool KL26KeyBoardView::chooseAllowed() const {
  // The list on screen must be the answer to the latest search: a keystroke whose search has
  // not come back yet (or found nothing) leaves an older list that the engine no longer holds.
  return !pinyin_.empty() && shownPinyin_ == pinyin_;
}

void KL26KeyBoardView::closePopUps() {
  if (timeView_) {
    timeView_->removeFromSuperview();
    timeView_.reset();
  }
  if (mailView_) {
    mailView_->removeFromSuperview();
    mailView_.reset();
  }
}

void KL26KeyBoardView::showPinyinLabel() { pinyinLabel_->setHidden(false); }

void KL26KeyBoardView::restoreBarHeight() {
  const bool chinese = KLSettings::qwertyChinese();
  UIViewAdditions::setHeight(
      *candidateView_, chinese ? chineseCandidateAreaHeight(iPadMode()) : barRowHeight(iPadMode()));
}

void KL26KeyBoardView::selectWordClicked(const KLCandidateItem& chosen, int index,
                                         KLCandidateListType type) {
  closePopUps();
  const std::string text = candidateText(chosen).value_or("");
  switch (type) {
    case KLCandidateListType::kWords:
      chooseWord(text, index);
      break;
    case KLCandidateListType::kNumbers:
      commit(text);
      break;
    case KLCandidateListType::kSymbols:
      symbolBtnClicked();
      if (ceStatus_ == 1) {
        KLUserSymbolOperate::insertChineseSymbolWithFeq(text, 1);
        commit(trimBlanksAndTabs(text));
      } else {
        KLUserSymbolOperate::insertEnglishSymbolWithFeq(text, 1);
        commit(text);
      }
      pushCandidateView(false);
      showPinyinLabel();
      restoreBarHeight();
      break;
    case KLCandidateListType::kMailDomains:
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

void KL26KeyBoardView::chooseWord(const std::string& text, int index) {
  if (!chooseAllowed() || text.empty()) return;
  if (shownLettersOnly_) {
    // The letters offered as they stand (the engine decodes none of them): nothing learned.
    const auto& list = candidateView_->wordArray();
    if (list && std::any_of(list->begin(), list->end(), [&](const KLCandidateItem& item) {
          return candidateText(item) == text;
        }))
      commitComposition(text);
    return;
  }
  // The key the phrase is learned under: the spelled pinyin the label shows, or of the decoded
  // letters alone when some were left over.
  const bool allDecoded = shownDecoded_ >= static_cast<int32_t>(pinyin_.size());
  const std::string key = allDecoded ? withoutBlanks(pinyinLabel_->text()) : shownKey_;
  const auto composed = static_cast<int32_t>(pinyin_.size());
  if (index == -1) {
    // A stored or English word (of the decoded letters): learned and committed as it stands.
    learn(key, text);
    commitComposition(text);
    return;
  }
  if (index < 0 || index >= shownEngineCount_) return;

  KLDataOperate::ChooseResult result = search().chooseCandidate(index, text);
  if (result.count < 2) {
    // The letters the sentence took: those after them carry on (commitComposition).
    shownDecoded_ = std::clamp<int32_t>(result.coveredLength, 0, composed);
    const std::string phrase = result.sentence.value_or("");
    if (!phrase.empty()) learn(key, phrase);
    commitComposition(phrase);
    return;
  }
  auto list = result.list ? result.list : std::make_shared<KLCandidateList>();
  // After a choice the sentence, and so where its first candidate stops, may have changed.
  shownDecoded_ = std::clamp<int32_t>(result.coveredLength, 0, composed);
  shownKey_ =
      spelledPinyin(pinyin_.substr(0, static_cast<std::size_t>(shownDecoded_)), result.splArray);
  std::vector<int32_t> starts = result.splArray;
  if (starts.empty() || starts.back() < static_cast<int32_t>(pinyin_.size()))
    starts.push_back(static_cast<int32_t>(pinyin_.size()));
  shownSpelled_ = spelledPinyin(pinyin_, starts);
  shownEngineCount_ = result.count;
  updateCandidates(list, KLCandidateListType::kWords);
  pushCandidateView(false);
  showPinyinLabel();
}

std::string KL26KeyBoardView::undecodedLetters() const {
  // Only the list of the latest search says how many letters its candidates stand for.
  if (!chooseAllowed()) return "";
  const auto decoded = static_cast<std::size_t>(std::max<int32_t>(shownDecoded_, 0));
  return decoded > 0 && decoded < pinyin_.size() ? pinyin_.substr(decoded) : "";
}

void KL26KeyBoardView::commitComposition(const std::string& text, bool leavingChinese) {
  // Letters the engine never decoded (past its syllable or letter limit) are not lost with
  // the text chosen for the ones before them: they carry on as the next composition, or go
  // in as typed when the key leaves Chinese, where nothing is composed.
  const std::string undecoded = undecodedLetters();
  updateCandidates(nullptr);
  pushCandidateView(false);
  showPinyinLabel();
  if (!text.empty()) commit(text);
  if (undecoded.empty()) return;
  if (leavingChinese) {
    commit(undecoded);
    return;
  }
  pinyin_ = undecoded;
  getWordByPingYin(pinyin_);
}

void KL26KeyBoardView::commitFirstCandidate(bool leavingChinese) {
  // A keystroke whose search has not come back yet would commit the list of the letters before
  // it: the composition's own list is made now.
  if (!pinyin_.empty() && shownPinyin_ != pinyin_)
    setCandidateViewWithArray(getStrThread(search(), pinyin_));
  if (!listShowsWords()) return;
  const auto text = candidateText(candidateView_->wordArray()->front());
  commitComposition(text.value_or(""), leavingChinese);
}

void KL26KeyBoardView::showTimeView(const std::shared_ptr<KLNineKeyWord>& word) {
  if (!word) return;
  switch (word->datatype()) {
    case KLWordDataType::kTime:
    case KLWordDataType::kDate: {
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
  const double bar = barRowHeight(iPadMode());
  if (expanded) {
    pinyinLabel_->setFrame({0, 0, bounds().width(), bar});
    pinyinLabel_->setCandidateStatus(2);
    pinyinLabel_->setFont(platform::Font::named("HelveticaNeue-Light", 15));
    bringSubviewToFront(pinyinLabel_.get());
  } else {
    pinyinLabel_->setFrame({6, bar, 80, 20});
    pinyinLabel_->setFont(platform::Font::named("HelveticaNeue-Light", 13));
    pinyinLabel_->setCandidateStatus(1);
  }
  pinyinLabel_->setHidden(pinyin_.empty());
  setPinyinLabelString(pinyinLabel_->text());
}

void KL26KeyBoardView::expadRebackToNormal() {
  pushCandidateView(false);
  showPinyinLabel();
  restoreBarHeight();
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
  if (ceStatus_ == 1 && !pinyin_.empty()) {
    commit(pinyin_);
    updateCandidates(nullptr);
    return;
  }
  commit(std::string("\n"));
}

void KL26KeyBoardView::blankBtnClicked() {
  playSound();
  if (ceStatus_ == 1 && (!pinyin_.empty() || listShowsWords())) {
    commitFirstCandidate();
    return;
  }
  commit(std::string(" "));
}

void KL26KeyBoardView::pointBtnClicked() {
  playSound();
  if (ceStatus_ == 1) {
    commitFirstCandidate();
    commit(std::string("。"));
    return;
  }
  commit(std::string("."));
}

void KL26KeyBoardView::setOkButtonTitle(const std::string& title) {
  KLKeyboardBaseView::setOkButtonTitle(title);
  okBtn_->setTitle(title);
}

double KL26KeyBoardView::candidateViewHeight() const { return candidateView_->frame().height(); }

}  // namespace pavona
