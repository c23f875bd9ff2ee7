// Building the QWERTY panel: every key with its tag, look, touch area and targets, the
// candidate bar and pinyin label, and the bubble over a touched letter.
#include "keyboard/host/KL26KeyBoardView.h"

#include "keyboard/candidates/KLCandidateView.h"
#include "keyboard/candidates/KLFirstWordLabel.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/host/KLDeleteBtn.h"
#include "keyboard/host/KLLongPressViewForQWERT.h"
#include "keyboard/host/KLMailView.h"
#include "keyboard/host/KLTimeView.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLPalette.h"
#include "keyboard/ui/KLSettings.h"
#include "keyboard/ui/KLSizeUtil.h"
#include "keyboard/ui/UIButton+EnlargeTouchArea.h"
#include "platform/Image.h"
#include "platform/Screen.h"
#include "platform/SettingsStore.h"

namespace pavona {
namespace {

using platform::Button;
using platform::Color;
using platform::Font;
using platform::Rect;

constexpr const char* kLetterFont = "HelveticaNeue-Light";

void enlarge(Button& b, float top, float right, float bottom, float left) {
  UIButtonEnlargeTouchArea::setEnlargeEdge(b, top, right, bottom, left);
}

}  // namespace

KL26KeyBoardView::KL26KeyBoardView(Rect frame) : KLKeyboardBaseView(frame) {
  ceStatus_ = KLSettings::qwertyChinese() ? 1 : 0;
  inputArray() = {"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "A", "S", "D",
                  "F", "G", "H", "J", "K", "L", "Z", "X", "C", "V", "B", "N", "M"};
  numberArray() = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
  initSymbolArray();
  setBackgroundColor(KLPalette::kPanelBackground);
  setIPadMode(KLDeviceUtil::tabletIdiom());

  auto resources = KLResourceManager::sharedManager();
  const auto white = resources->buttonWhiteBackground();
  const auto grey = resources->buttonGrayBackground();
  candidateHeight_ = candidateAreaHeight(ceStatus_, iPadMode());
  const double width = frame.width();
  const KeyGeometry g = keyGeometry(layoutWidth(), width, ceStatus_, isLandScape(), false);

  keyView_ = std::make_shared<platform::View>(
      Rect{0, candidateHeight_, width, frame.height() - candidateHeight_});
  keyView_->setBackgroundColor(Color::clear());

  auto letterKey = [&](int index) {
    auto b = Button::create();
    b->setTag(kFirstKeyTag + index);
    b->setTitle(index < kLetterCount ? inputArray()[index] : std::string("@"));
    b->setTitleColor(KLPalette::kInk);
    b->setBackgroundImage(white);
    b->setBackgroundImage(grey, platform::ControlStateHighlighted);
    b->titleLabel().setFont(Font::named(kLetterFont, 21));
    if (index < kLetterCount) {
      b->addTarget(this, platform::ControlEventTouchUpInside,
                   [this](platform::Control& c, const platform::Event*) {
                     buttonClicked(static_cast<Button&>(c));
                   });
      b->addTarget(this, platform::ControlEventTouchDown,
                   [this](platform::Control& c, const platform::Event*) {
                     buttenClickedDown(static_cast<Button&>(c));
                   });
      // A touch the system cancels takes the bubble down as a release outside does.
      b->addTarget(this, platform::ControlEventTouchUpOutside | platform::ControlEventTouchCancel,
                   [this](platform::Control& c, const platform::Event*) {
                     buttonClickedOutSide(static_cast<Button&>(c));
                   });
    }
    const float left = index == 10 ? 18 : 2;
    const float right = index == 18 ? 18 : 2;
    enlarge(*b, 7, right, 6, left);
    addLongPress(*b);
    keyView_->addSubview(b);
    return b;
  };
  for (int i = 0; i < 19; ++i) letterKey(i);

  shiftEngBtn_ = Button::create();
  shiftEngBtn_->setImage(platform::Image::named("shift_normal"));
  shiftEngBtn_->setImage(platform::Image::named("shift_highlighted"),
                         platform::ControlStateSelected);
  shiftEngBtn_->setTitleColor(KLPalette::kInk);
  shiftEngBtn_->setBackgroundImage(grey);
  shiftEngBtn_->setBackgroundImage(white, platform::ControlStateHighlighted);
  shiftEngBtn_->setBackgroundImage(white, platform::ControlStateSelected);
  shiftEngBtn_->addTarget(this, platform::ControlEventTouchUpInside,
                          [this](platform::Control& c, const platform::Event* e) {
                            shiftEngBtnClicked(static_cast<Button&>(c), e);
                          });
  shiftEngBtn_->addTarget(this, platform::ControlEventTouchDownRepeat,
                          [this](platform::Control& c, const platform::Event* e) {
                            multipleTap(static_cast<Button&>(c), e);
                          });
  enlarge(*shiftEngBtn_, 7, 2, 6, 2);
  longPress_ = std::make_shared<platform::LongPressGestureRecognizer>(
      this, [this](platform::GestureRecognizer& r) { shiftEngPanGestureRecognize(r); });
  longPress_->setMinimumPressDuration(0.1);
  shiftEngBtn_->addGestureRecognizer(longPress_);
  keyView_->addSubview(shiftEngBtn_);

  commaBtn_ = Button::create();
  commaBtn_->setTitle(std::string(","));
  commaBtn_->setTitleColor(Color::black());
  commaBtn_->setBackgroundImage(white);
  commaBtn_->setBackgroundImage(grey, platform::ControlStateHighlighted);
  commaBtn_->addTarget(this, platform::ControlEventTouchUpInside,
                       [this](platform::Control& c, const platform::Event* e) {
                         shiftEngBtnClicked(static_cast<Button&>(c), e);
                       });
  enlarge(*commaBtn_, 7, 10, 6, 2);
  commaBtn_->setHidden(ceStatus_ != 1);
  keyView_->addSubview(commaBtn_);

  for (int i = 19; i < kLetterCount; ++i) letterKey(i);
  atBtn_ = letterKey(kLetterCount);
  atBtn_->addTarget(this, platform::ControlEventTouchUpInside,
                    [this](platform::Control&, const platform::Event*) { atBtnClicked(); });

  backspaceBtn_ = std::make_shared<KLDeleteBtn>();
  backspaceBtn_->setDelegate(this);
  keyView_->addSubview(backspaceBtn_);

  auto functionKey = [&](std::optional<std::string> title, std::function<void()> action) {
    auto b = Button::create();
    if (title) b->setTitle(std::move(title));
    b->addTarget(
        this, platform::ControlEventTouchUpInside,
        [action = std::move(action)](platform::Control&, const platform::Event*) { action(); });
    enlarge(*b, 7, 2, 6, 2);
    keyView_->addSubview(b);
    return b;
  };
  auto listKey = [&](const char* title, std::function<void()> action) {
    auto b = functionKey(std::string(title), std::move(action));
    b->setTitleColor(Color::black());
    b->setTitleColor(KLPalette::kBrand, platform::ControlStateHighlighted);
    b->setTitleColor(KLPalette::kBrand, platform::ControlStateSelected);
    b->setBackgroundImage(grey);
    b->setBackgroundImage(white, platform::ControlStateHighlighted);
    b->setBackgroundImage(white, platform::ControlStateSelected);
    b->titleLabel().setFont(Font::named(kLetterFont, 14));
    return b;
  };
  symbolBtn_ = listKey("符", [this] { symbolBtnClicked(); });
  numberBtn_ = listKey("123", [this] { numberBtnClicked(); });

  switchBtn_ = functionKey(std::nullopt, [this] { switchBtnClicked(); });
  switchBtn_->setImage(platform::Image::named("earth_swicth"));
  switchBtn_->setImage(platform::Image::named("earth_swicth_highlighted"),
                       platform::ControlStateHighlighted);
  switchBtn_->setBackgroundImage(grey);
  switchBtn_->setBackgroundImage(white, platform::ControlStateHighlighted);

  pointBtn_ = functionKey(std::string(ceStatus_ == 1 ? " 。" : "."), [this] { pointBtnClicked(); });
  pointBtn_->setTitleColor(Color::black());
  pointBtn_->setBackgroundImage(white);
  pointBtn_->setBackgroundImage(grey, platform::ControlStateHighlighted);

  blankBtn_ = functionKey(std::string("space"), [this] { blankBtnClicked(); });
  blankBtn_->setTitleColor(KLPalette::kInk);
  blankBtn_->setBackgroundImage(white);
  blankBtn_->setBackgroundImage(grey, platform::ControlStateHighlighted);
  blankBtn_->titleLabel().setFont(Font::systemFont(15));

  chineseEngBtn_ = Button::create();
  chineseEngBtn_->setImage(platform::Image::named("english_btn"));
  chineseEngBtn_->setBackgroundImage(grey);
  chineseEngBtn_->setBackgroundImage(white, platform::ControlStateHighlighted);
  chineseEngBtn_->addTarget(this, platform::ControlEventTouchUpInside,
                            [this](platform::Control& c, const platform::Event*) {
                              chineseEngBtnClicked(static_cast<Button&>(c));
                            });
  enlarge(*chineseEngBtn_, 7, 2, 6, 2);
  keyView_->addSubview(chineseEngBtn_);
  chineseEngButton_ = chineseEngBtn_;

  okBtn_ = functionKey(std::string("确定"), [this] { okBtnClicked(); });
  okBtn_->setTitleColor(Color::whiteColor());
  okBtn_->setTitleColor(KLPalette::kBrand, platform::ControlStateHighlighted);
  okBtn_->setBackgroundImage(resources->sendImageBack());
  okBtn_->setBackgroundImage(white, platform::ControlStateHighlighted);
  okBtn_->titleLabel().setFont(Font::systemFont(16));

  layoutKeys(g);
  addSubview(keyView_);

  candidateView_ = KLCandidateView::create(nullptr, {0, 0, width, candidateHeight_});
  candidateView_->setFrame({0, 0, width, candidateHeight_});
  candidateView_->setDelegate(this);
  addSubview(candidateView_);

  pinyinLabel_ = std::make_shared<KLFirstWordLabel>();
  pinyinLabel_->setLineBreakMode(platform::LineBreakMode::TruncateHead);
  pinyinLabel_->setTextColor(KLPalette::kCaption);
  pinyinLabel_->setFont(Font::systemFont(13));
  pinyinLabel_->setText("");
  pinyinLabel_->setBackgroundColor(Color::clear());
  if (!KLDeviceUtil::tabletIdiom()) addSubview(pinyinLabel_);
}

KL26KeyBoardView::~KL26KeyBoardView() = default;

Button* KL26KeyBoardView::key(int tag) const {
  return dynamic_cast<Button*>(keyView_->viewWithTag(tag));
}

bool KL26KeyBoardView::isLandScape() { return KLSizeUtil::landscape(); }

void KL26KeyBoardView::buttenClickedDown(Button& key) {
  const int index = key.tag() - kFirstKeyTag;
  if (index < 0 || index >= kLetterCount) return;
  popBubbleView(inputArray()[index], key.frame());
}

void KL26KeyBoardView::buttonClickedOutSide(Button& /*key*/) { removeBubbleView(); }

void KL26KeyBoardView::removeBubbleView() {
  if (!bubbleView_) return;
  bubbleView_->removeFromSuperview();
  bubbleView_.reset();
  bubbleImageView_.reset();
  bubbleLable_.reset();
}

void KL26KeyBoardView::popBubbleView(const std::string& letter, Rect keyFrame) {
  removeBubbleView();
  const int cls = screenClass();
  const std::string suffix = cls == 736 ? "_6_plus" : cls == 667 ? "_6" : "";
  const bool right = letter == "P", left = letter == "Q";
  const std::string name = right ? "bubble_right" : left ? "bubble_left" : "bubble_middle";
  auto image = platform::Image::named(name + suffix);
  auto middle = platform::Image::named("bubble_middle" + suffix);
  // Without the art the bubble still shows, a little larger than the key.
  const platform::Size fallback{keyFrame.width() + 18, keyFrame.height() + 46};
  const platform::Size size = image ? image->size() : fallback;
  const double middleHeight = middle ? middle->size().height : fallback.height;
  const double w = size.width, h = size.height;

  const double y = candidateHeight_ + keyFrame.y() + keyFrame.height() - middleHeight;
  double x = keyFrame.x() - (w - keyFrame.width()) / 2;
  Rect labelFrame{0, 0, w, h - 30};
  if (right) {
    x = keyFrame.x() - (w - keyFrame.width()) + 1;
    labelFrame = {0.3 * w, 0, 0.7 * w, h - 30};
  } else if (left) {
    x = keyFrame.x() - 1;
    labelFrame = {0, 0, 0.7 * w, h - 30};
  }
  bubbleView_ = std::make_shared<platform::View>(Rect{x, y, w, h});
  bubbleView_->setUserInteractionEnabled(false);
  bubbleImageView_ = std::make_shared<platform::ImageView>(Rect{0, 0, w, h});
  bubbleImageView_->setImage(image);
  bubbleView_->addSubview(bubbleImageView_);
  bubbleLable_ = std::make_shared<platform::Label>(labelFrame);
  bubbleLable_->setBackgroundColor(Color::clear());
  bubbleLable_->setTextAlignment(platform::TextAlignment::Center);
  bubbleLable_->setFont(Font::systemFont(cls == 736 ? 43 : cls == 667 ? 41 : 30));
  bubbleLable_->setTextColor(KLPalette::kInk);
  bubbleLable_->setText(letter);
  bubbleView_->addSubview(bubbleLable_);
  addSubview(bubbleView_);
}

}  // namespace pavona
