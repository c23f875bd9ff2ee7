/*
 * Builds and lays out the numeric panel. The constructor creates every key once, with its tag,
 * title, images and tap handler; reloadFrame later finds the keys by tag and places them for the
 * current frame. Each tap goes straight to the delegate through the tracked reference, and every
 * handler does nothing when the delegate is gone. Pad backgrounds follow a key's place in the
 * grid, and on a tablet the end keys of the symbol row take the candidate column's background.
 */
#include "keyboard/host/KLNumericInputView.h"

#include <cctype>
#include <cstdlib>

#include "keyboard/data/KLResourceManager.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLPalette.h"
#include "keyboard/ui/KLSettings.h"
#include "keyboard/ui/KLSizeUtil.h"
#include "keyboard/ui/UIImage+Additions.h"
#include "platform/Screen.h"

namespace pavona {
namespace {

using platform::Button;
using platform::Color;
using platform::ControlStateHighlighted;
using platform::ControlStateNormal;
using platform::Font;
using platform::Rect;
using platform::Screen;

// Tags tie creation to layout: symbol index 6 gives the dismiss key 1007, and pad indices 10 and
// 11 give back 1061 and "." 1062.
constexpr int kSymbolTag = 1001;
constexpr int kDismissTag = 1007;
constexpr int kNumberTag = 1051;
constexpr int kBackTag = 1061;
constexpr int kPointTag = 1062;
constexpr int kDeleteTag = 1063;
constexpr int kSendTag = 1064;
// The width of the right-hand column holding the delete and send keys.
constexpr double kColumnWidth = 53;
const char* const kBack = "返回";
const char* const kSymbols[6] = {"/", "+", "-", "*", "%", "="};

// The integer a title starts with, as a number key reads it ("7" is 7, "返回" is 0).
long leadingInteger(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  // strtol gives 0 when no digits follow, so "0", "." and "返回" all read as 0.
  return std::strtol(text.c_str() + i, nullptr, 10);
}

}  // namespace

KLNumericInputView::KLNumericInputView(Rect frame) : platform::View(frame) {
  initTopRow();
  initNumberButtons();
  initDelAndOkButton();
}

double KLNumericInputView::symbolRowHeight() const {
  // The first check that matches decides the height; anything unmatched gets 40.
  if (KLDeviceUtil::tabletIdiom()) return 50;
  if (KLSizeUtil::isIphoneAppOnIpad()) return 40;
  if (KLDeviceUtil::screenHeight(736)) return 47;
  if (KLDeviceUtil::screenHeight(667)) return 45;
  return 40;
}

void KLNumericInputView::initTopRow() {
  setBackgroundColor(KLPalette::kPanelBackground);
  setOpaque(true);
  separatorArray_.reserve(7);
  // Only the six symbol keys get a hairline; the dismiss key has none.
  for (int i = 0; i < 6; ++i) {
    auto key = getSymbolButton(i, kSymbols[i]);
    key->addTarget(this, platform::ControlEventTouchUpInside,
                   [this](platform::Control& c, const platform::Event*) {
                     symbolTapped(static_cast<Button&>(c));
                   });
    auto line = std::make_shared<platform::Layer>();
    line->backgroundColor = KLPalette::kHairline;
    // The hairline sits in the key's own layer, so the frame given to it in reloadFrame is
    // relative to the key and places it at the key's right edge.
    key->layer().addSublayer(line);
    separatorArray_.push_back(line);
    addSubview(key);
  }
  auto rm = KLResourceManager::sharedManager();
  // The dismiss key takes position 6 with an empty title and shows images instead.
  auto dismiss = getSymbolButton(6, "");
  dismiss->setImage(rm->dismissKeyboardImage(), ControlStateNormal);
  dismiss->setImage(rm->dismissKeyboardImagePressed(), ControlStateHighlighted);
  dismiss->addTarget(
      this, platform::ControlEventTouchUpInside,
      [this](platform::Control&, const platform::Event*) { numericInputDismissKeyboard(); });
  addSubview(dismiss);
}

std::shared_ptr<Button> KLNumericInputView::getSymbolButton(int index, const std::string& title) {
  // This frame depends on the width at creation, which is 0 with the default frame; reloadFrame
  // later replaces it.
  const double w = frame().width() / 7;
  auto key = Button::create(platform::ButtonType::Custom, {index * w, 0, w, symbolRowHeight()});
  key->setTag(kSymbolTag + index);
  auto rm = KLResourceManager::sharedManager();
  key->setBackgroundImage(rm->candidateSingleLineBack(), ControlStateNormal);
  key->setBackgroundImage(rm->candidateBackImageHighlight(), ControlStateHighlighted);
  key->setTitle(title, ControlStateNormal);
  key->setTitleColor(Color::black(), ControlStateNormal);
  key->setTitleColor(Color::whiteColor(), ControlStateHighlighted);
  return key;
}

void KLNumericInputView::initNumberButtons() {
  for (int d = 0; d <= 9; ++d) {
    auto key = getNumberButton(d, std::to_string(d));
    addSubview(key);
  }
  addSubview(getNumberButton(10, kBack));
  addSubview(getNumberButton(11, "."));
}

std::shared_ptr<Button> KLNumericInputView::getNumberButton(int index, const std::string& title) {
  // Pad keys start with no frame; reloadFrame alone places them.
  auto key = Button::create(platform::ButtonType::Custom);
  key->setTag(kNumberTag + index);
  key->setTitle(title, ControlStateNormal);
  key->setTitleColor(Color::black(), ControlStateNormal);
  // Only digits turn white when pressed; back and "." keep black text.
  if (index <= 9) key->setTitleColor(Color::whiteColor(), ControlStateHighlighted);
  key->titleLabel().setFont(index == 10 ? Font::systemFont(15)
                                        : Font::named("HelveticaNeue-Light", 22));
  key->setBackgroundImage(backgroundImageWithNumber(title, false), ControlStateNormal);
  key->setBackgroundImage(backgroundImageWithNumber(title, true), ControlStateHighlighted);
  key->addTarget(this, platform::ControlEventTouchUpInside,
                 [this](platform::Control& c, const platform::Event*) {
                   numberTapped(static_cast<Button&>(c));
                 });
  return key;
}

platform::ImagePtr KLNumericInputView::backgroundImageWithNumber(const std::string& title,
                                                                 bool pressed) {
  const char* name = nullptr;
  const long n = leadingInteger(title);
  // Digits 1 and 3 take the top corner images, the middle column (2, 5, 8) the centre image, 4 and
  // 7 the left image and 6 and 9 the right image. Every digit except 1 and 3 shares one pressed
  // image.
  if (n >= 1 && n <= 9) {
    switch (n) {
      case 1:
        name = pressed ? "number_left_top_press" : "number_left_top";
        break;
      case 3:
        name = pressed ? "number_right_top_press" : "number_right_top";
        break;
      case 2:
      case 5:
      case 8:
        name = pressed ? "number_center_pressed" : "number_center";
        break;
      case 4:
      case 7:
        name = pressed ? "number_center_pressed" : "number_left";
        break;
      default:  // 6, 9
        name = pressed ? "number_center_pressed" : "number_right";
        break;
    }
  } else if (title == kBack) {
    name = pressed ? "number_bottom_left_press" : "number_left_bottom";
  } else if (title == ".") {
    name = pressed ? "number_bottom_right_press" : "number_right_bottom";
  } else if (title == "0") {
    name = pressed ? "number_bottom_center_pressed" : "number_bottom_center";
  }
  return name ? UIImageAdditions::resizableImage(name) : nullptr;
}

void KLNumericInputView::initDelAndOkButton() {
  deleteButton_ = std::make_shared<KLDeleteBtn>();
  deleteButton_->setTag(kDeleteTag);
  // The delete key reports to this panel through delAction, delAllAction and threeTapAction.
  deleteButton_->setDelegate(this);
  addSubview(deleteButton_);

  auto send = Button::create(platform::ButtonType::Custom);
  send->setTag(kSendTag);
  send->setTitle("发送", ControlStateNormal);
  send->titleLabel().setFont(Font::systemFont(15));
  send->setTitleColor(Color::whiteColor(), ControlStateNormal);
  send->setTitleColor(Color::black(), ControlStateHighlighted);
  auto rm = KLResourceManager::sharedManager();
  send->setBackgroundImage(rm->sendImageBack(), ControlStateNormal);
  send->setBackgroundImage(rm->buttonWhiteBackground(), ControlStateHighlighted);
  send->addTarget(this, platform::ControlEventTouchUpInside,
                  [this](platform::Control&, const platform::Event*) { sendTapped(); });
  sendButton_ = send.get();
  addSubview(send);
}

void KLNumericInputView::setFrame(const Rect& frame) {
  platform::View::setFrame(frame);
  reloadFrame();
}

void KLNumericInputView::setHidden(bool hidden) {
  platform::View::setHidden(hidden);
  // setFrame lays the keys out again, so showing or hiding the panel also refits it.
  if (superview() != nullptr) setFrame(superview()->bounds());
}

void KLNumericInputView::reloadFrame() {
  const double W = frame().width(), H = frame().height();
  const double T = symbolRowHeight();
  const double onePixel = 1 / Screen::main().scale();
  for (int i = 0; i < 7; ++i) {
    // A tag with no view is skipped, so layout never fails on a missing key.
    if (View* key = viewWithTag(kSymbolTag + i)) key->setFrame({i * W / 7, 0, W / 7, T});
  }
  for (size_t i = 0; i < separatorArray_.size(); ++i) {
    separatorArray_[i]->frame = {W / 7 - onePixel, 0, onePixel, T};
  }

  // Pad keys share the width left after the right column and the margins: with W 320, KW is (320 −
  // 53 − 8) / 3 ≈ 86.3.
  const double KW = (W - kColumnWidth - 6 - 2) / 3;
  const double KH = (H - T - 4 - 3) / 4;
  // The delete and send keys each take half the height below the symbol row, less the margins. The
  // 12 subtracted here leaves a gap of exactly 5 between them: the send key's top minus the delete
  // key's bottom is H − T − 7 − 2·DH, which is 5.
  const double DH = (H - T - 12) / 2;
  for (int n = 1; n <= 9; ++n) {
    // Digit n sits in column (n − 1) % 3 and row (n − 1) / 3; 5 gives column 1, row 1.
    const int c = (n - 1) % 3, r = (n - 1) / 3;
    if (View* key = viewWithTag(kNumberTag + n)) {
      key->setFrame({2 + KW * c, T + 4 + KH * r, KW, KH});
    }
  }
  // The bottom row holds back, 0 and "." from left to right.
  const double bottomY = T + 4 + 3 * KH;
  if (View* key = viewWithTag(kBackTag)) key->setFrame({2, bottomY, KW, KH});
  if (View* key = viewWithTag(kNumberTag)) key->setFrame({2 + KW, bottomY, KW, KH});
  if (View* key = viewWithTag(kPointTag)) key->setFrame({2 + 2 * KW, bottomY, KW, KH});
  if (deleteButton_) deleteButton_->setFrame({W - kColumnWidth - 2, T + 4, kColumnWidth, DH});
  if (sendButton_) sendButton_->setFrame({W - kColumnWidth - 2, H - DH - 3, kColumnWidth, DH});

  // The corner images are applied again after every layout, so a change of candidate side shows up
  // at the next refit.
  if (KLDeviceUtil::tabletIdiom()) applyTabletCorner();
}

void KLNumericInputView::applyTabletCorner() {
  // The corner next to the tablet's candidate column takes that column's background; the
  // key on the other side gets its ordinary background back when the column changes side.
  auto rm = KLResourceManager::sharedManager();
  auto* first = dynamic_cast<Button*>(viewWithTag(kSymbolTag));
  auto* dismiss = dynamic_cast<Button*>(viewWithTag(kDismissTag));
  if (KLSettings::candidatesOnRight()) {
    if (dismiss)
      dismiss->setBackgroundImage(rm->candidateiPadSelectBackImage(), ControlStateNormal);
    if (first) first->setBackgroundImage(rm->candidateSingleLineBack(), ControlStateNormal);
  } else {
    if (first) {
      first->setBackgroundImage(rm->candidateiPadSelectRightBackImage(), ControlStateNormal);
    }
    if (dismiss) dismiss->setBackgroundImage(rm->candidateSingleLineBack(), ControlStateNormal);
  }
}

void KLNumericInputView::setOkButtonTitle(const std::string& title) {
  if (sendButton_) sendButton_->setTitle(title, ControlStateNormal);
}

void KLNumericInputView::symbolTapped(Button& button) {
  // The symbol's title is the text sent; a key with no title sends "".
  if (auto* d = delegate_.get())
    d->numericInputInputString(button.title(ControlStateNormal).value_or(""));
}

void KLNumericInputView::numberTapped(Button& button) {
  const std::string title = button.title(ControlStateNormal).value_or("");
  auto* d = delegate_.get();
  if (d == nullptr) return;
  // Only the back title goes to numericInputGoBack; digits and "." are sent as text.
  if (title == kBack) {
    d->numericInputGoBack();
  } else {
    d->numericInputInputString(title);
  }
}

void KLNumericInputView::sendTapped() {
  if (auto* d = delegate_.get()) d->numericInputSend();
}

void KLNumericInputView::backspaceTapped() {
  if (auto* d = delegate_.get()) d->numericInputBackspace();
}

void KLNumericInputView::numericInputDismissKeyboard() {
  if (auto* d = delegate_.get()) d->numericInputDismissKeyboard();
}

void KLNumericInputView::delAction() {
  // A delete from the delete key, including each repeat, reaches the delegate the same way
  // backspaceTapped does.
  if (auto* d = delegate_.get()) d->numericInputBackspace();
}

// A delete-all from the delete key is not passed on.
void KLNumericInputView::delAllAction() {}

void KLNumericInputView::threeTapAction() {
  if (auto* d = delegate_.get()) d->threeTapAction();
}

}  // namespace pavona
