// What the panels ask of the controller: committing text, the host-facing keys, switching
// panels, the quick settings overlay and opening the containing application.
#include "keyboard/host/KLNineKeyBoardView.h"
#include "keyboard/host/KeyboardViewController.h"
#include "keyboard/ui/KLConfig.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLSettings.h"
#include "platform/Analytics.h"
#include "platform/Geometry.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/SettingsStore.h"

namespace pavona {
namespace {

using platform::SettingsStore;

// The analytics client's own event for a keyboard that is really used.
constexpr const char* kActivationEvent = "real_activation";

}  // namespace

// ---- Committing text ------------------------------------------------------------------------

void KeyboardViewController::twentySixKeyBoardClicked(const std::optional<std::string>& text) {
  bool counts = false;
  if (KLSettings::keyboardSwitch() != KLKeyboardSwitch::kNineKey) {
    // Chinese on the 26-key panel, and everything typed on the tablet; not phone English.
    const int ceStatus = qwertyKeyboardView_ ? qwertyKeyboardView_->ceStatus() : 0;
    counts = state_ == KLPanelState::kTablet || ceStatus == 1;
  } else {
    // Not the nine-key panel's numbers, emoticons and symbols, nor its pinyin column.
    const NineKeyStatus status =
        nineKeyboardView_ ? nineKeyboardView_->status() : NineKeyStatus::kIdle;
    const auto list = nineKeyboardView_ ? nineKeyboardView_->candidateCollectionViewType()
                                        : KLCandidateCollectionViewType::kNone;
    counts = (status == NineKeyStatus::kIdle || status == NineKeyStatus::kComposing) &&
             list != KLCandidateCollectionViewType::kPinyinColumn;
  }
  if (counts && text && *text != " " && *text != "\n") saveEmojiWord(*text);
  if (text) {
    if (auto* proxy = textDocumentProxy()) proxy->insertText(*text);
  }
  platform::Analytics::event(kActivationEvent);
}

void KeyboardViewController::insertEmoji(const std::string& text) {
  if (auto* proxy = textDocumentProxy()) proxy->insertText(text);
}

void KeyboardViewController::deleteEmoji() {
  if (auto* proxy = textDocumentProxy()) proxy->deleteBackward();
}

void KeyboardViewController::twentySixclearTextAction() {
  if (auto* proxy = textDocumentProxy()) proxy->deleteBackward();
}

void KeyboardViewController::twentySixswitchBtnAction() { advanceToNextInputMode(); }

void KeyboardViewController::pushKeyBoard() { dismissKeyboard(); }

// ---- Return key ---------------------------------------------------------------------------------

std::string KeyboardViewController::returnKeyTitle(platform::ReturnKeyType type) {
  using platform::ReturnKeyType;
  switch (type) {
    case ReturnKeyType::Default:
      return "换行";
    case ReturnKeyType::Go:
      return "前往";
    case ReturnKeyType::Join:
      return "加入";
    case ReturnKeyType::Next:
      return "下一个";
    case ReturnKeyType::Search:
      return "搜索";
    case ReturnKeyType::Send:
      return "发送";
    case ReturnKeyType::Done:
      return "完成";
    default:
      return "确定";
  }
}

void KeyboardViewController::setOKButtonStyle() {
  auto* proxy = textDocumentProxy();
  setOKButtonTilte(
      returnKeyTitle(proxy ? proxy->returnKeyType() : platform::ReturnKeyType::Default));
}

void KeyboardViewController::setOKButtonTilte(const std::string& title) {
  // The expression panels read it when they are built.
  KLConfig::sharedInstans().setOkButtonTitle(title);
  if (qwertyKeyboardView_) qwertyKeyboardView_->setOkButtonTitle(title);
  if (nineKeyboardView_) nineKeyboardView_->setOkButtonTitle(title);
  if (iPadKeyboardView_) iPadKeyboardView_->setOkButtonTitle(title);
}

// ---- Switching panels
// -----------------------------------------------------------------------------

void KeyboardViewController::nineSwitchToEnglish() {
  if (state_ == KLPanelState::kTablet && !isIphoneAppOnIpad_) {
    iPadKeyboardView().setState(KLIPadState::kQwerty);
    iPadKeyboardView().qwertyToEnglish();
    return;
  }
  setState(KLPanelState::kQwerty);
  KLQwertyPanel& qwerty = qwertyKeyboardView();
  qwerty.switchToEng();
  // So that its Chinese/English key leads back to the nine-key panel.
  qwerty.goToNineEnglishState();
}

void KeyboardViewController::twentySixSwitchEnglishToChineseAction() {
  if (state_ == KLPanelState::kTablet && !isIphoneAppOnIpad_) {
    iPadKeyboardView().setState(KLIPadState::kNineKey);
  } else {
    setState(KLPanelState::kNineKey);
  }
  if (nineKeyboardView_) nineKeyboardView_->setStatus(NineKeyStatus::kIdle);
}

void KeyboardViewController::switchKeyboard() {
  settingSwichKeyBoard(KLSettings::keyboardSwitch());
}

void KeyboardViewController::settingSwichKeyBoard(KLKeyboardSwitch choice) {
  const bool land = landscape();
  if (state_ == KLPanelState::kTablet) {
    KLTabletPanel& tablet = iPadKeyboardView();
    if (choice == KLKeyboardSwitch::kQwertyChinese) {
      tablet.setState(KLIPadState::kQwerty);
      tablet.qwertySwitchToChinese();
      tablet.setState(KLIPadState::kQwerty);
    } else {
      tablet.setState(KLIPadState::kNineKey);
      tablet.resetFrame(land);
      tablet.setState(KLIPadState::kNineKey);
    }
  } else if (choice == KLKeyboardSwitch::kQwertyChinese) {
    setState(KLPanelState::kQwerty);
    qwertyKeyboardView().switchToChinese();
  } else {
    setState(KLPanelState::kNineKey);
    nineKeyboardView().setLandscape(land);
    setKeyBoardLow();
  }
  closeSettingView();
}

// ---- Quick settings overlay -------------------------------------------------------------------

void KeyboardViewController::dropSettingView() {
  if (!settingView_) return;
  auto overlay = std::move(settingView_);
  overlay->removeFromSuperview();
  // A choice in the overlay closes it from inside its own button's action: it is released
  // once that action has returned, not under it.
  platform::RunLoop::main()->post([overlay] {}, nullptr);
}

void KeyboardViewController::closeSettingView() {
  dropSettingView();
  if (auto* button = currentSettingButton_.get()) button->setSelected(false);
}

void KeyboardViewController::settingClicked(platform::Button* button) {
  currentSettingButton_ = button;
  if (settingView_) {
    if (button) button->setSelected(false);
    dropSettingView();
    return;
  }

  std::shared_ptr<platform::View> host;
  // The overlay starts below the candidate bar.
  double barHeight = KLNineKeyBoardView::barHeight();
  switch (state_) {
    case KLPanelState::kNineKey:
      if (nineKeyboardView_) host = nineKeyboardView_->view();
      break;
    case KLPanelState::kQwerty:
      if (qwertyKeyboardView_) {
        host = qwertyKeyboardView_->view();
        barHeight = qwertyKeyboardView_->candidateViewHeight();
      }
      break;
    case KLPanelState::kTablet:
      if (iPadKeyboardView_) {
        host = iPadKeyboardView_->state() == KLIPadState::kQwerty
                   ? iPadKeyboardView_->qwertyView()
                   : iPadKeyboardView_->nineKeyView();
      }
      break;
    case KLPanelState::kNone:
      break;
  }
  if (!host) return;
  if (button) button->setSelected(true);
  // The keyboard's height as it is now, in every state: a fixed portrait height would cut
  // the overlay's lower part off in phone landscape.
  const double height = currentInputViewHeight();
  settingView_ = std::make_shared<KLSettingView>(
      platform::Rect{0, barHeight - 2, host->frame().width(), height - barHeight + 2});
  settingView_->setDelegate(this);
  host->addSubview(settingView_);
  settingView_->layoutIfNeeded();
}

void KeyboardViewController::moreSetting() { gotoApp(); }

void KeyboardViewController::switchDirection(KLSettingView& overlay) {
  platform::View::animate(0.25, [&] {
    if (iPadKeyboardView_) iPadKeyboardView_->resetFrame(landscape());
    if (platform::View* parent = overlay.superview()) parent->bringSubviewToFront(&overlay);
  });
  platform::NotificationCenter::defaultCenter().post("kNotificationiPadLeftRightChanged");
}

// ---- The containing application ----------------------------------------------------------------

void KeyboardViewController::gotoApp() {
  // A keyboard cannot open URLs itself; a web view that is never shown hands the
  // application's scheme to the system.
  if (!gotoAppWeb_) gotoAppWeb_ = std::make_shared<platform::WebView>(platform::Rect{});
  gotoAppWeb_->loadRequest(kAppURL);
}

}  // namespace pavona
