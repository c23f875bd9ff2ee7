// Building the QWERTY panel: its key container (the keys are rows of data), the candidate bar
// and pinyin label, and the bubble over a touched letter.
#include "keyboard/host/KL26KeyBoardView.h"

#include <algorithm>
#include <utility>

#include "keyboard/candidates/KLCandidateView.h"
#include "keyboard/candidates/KLFirstWordLabel.h"
#include "keyboard/host/KLDeleteBtn.h"
#include "keyboard/host/KLLongPressViewForQWERT.h"
#include "keyboard/host/KLMailView.h"
#include "keyboard/host/KLTimeView.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLPalette.h"
#include "keyboard/ui/KLSettings.h"
#include "keyboard/ui/KLSizeUtil.h"
#include "platform/Image.h"
#include "platform/Screen.h"
#include "platform/SettingsStore.h"

namespace pavona {
namespace {

using platform::Button;
using platform::Color;
using platform::Font;
using platform::Rect;

}  // namespace

KL26KeyBoardView::KL26KeyBoardView(Rect frame) : KLKeyboardBaseView(frame) {
  mode_.language =
      KLSettings::qwertyChinese() ? QwertyLanguage::kChinese : QwertyLanguage::kEnglish;
  inputArray() = {"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "A", "S", "D",
                  "F", "G", "H", "J", "K", "L", "Z", "X", "C", "V", "B", "N", "M"};
  numberArray() = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
  initSymbolArray();
  setBackgroundColor(KLPalette::kPanelBackground);
  setIPadMode(KLDeviceUtil::tabletIdiom());

  candidateHeight_ = barRowHeight(iPadMode());
  const double width = frame.width();
  const KeyGeometry g = keyGeometry(layoutWidth(), width, ceStatus(), isLandScape(), false);

  keyView_ = std::make_shared<platform::View>(
      Rect{0, candidateHeight_, width, frame.height() - candidateHeight_});
  keyView_->setBackgroundColor(Color::clear());
  addKeys(keyRows(inputArray(), mode_.chinese()), *keyView_);
  commaBtn()->setHidden(!mode_.chinese());
  chineseEngButton_ = std::dynamic_pointer_cast<Button>(chineseEngBtn()->shared_from_this());

  layoutKeys(g);
  addSubview(keyView_);

  candidateView_ = KLCandidateView::create(nullptr, {0, 0, width, candidateHeight_});
  candidateView_->setFrame({0, 0, width, candidateHeight_});
  candidateView_->setDelegate(this);
  addSubview(candidateView_);

  pinyinLabel_ = std::make_shared<KLFirstWordLabel>();
  pinyinLabel_->setLineBreakMode(platform::LineBreakMode::TruncateHead);
  pinyinLabel_->setTextColor(KLPalette::kCaption);
  pinyinLabel_->setFont(KLCandidateView::pinyinLineFont());
  pinyinLabel_->setText("");
  pinyinLabel_->setBackgroundColor(Color::clear());
  if (!KLDeviceUtil::tabletIdiom()) addSubview(pinyinLabel_);
}

KL26KeyBoardView::~KL26KeyBoardView() = default;

bool KL26KeyBoardView::isLandScape() { return KLSizeUtil::landscape(); }

void KL26KeyBoardView::buttenClickedDown(Button& key) {
  const KLKeyRow* row = keyRow(key);
  if (!row || row->action != KLKeyAction::kLetter || !row->title) return;
  popBubbleView(*row->title, key.frame());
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
  Bubble bubble = makeBubble(letter, keyFrame);
  bubbleView_ = std::move(bubble.view);
  bubbleImageView_ = std::move(bubble.image);
  bubbleLable_ = std::move(bubble.label);
  addSubview(bubbleView_);
}

KL26KeyBoardView::Bubble KL26KeyBoardView::makeBubble(const std::string& letter,
                                                      Rect keyFrame) const {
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
  double w = size.width;
  double h = size.height;
  double y = candidateHeight_ + keyFrame.y() + keyFrame.height() - middleHeight;
  // Over the top row of a low panel (turned, under its one bar row) the head would rise above
  // the panel, where nothing shows: it gives up the room it lacks, its corners and stem kept.
  const double squeeze = image && y < 0 ? std::min(-y, h / 3) : 0;
  y += squeeze;
  h -= squeeze;
  const double artKeyHeight = cls == 736 ? 46 : cls == 667 ? 45 : 41;
  const platform::EdgeInsets rows =
      squeeze > 0 ? platform::EdgeInsets{9, 0, artKeyHeight + 1, 0} : platform::EdgeInsets{};
  // The art's stem is as wide as a portrait key; over a wider key (landscape, a phone
  // application on a tablet) the bubble widens by the difference, stretched inside its stem,
  // so that the key never shows beside it.
  const double artKey = cls == 736 ? 35.2 : cls == 667 ? 31.7 : 28;
  if (image && keyFrame.width() > artKey + 0.5) {
    const double stemX = right ? w - artKey - 1 : left ? 1 : (w - artKey) / 2;
    image =
        image->resizableWithCapInsets({rows.top, stemX + 5, rows.bottom, w - stemX - artKey + 5});
    w += keyFrame.width() - artKey;
  } else if (squeeze > 0) {
    image = image->resizableWithCapInsets(rows);
  }

  double x = keyFrame.x() - (w - keyFrame.width()) / 2;
  Rect labelFrame{0, 0, w, h - 30};
  if (right) {
    x = keyFrame.x() - (w - keyFrame.width()) + 1;
    labelFrame = {0.3 * w, 0, 0.7 * w, h - 30};
  } else if (left) {
    x = keyFrame.x() - 1;
    labelFrame = {0, 0, 0.7 * w, h - 30};
  }
  Bubble bubble;
  bubble.view = std::make_shared<platform::View>(Rect{x, y, w, h});
  bubble.view->setUserInteractionEnabled(false);
  bubble.image = std::make_shared<platform::ImageView>(Rect{0, 0, w, h});
  bubble.image->setImage(image);
  bubble.view->addSubview(bubble.image);
  bubble.label = std::make_shared<platform::Label>(labelFrame);
  bubble.label->setBackgroundColor(Color::clear());
  bubble.label->setTextAlignment(platform::TextAlignment::Center);
  bubble.label->setFont(Font::systemFont(cls == 736 ? 43 : cls == 667 ? 41 : 30));
  bubble.label->setTextColor(KLPalette::kInk);
  bubble.label->setText(letter);
  bubble.view->addSubview(bubble.label);
  return bubble;
}

void KL26KeyBoardView::warmUpViews() {
  // The left, right and middle art; the bubble's letter is measured in its font.
  for (const char* letter : {"Q", "P", "A"}) {
    Bubble bubble = makeBubble(letter, {0, 0, 30, 40});
    bubble.label->sizeThatFits({100, 100});
  }
  KLCandidateView::warmUpList(candidateView_->frame());
}

}  // namespace pavona
