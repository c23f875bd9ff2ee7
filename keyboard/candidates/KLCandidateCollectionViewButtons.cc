// The one-row strip's function buttons: promotion, emoji, settings (tap: quick settings;
// long press: switch panels) and hide keyboard, shown when there is nothing to choose. The
// emoji button also carries the reminder that the expression panel needs full access.

#include "keyboard/candidates/KLCandidateCollectionView.h"
#include "keyboard/candidates/KLCandidateMetrics.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLPalette.h"
#include "keyboard/ui/NSDate+Additions.h"
#include "platform/Clock.h"
#include "platform/SettingsStore.h"

namespace pavona {

using platform::Button;
using platform::Color;
using platform::ControlStateHighlighted;
using platform::ControlStateNormal;

namespace {

// Every function button starts 40 points wide and one row high. resetFunctionButtonFrame keeps
// these widths and only moves the buttons.
constexpr double kButtonWidth = 40;
// The settings-store key holding the time of the last emoji tap made without full access.
// KLCandidateView reads and writes the same key.
constexpr const char* kAccessButtonAlertDate = "AccessButtonAlertDate";
// A tap without full access silences the warning look for this many days.
constexpr int kAccessReminderDays = 8;

// Creates each function button at the origin, transparent with a black title.
// resetFunctionButtonFrame places it later.
std::shared_ptr<Button> functionButton() {
  auto button = Button::create(platform::ButtonType::Custom,
                               {0, 0, kButtonWidth, KLCandidateMetrics::rowHeight()});
  button->setBackgroundColor(Color::clear());
  button->setTitleColor(Color::black());
  return button;
}

// The emoji button shows its normal look with full access, or when the user tapped it less
// than eight days ago without.
bool emojiNormalLook() {
  // With no stored date the warning look shows. Example: a tap 3 days ago gives 3 < 8, so the
  // normal look shows; from day 8 on the warning look returns.
  if (KLResourceManager::isOpenAccessGranted()) return true;
  auto date = platform::SettingsStore::standard()->dateForKey(kAccessButtonAlertDate);
  return date && NSDateAdditions::daysToNow(*date) < kAccessReminderDays;
}

}  // namespace

// This must run before resetFunctionButtonFrame. That method checks only keyboardBtn_ and then
// uses the other three buttons and settingLayer_ without checks.
void KLCandidateCollectionView::buildFunctionButtons() {
  auto& rm = *KLResourceManager::sharedManager();

  promotionBtn_ = functionButton();
  promotionBtn_->setImage(rm.promotionIcon(), ControlStateNormal);
  promotionBtn_->setImage(rm.promotionDownIcon(), ControlStateHighlighted);
  promotionBtn_->addTarget(
      this, platform::ControlEventTouchUpInside,
      [this](platform::Control&, const platform::Event*) { promotionBtnClicked(); });
  addSubview(promotionBtn_);

  btnEmoji_ = functionButton();
  // The emoji images depend on full access and the stored date, so applyEmojiImages chooses them
  // instead of fixed images.
  applyEmojiImages(emojiNormalLook());
  btnEmoji_->addTarget(this, platform::ControlEventTouchUpInside,
                       [this](platform::Control&, const platform::Event*) { btnEmojiClicked(); });
  addSubview(btnEmoji_);

  settingBtn_ = functionButton();
  settingBtn_->setImage(rm.settingImage(), ControlStateNormal);
  settingBtn_->setImage(rm.settingImagePressed(), ControlStateHighlighted);
  // The selected state reuses the pressed image, so the settings button looks pressed whenever it
  // is marked selected.
  settingBtn_->setImage(rm.settingImagePressed(), platform::ControlStateSelected);
  settingBtn_->addTarget(this, platform::ControlEventTouchUpInside,
                         [this](platform::Control&, const platform::Event*) { setBtnClicked(); });
  // Every state change of the long press is passed on, and the delegate decides by the
  // recogniser's state.
  settingBtn_->addGestureRecognizer(std::make_shared<platform::LongPressGestureRecognizer>(
      this, [this](platform::GestureRecognizer& r) { settingButtonLongPress(r); }));
  addSubview(settingBtn_);

  keyboardBtn_ = functionButton();
  keyboardBtn_->setImage(rm.dismissKeyboardImage(), ControlStateNormal);
  keyboardBtn_->setImage(rm.dismissKeyboardImagePressed(), ControlStateHighlighted);
  keyboardBtn_->addTarget(this, platform::ControlEventTouchUpInside,
                          [this](platform::Control&, const platform::Event*) { keyBtnClicked(); });
  addSubview(keyboardBtn_);

  // A one-pixel-wide, 25-point-high hairline between the settings and hide-keyboard buttons.
  // resetFunctionButtonFrame gives it its position.
  settingLayer_ = std::make_shared<platform::Layer>();
  settingLayer_->frame = {0, 0, KLCandidateMetrics::onePixel(), 25};
  settingLayer_->backgroundColor = KLPalette::kHairline;
  layer().addSublayer(settingLayer_);
}

void KLCandidateCollectionView::applyEmojiImages(bool normalLook) {
  // Returns early when called before buildFunctionButtons has made the emoji button.
  if (!btnEmoji_) return;
  using platform::Image;
  btnEmoji_->setImage(Image::named(normalLook ? "emoji_button_up" : "emoji_nonet_up"),
                      ControlStateNormal);
  btnEmoji_->setImage(Image::named(normalLook ? "emoji_button_down" : "emoji_nonet_down"),
                      ControlStateHighlighted);
}

void KLCandidateCollectionView::setFunctionButtonHidden(bool hidden) {
  // Null buttons are skipped, so this is harmless before the buttons exist. The hairline hides and
  // shows together with the buttons.
  for (auto* button : {promotionBtn_.get(), btnEmoji_.get(), settingBtn_.get(), keyboardBtn_.get()})
    if (button) button->setHidden(hidden);
  if (settingLayer_) settingLayer_->hidden = hidden;
}

void KLCandidateCollectionView::resetFunctionButtonFrame() {
  if (!keyboardBtn_) return;
  // On 736-point-high screens the margin and the gaps are wider.
  const bool plus = KLDeviceUtil::screenHeight(736);
  const double margin = plus ? 7 : 3;
  const double gap = plus ? 12 : 8;
  // The keys are a row high, which a turn changes, as when they were made.
  const double height = KLCandidateMetrics::rowHeight();
  auto placeX = [height](Button& button, double x) {
    platform::Rect f = button.frame();
    f.origin = {x, 0};
    f.size.height = height;
    button.setFrame(f);
  };
  // The buttons are laid out from the right edge. Example on a 320-wide view that is not 736 high:
  // hide button at 277 (320 - 40 - 3), hairline at 274, settings at 226 (274 - 40 - 8), emoji at
  // 178, promotion at 130.
  placeX(*keyboardBtn_, bounds().width() - keyboardBtn_->frame().width() - margin);
  settingLayer_->frame.origin = {keyboardBtn_->frame().origin.x - margin,
                                 frame().height() / 2 - 12.5};
  placeX(*settingBtn_, settingLayer_->frame.origin.x - settingBtn_->frame().width() - gap);
  placeX(*btnEmoji_, settingBtn_->frame().origin.x - btnEmoji_->frame().width() - gap);
  placeX(*promotionBtn_, btnEmoji_->frame().origin.x - promotionBtn_->frame().width() - gap);
}

void KLCandidateCollectionView::promotionBtnClicked() {
  if (auto* d = candidateDelegate_.get()) d->promotionView();
}

void KLCandidateCollectionView::btnEmojiClicked() {
  if (!KLResourceManager::isOpenAccessGranted()) {
    auto store = platform::SettingsStore::standard();
    // Stores the time of this tap so emojiNormalLook gives the normal look for the next 8 days.
    // synchronize writes it to the store.
    store->setDate(platform::Clock::now(), kAccessButtonAlertDate);
    store->synchronize();
  }
  // The normal look shows at once after a tap, whether or not full access is granted.
  applyEmojiImages(true);
  if (auto* d = candidateDelegate_.get()) d->showEmojiView();
}

void KLCandidateCollectionView::setBtnClicked() {
  // The delegate takes a button reference, so nothing is sent while settingBtn_ is null.
  if (auto* d = candidateDelegate_.get(); d && settingBtn_) d->settingBtnClicked(*settingBtn_);
}

void KLCandidateCollectionView::settingButtonLongPress(platform::GestureRecognizer& recognizer) {
  if (auto* d = candidateDelegate_.get()) d->settingButtonLongPress(recognizer);
}

void KLCandidateCollectionView::keyBtnClicked() {
  // The hide button acts only on an empty list; while candidates are shown a tap does nothing.
  if (candidateCount() != 0) return;
  if (auto* d = candidateDelegate_.get()) d->dismissKeyboard();
}

}  // namespace pavona
