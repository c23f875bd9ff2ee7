// Modes of the QWERTY panel: Chinese and English (and English reached from the nine-key panel),
// the shift key with its one-shot, caps-lock and hold states, the comma key, and the symbol,
// number and mail-domain lists.
#include <cctype>

#include "keyboard/candidates/KLCandidateView.h"
#include "keyboard/data/KLUserSymbolOperate.h"
#include "keyboard/host/KL26KeyBoardView.h"
#include "keyboard/host/KLNumericInputView.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLSettings.h"
#include "platform/Image.h"
#include "platform/Screen.h"
#include "platform/Touch.h"

namespace pavona {
namespace {

// Written through at once: the app reads the panel choice from the same file.
void storeSwitch(KLKeyboardSwitch value) { KLSettings::setKeyboardSwitch(value, true); }

int tapCount(const platform::Event* event) {
  if (!event || event->allTouches.empty() || !event->allTouches.front()) return 1;
  return event->allTouches.front()->tapCount();
}

KLCandidateListRef stringList(const std::vector<std::string>& texts) {
  auto list = std::make_shared<KLCandidateList>();
  for (const auto& t : texts) list->push_back(t);
  return list;
}

}  // namespace

const std::vector<std::string>& KL26KeyBoardView::mailDomains() {
  // Web mail first, then the mobile operators' mail, then the international hosts.
  static const std::vector<std::string> domains = {
      "qq.com", "163.com",  "126.com",   "sina.com",    "sohu.com",    "139.com",  "189.cn",
      "wo.cn",  "yeah.net", "gmail.com", "hotmail.com", "outlook.com", "yahoo.com"};
  return domains;
}

void KL26KeyBoardView::setShiftState(int state) {
  englishStatus_ = state;
  shiftEngBtn()->setSelected(state != 0);
  shiftEngBtn()->setImage(
      platform::Image::named(state == 2 ? "shift_uphighlighted" : "shift_highlighted"),
      platform::ControlStateSelected);
}

void KL26KeyBoardView::applyModeTitles() {
  const bool chinese = ceStatus_ == 1;
  pointBtn()->setTitle(std::string(chinese ? " 。" : "."));
  blankBtn()->setTitle(std::string(chinese ? "空格" : "space"));
}

void KL26KeyBoardView::typeEnglishLetter(const std::string& letter) {
  playSound();
  std::string text = letter;
  const bool upper = englishStatus_ != 0;
  for (char& c : text) {
    const auto u = static_cast<unsigned char>(c);
    c = static_cast<char>(upper ? std::toupper(u) : std::tolower(u));
  }
  if (englishStatus_ == 1) setShiftState(0);
  commit(text);
  removeBubbleView();
}

// ---- The Chinese/English key ---------------------------------------------------------------

void KL26KeyBoardView::chineseEngBtnClicked(platform::Button& /*key*/) {
  playSound();
  auto* d = delegate();
  switch (KLSettings::keyboardSwitch()) {
    case KLKeyboardSwitch::kQwertyChinese: {
      {
        // The composition ends here, committed before the controller's relayout (which would
        // drop it): no list of it may be chosen from in English.
        const bool composing = !composition_.empty();
        commitFirstCandidate(true);
        clearPinyinString();
        if (composing) search().resetLetterSearch();
      }
      ceStatus_ = 0;
      chineseEngBtn()->setImage(platform::Image::named("english_btn"));
      storeSwitch(KLKeyboardSwitch::kEnglishFromQwerty);
      pointBtn()->setTitle(std::string("."));
      candidateHeight_ = barRowHeight(iPadMode());
      if (d) d->setKeyBoardLow();
      shiftEngBtn()->setAlpha(0);
      platform::View::animate(
          0.25,
          [this] {
            blankBtn()->setTitle(std::string("space"));
            shiftEngBtn()->setHidden(false);
            shiftEngBtn()->setAlpha(1);
            commaBtn()->setAlpha(0);
          },
          [this](bool) {
            commaBtn()->setHidden(true);
            commaBtn()->setAlpha(1);
            keyView_->sendSubviewToBack(commaBtn());
            keyView_->bringSubviewToFront(shiftEngBtn());
          });
      break;
    }
    case KLKeyboardSwitch::kEnglishFromNineKey:
      setShiftState(0);
      if (d) d->twentySixSwitchEnglishToChineseAction();
      storeSwitch(KLKeyboardSwitch::kNineKey);
      candidateHeight_ = barRowHeight(iPadMode());
      if (d) d->setKeyBoardLow();
      break;
    case KLKeyboardSwitch::kEnglishFromQwerty: {
      ceStatus_ = 1;
      chineseEngBtn()->setImage(platform::Image::named("chinese_btn"));
      storeSwitch(KLKeyboardSwitch::kQwertyChinese);
      candidateHeight_ = chineseCandidateAreaHeight(iPadMode());
      englishStatus_ = 0;
      if (d) d->setKeyBoardHigh();
      commaBtn()->setAlpha(0);
      commaBtn()->setHidden(false);
      platform::View::animate(
          0.25,
          [this] {
            setShiftState(0);
            shiftEngBtn()->setHidden(true);
            shiftEngBtn()->setAlpha(0);
            commaBtn()->setAlpha(1);
            applyModeTitles();
          },
          [this](bool) {
            shiftEngBtn()->setHidden(true);
            shiftEngBtn()->setAlpha(1);
            commaBtn()->setHidden(false);
            keyView_->sendSubviewToBack(shiftEngBtn());
            keyView_->bringSubviewToFront(commaBtn());
          });
      break;
    }
    default:
      break;
  }
  if (symbolBtn()->isSelected()) {
    symbolBtn()->setSelected(false);
    updateCandidates(nullptr);
  }
  if (numberBtn()->isSelected()) {
    numberBtn()->setSelected(false);
    if (ceStatus_ == 1 && !KLDeviceUtil::tabletIdiom() && d) d->setNumberKeyBoardHigh();
    updateCandidates(nullptr);
    if (const auto& numeric = numericViewIfCreated()) numeric->setHidden(true);
  }
  resetLayoutByLandscape(currentLandscape_);
  platform::View::animate(0.25, [this] { reloadChineseEnglishState(); });
}

void KL26KeyBoardView::initToEnglish() {
  if (!composition_.empty()) endComposition();
  ceStatus_ = 0;
  chineseEngBtn()->setImage(platform::Image::named("english_btn"));
  const KLKeyboardSwitch stored = KLSettings::keyboardSwitch();
  if (stored == KLKeyboardSwitch::kQwertyChinese) storeSwitch(KLKeyboardSwitch::kEnglishFromQwerty);
  if (stored == KLKeyboardSwitch::kNineKey) storeSwitch(KLKeyboardSwitch::kEnglishFromNineKey);
  applyModeTitles();
  shiftEngBtn()->setHidden(false);
  // The shift key shows the state letters will be typed in (caps lock survives a relayout).
  setShiftState(englishStatus_);
  commaBtn()->setHidden(true);
  keyView_->bringSubviewToFront(shiftEngBtn());
  keyView_->sendSubviewToBack(commaBtn());
  resetLayoutByLandscape(currentLandscape_);
}

void KL26KeyBoardView::initToChinese() {
  ceStatus_ = 1;
  chineseEngBtn()->setImage(platform::Image::named("chinese_btn"));
  setShiftState(0);
  storeSwitch(KLKeyboardSwitch::kQwertyChinese);
  applyModeTitles();
  shiftEngBtn()->setHidden(true);
  commaBtn()->setHidden(false);
  keyView_->bringSubviewToFront(commaBtn());
  keyView_->sendSubviewToBack(shiftEngBtn());
  resetLayoutByLandscape(currentLandscape_);
}

void KL26KeyBoardView::switchToEng() {
  initToEnglish();
  if (auto* d = delegate()) d->setKeyBoardLow();
}

void KL26KeyBoardView::switchToChinese() {
  if (auto* d = delegate()) d->setKeyBoardHigh();
  initToChinese();
}

void KL26KeyBoardView::goToNineEnglishState() {
  ceStatus_ = 2;
  storeSwitch(KLKeyboardSwitch::kEnglishFromNineKey);
  chineseEngBtn()->setImage(platform::Image::named("english_btn"));
}

void KL26KeyBoardView::reloadChineseEnglishState() {
  const double width = keyView_->bounds().width();
  const KeyGeometry g = keyGeometry(width, width, ceStatus_, isLandScape(), true);
  layoutRowThree(g, bounds().width());
  atBtn()->setHidden(ceStatus_ != 0);
  atBtn()->setEnabled(ceStatus_ == 0);
}

// ---- Shift and comma -----------------------------------------------------------------------

void KL26KeyBoardView::shiftEngBtnClicked(platform::Button& /*key*/, const platform::Event* event) {
  // The second tap of a double tap is the caps lock's (multipleTap), not a toggle.
  if (tapCount(event) == 2) return;
  playSound();
  if (ceStatus_ == 1) {
    commitFirstCandidate();
    commit(std::string("，"));
    return;
  }
  setShiftState(englishStatus_ != 0 ? 0 : 1);
}

void KL26KeyBoardView::multipleTap(platform::Button& /*key*/, const platform::Event* event) {
  if (tapCount(event) != 2 || ceStatus_ == 1) return;
  setShiftState(2);
}

void KL26KeyBoardView::shiftEngPanGestureRecognize(platform::GestureRecognizer& recognizer) {
  if (ceStatus_ == 1) return;
  switch (recognizer.state()) {
    case platform::GestureState::Began:
      setShiftState(2);
      break;
    case platform::GestureState::Ended:
    case platform::GestureState::Failed:
    case platform::GestureState::Cancelled:
      setShiftState(0);
      break;
    default:
      break;
  }
}

// ---- Lists ---------------------------------------------------------------------------------

void KL26KeyBoardView::symbolBtnClicked() {
  playSound();
  if (atCloseBtn_) {
    atCloseBtn_->removeFromSuperview();
    atCloseBtn_.reset();
  }
  if (symbolBtn()->isSelected()) {
    symbolBtn()->setSelected(false);
    updateCandidates(nullptr);
    return;
  }
  symbolBtn()->setSelected(true);
  KLCandidateListRef list;
  if (ceStatus_ == 1) {
    setChineseSymbolArray(
        KLUserSymbolOperate::getChineseSymbolArray().value_or(std::vector<std::string>{}));
    list = stringList(chineseSymbolArray());
  } else {
    setEnglishSymbolArray(
        KLUserSymbolOperate::getEnglishSymbolArray().value_or(std::vector<std::string>{}));
    list = stringList(englishSymbolArray());
  }
  updateCandidates(list, KLCandidateListType::kSymbols);
  clearPinyinString();
  numberBtn()->setSelected(false);
}

void KL26KeyBoardView::numberBtnClicked() {
  playSound();
  if (atCloseBtn_) {
    atCloseBtn_->removeFromSuperview();
    atCloseBtn_.reset();
  }
  auto* d = delegate();
  const bool tablet = KLDeviceUtil::tabletIdiom();
  if (numberBtn()->isSelected()) {
    numberBtn()->setSelected(false);
    if (ceStatus_ == 1 && !tablet && d) d->setNumberKeyBoardHigh();
    updateCandidates(nullptr);
    if (const auto& numeric = numericViewIfCreated()) numeric->setHidden(true);
    return;
  }
  numberBtn()->setSelected(true);
  updateCandidates(stringList(numberArray()), KLCandidateListType::kNumbers);
  clearPinyinString();
  symbolBtn()->setSelected(false);
  const auto& numeric = numericView();
  numeric->setHidden(false);
  bringSubviewToFront(numeric.get());
  if (ceStatus_ == 1 && !tablet && d) d->setNumberKeyBoardLow();
  platform::Rect f = numeric->frame();
  // Made hidden in another orientation, it missed the relayouts: it takes the panel's width.
  f.size.width = bounds().width();
  f.size.height = tablet ? (KLDeviceUtil::isiPad() ? 264 : 297) : lowKeyboardHeight(isLandScape());
  numeric->setFrame(f);
}

void KL26KeyBoardView::atBtnClicked() {
  playSound();
  if (ceStatus_ == 1 && listShowsWords()) commitFirstCandidate();
  if (!atCloseBtn_) {
    const double bar = barRowHeight(iPadMode());
    atCloseBtn_ = platform::Button::create(platform::ButtonType::Custom,
                                           {bounds().width() - bar, 0, bar, bar});
    atCloseBtn_->setBackgroundImage(platform::Image::named("email_close_btn"));
    atCloseBtn_->addTarget(this, platform::ControlEventTouchUpInside,
                           [this](platform::Control&, const platform::Event*) { atColse(); });
    addSubview(atCloseBtn_);
    updateCandidates(stringList(mailDomains()), KLCandidateListType::kMailDomains);
  }
  commit(std::string("@"));
}

void KL26KeyBoardView::atColse() {
  if (atCloseBtn_) {
    atCloseBtn_->removeFromSuperview();
    atCloseBtn_.reset();
  }
  updateCandidates(nullptr);
}

void KL26KeyBoardView::switchBtnClicked() {
  playSound();
  if (auto* d = delegate()) d->twentySixswitchBtnAction();
}

}  // namespace pavona
