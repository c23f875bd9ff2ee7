/*
 * Builds the tool row's parts, wires both keys to one handler and lays the parts out again
 * whenever the frame changes. The constructor creates the logo, the separator layer and two custom
 * keys, and routes each key's touch-up-inside to buttonAction. It then calls setFrame so that
 * layout runs once every part exists. buttonAction tells the keys apart by identity and forwards
 * to the delegate.
 */
#include "keyboard/candidates/KLQwertyPanel.h"

#include "keyboard/candidates/KLCandidateMetrics.h"

namespace pavona {

using namespace pavona::platform;

KLQwertyPanel::KLQwertyPanel(Rect frame)
    : View(frame),
      logo_(std::make_shared<ImageView>(Image::named("Candidate_logo"))),
      settingButton_(Button::create(ButtonType::Custom)),
      dismissButton_(Button::create(ButtonType::Custom)),
      seperator_(std::make_shared<Layer>()) {
  addSubview(logo_);
  layer().addSublayer(seperator_);
  for (const auto& button : {settingButton_, dismissButton_}) {
    button->addTarget(this, ControlEventTouchUpInside, [this](Control& sender, const Event*) {
      buttonAction(static_cast<Button&>(sender));
    });
    addSubview(button);
  }
  setFrame(frame);
}

void KLQwertyPanel::setFrame(const Rect& frame) {
  View::setFrame(frame);
  if (!logo_) return;  // the base constructor's frame, before the parts exist
  const double W = frame.width(), H = frame.height();
  const Size image = logo_->image() ? logo_->image()->size() : Size{};
  logo_->setFrame({15, H / 2 - image.height / 2, image.width, image.height});
  seperator_->frame = {logo_->frame().maxX() + 12, 6, KLCandidateMetrics::onePixel(), H - 12};
  // Both keys are 40 wide and stop one point short of the bottom; with W = 320, settings spans 196
  // to 236 and dismiss spans 280 to 320.
  settingButton_->setFrame({W - 124, 0, 40, H - 1});
  dismissButton_->setFrame({W - 40, 0, 40, H - 1});
}

void KLQwertyPanel::buttonAction(Button& sender) {
  auto* delegate = delegate_.get();
  if (delegate == nullptr) return;
  if (&sender == settingButton_.get()) {
    delegate->settingBtnClicked(sender);
  } else if (&sender == dismissButton_.get()) {
    delegate->dismissKeyboard();
  }
}

}  // namespace pavona
