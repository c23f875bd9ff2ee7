/*
 * Builds the quick settings overlay and keeps its layout and choice in step. The constructor makes
 * every button, places them through the shared place helpers and shows the stored panel choice;
 * setFrame reruns the same helpers for a new size. A tap on a choice updates indexSelect_ and the
 * button images, stores the choice in KLSettings and only then tells the delegate. On the tablet
 * the constructor also adds the side button and a separator layer, and gives the choice buttons
 * fixed positions that a later setFrame replaces with the phone ones.
 */
#include "keyboard/host/KLSettingView.h"

#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLPalette.h"
#include "keyboard/ui/KLSettings.h"
#include "platform/Image.h"
#include "platform/Screen.h"
#include "platform/SettingsStore.h"

namespace pavona {
namespace {

using platform::Button;
using platform::Color;
using platform::Image;
using platform::ImagePtr;
using platform::Rect;
using platform::SettingsStore;
using platform::Size;

// A button takes its size from its background image; a missing image leaves it empty.
Size imageSize(const Button& button) {
  const ImagePtr image = button.backgroundImage();
  return image ? image->size() : Size{};
}

// The frame stays empty here; the place helpers size the button from its image through imageSize.
std::shared_ptr<Button> imageButton(const char* image) {
  auto button = Button::create(platform::ButtonType::Custom);
  button->setBackgroundImage(Image::named(image));
  return button;
}

}  // namespace

KLSettingView::KLSettingView(Rect frame) : View(frame) {
  const double W = frame.width(), H = frame.height();
  setBackgroundColor(KLPalette::kSettingsBackground);

  lineImageView_ = std::make_shared<platform::ImageView>();
  // The insets (top, left, bottom, right) leave only the bottom row's middle two points to
  // stretch. A 20 x 10 image gets {9, 9, 0, 9}, so the rest keeps its shape at any frame.
  if (ImagePtr line = Image::named("setting_lineback")) {
    const Size s = line->size();
    lineImageView_->setImage(
        line->resizableWithCapInsets({s.height - 1, s.width / 2 - 1, 0, s.width / 2 - 1}));
  }
  addSubview(lineImageView_);

  nineKeyBtn_ = imageButton("ninekey_select");
  nineKeyBtn_->addTarget(this, platform::ControlEventTouchUpInside,
                         [this](platform::Control&, const platform::Event*) { nineKeyClicked(); });
  addSubview(nineKeyBtn_);
  qwertyKeyBtn_ = imageButton("26key_unselect");
  qwertyKeyBtn_->addTarget(this, platform::ControlEventTouchUpInside,
                           [this](platform::Control&, const platform::Event*) { qwertyClicked(); });
  addSubview(qwertyKeyBtn_);

  lineLable_ = std::make_shared<View>();
  lineLable_->setBackgroundColor(KLPalette::kRule);
  addSubview(lineLable_);

  moreBtn_ = Button::create(platform::ButtonType::Custom);
  moreBtn_->setImage(Image::named("more_arraw"));
  moreBtn_->setTitle(std::string("更多"));
  moreBtn_->titleLabel().setFont(platform::Font::systemFont(15));
  moreBtn_->setTitleColor(KLPalette::kMutedTitle);
  // The arrow stands right of the title: the two swap places within the button's content,
  // a few points apart so that the arrow does not read as part of the word.
  constexpr double kArrowGap = 4;
  // Example: a 30-point title and an 8-point arrow give titleWidth 32 and arrowWidth 10. The arrow
  // shifts 32 to the right and the title 10 to the left, leaving the 4-point gap between them.
  const double titleWidth = moreBtn_->titleLabel().sizeThatFits({}).width + kArrowGap / 2;
  const double arrowWidth =
      (moreBtn_->image() ? moreBtn_->image()->size().width : 0) + kArrowGap / 2;
  moreBtn_->setImageEdgeInsets({0, titleWidth, 0, -titleWidth});
  moreBtn_->setTitleEdgeInsets({0, -arrowWidth, 0, arrowWidth});
  moreBtn_->addTarget(this, platform::ControlEventTouchUpInside,
                      [this](platform::Control&, const platform::Event*) { moreBtnClicked(); });
  addSubview(moreBtn_);

  // placeRule must run before placeMoreButton, which reads the rule's frame.
  placeLineImage(W, H);
  placeChoiceButtons(W, H);
  placeRule(W, H);
  placeMoreButton(W);

  // The tablet overwrites the centred choice places just set with fixed positions from the left
  // edge. Everything after the 26-key button is measured from its right edge.
  if (KLDeviceUtil::tabletIdiom()) {
    const bool right = KLSettings::candidatesOnRight();
    leftRightBtn_ = imageButton(right ? "setting_ipad_left" : "setting_ipad_right");
    leftRightBtn_->addTarget(
        this, platform::ControlEventTouchUpInside,
        [this](platform::Control&, const platform::Event*) { changeDirection(); });
    addSubview(leftRightBtn_);
    separator_ = std::make_shared<platform::Layer>();
    separator_->backgroundColor = KLPalette::kRule;
    layer().addSublayer(separator_);

    const bool mini = KLDeviceUtil::isiPadMini();
    const double left = mini ? 43 : 23, top = mini ? 65 : 53;
    const Size nine = imageSize(*nineKeyBtn_), qwerty = imageSize(*qwertyKeyBtn_);
    nineKeyBtn_->setFrame({left, top, nine.width, nine.height});
    qwertyKeyBtn_->setFrame({nineKeyBtn_->frame().maxX() + 30, top, qwerty.width, qwerty.height});
    const double afterQwerty = qwertyKeyBtn_->frame().maxX();
    // One physical pixel wide whatever the screen scale, 23 points past the 26-key button. The
    // side button sits 15 points further on.
    separator_->frame = {afterQwerty + 23, 48, platform::Screen::main().onePixel(), 80};
    const Size side = imageSize(*leftRightBtn_);
    leftRightBtn_->setFrame({afterQwerty + 38, top, side.width, side.height});
  }

  // Only the two 26-key values select the 26-key image; every other stored value shows nine-key.
  indexSelect_ = KLSettings::keyboardSwitch();
  showChoice(indexSelect_ == KLKeyboardSwitch::kQwertyChinese ||
             indexSelect_ == KLKeyboardSwitch::kEnglishFromQwerty);
}

void KLSettingView::setFrame(const Rect& frame) {
  View::setFrame(frame);
  if (!nineKeyBtn_) return;  // still being built
  placeLineImage(frame.width(), frame.height());
  placeChoiceButtons(frame.width(), frame.height());
  placeRule(frame.width(), frame.height());
  placeMoreButton(frame.width());
  if (View* parent = superview()) parent->bringSubviewToFront(this);
}

void KLSettingView::placeLineImage(double width, double height) {
  lineImageView_->setFrame({0, -8, width, height + 8});
}

void KLSettingView::placeChoiceButtons(double width, double height) {
  const Size nine = imageSize(*nineKeyBtn_), qwerty = imageSize(*qwertyKeyBtn_);
  // Three equal gaps: left of, between and right of the two choices.
  const double gap = (width - 2 * nine.width) / 3;
  nineKeyBtn_->setFrame({gap, (height - nine.height) / 2 - 20, nine.width, nine.height});
  qwertyKeyBtn_->setFrame(
      {2 * gap + nine.width, (height - qwerty.height) / 2 - 20, qwerty.width, qwerty.height});
}

void KLSettingView::placeRule(double width, double height) {
  // A one-point rule inset 20 points from each side and 50 points above the bottom.
  lineLable_->setFrame({20, height - 50, width - 40, 1});
}

void KLSettingView::placeMoreButton(double width) {
  // A 90 x 40 button flush with the right edge, 5 points below the rule.
  moreBtn_->setFrame({width - 90, lineLable_->frame().y() + 5, 90, 40});
}

void KLSettingView::showChoice(bool qwerty) {
  // Both images always change together, so exactly one choice looks selected.
  qwertyKeyBtn_->setBackgroundImage(Image::named(qwerty ? "26key_select" : "26key_unselect"));
  nineKeyBtn_->setBackgroundImage(Image::named(qwerty ? "ninekey_unselect" : "ninekey_select"));
}

void KLSettingView::qwertyClicked() {
  // Images change only on an actual change, but the store write and the delegate call below happen
  // on every tap.
  if (indexSelect_ != KLKeyboardSwitch::kQwertyChinese) {
    showChoice(true);
    indexSelect_ = KLKeyboardSwitch::kQwertyChinese;
  }
  // Stored even when already chosen: a 26-key English user comes back to 26-key Chinese.
  KLSettings::setKeyboardSwitch(KLKeyboardSwitch::kQwertyChinese, true);
  if (auto* d = delegate()) d->settingSwichKeyBoard(KLKeyboardSwitch::kQwertyChinese);
}

void KLSettingView::nineKeyClicked() {
  if (indexSelect_ != KLKeyboardSwitch::kNineKey) {
    showChoice(false);
    indexSelect_ = KLKeyboardSwitch::kNineKey;
  }
  // Stored and reported on every tap, as in qwertyClicked.
  KLSettings::setKeyboardSwitch(KLKeyboardSwitch::kNineKey, true);
  if (auto* d = delegate()) d->settingSwichKeyBoard(KLKeyboardSwitch::kNineKey);
}

void KLSettingView::changeDirection() {
  // The image is picked from the side before the flip. Any nonzero side counts as one and becomes
  // zero.
  const int side = KLSettings::leftOrRight();
  if (leftRightBtn_) {
    leftRightBtn_->setBackgroundImage(
        Image::named(side != 0 ? "setting_ipad_right" : "setting_ipad_left"));
  }
  KLSettings::setLeftOrRight(side != 0 ? 0 : 1);
  // Written through at once, like every other setting, so the column's side survives the
  // keyboard being taken away.
  SettingsStore::standard()->synchronize();
  // The delegate hears of the change only after the new side is stored and synchronized.
  if (auto* d = delegate()) d->switchDirection(*this);
}

void KLSettingView::moreBtnClicked() {
  if (auto* d = delegate()) d->moreSetting();
}

}  // namespace pavona
