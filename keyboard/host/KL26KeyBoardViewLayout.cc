// Geometry of the QWERTY panel: the size table per screen class, the landscape scaling, the
// third-row rule, and the relayout that re-frames every key for orientation, mode and tablet.
#include <algorithm>
#include <cstdio>

#include "keyboard/candidates/KLCandidateView.h"
#include "keyboard/expressions/KLEmojiView.h"
#include "keyboard/host/KL26KeyBoardView.h"
#include "keyboard/host/KLDeleteBtn.h"
#include "keyboard/host/KLNumericInputView.h"
#include "keyboard/host/QwertyMode.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLSizeUtil.h"
#include "platform/Log.h"
#include "platform/Screen.h"

namespace pavona {

using platform::Rect;

int KL26KeyBoardView::screenClass() {
  if (KLSizeUtil::isIphoneAppOnIpad()) return 0;
  if (KLDeviceUtil::screenHeight(736)) return 736;
  if (KLDeviceUtil::screenHeight(667)) return 667;
  return 0;
}

// The key pitch on the upright phone the class's sizes are made for.
double KL26KeyBoardView::classPitch(const Sizes& s) {
  const int cls = screenClass();
  const double width = cls == 736 ? 414 : cls == 667 ? 375 : 320;
  return (width - 2 * s.margin + s.gap) / 10;
}

KL26KeyBoardView::Sizes KL26KeyBoardView::sizes() {
  Sizes s{};
  switch (screenClass()) {
    case 736:
      s = {4, 6, 25, 45, 18, 77, 87, 46, 14, 13, 47};
      break;
    case 667:
      s = {2, 6, 22, 42, 14.5, 71, 79, 45, 13, 13, 45};
      break;
    default:
      s = {2, 4, 18, 36, 12, 58, 68, 41, 13, 7, 40};
      break;
  }
  // A phone app on a tablet is of the small class, but its margin and gap follow the
  // screen's height all the same.
  s.margin = KLDeviceUtil::screenHeight(736) ? 4 : 2;
  s.gap = KLDeviceUtil::screenHeight(736) || KLDeviceUtil::screenHeight(667) ? 6 : 4;
  if (KLDeviceUtil::tabletIdiom() && KLDeviceUtil::isiPadMini()) s.keyHeight = 49;
  return s;
}

double KL26KeyBoardView::layoutWidth() { return KLSizeUtil::referenceWidth(); }

double KL26KeyBoardView::barRowHeight(bool iPadMode) {
  if (iPadMode || KLDeviceUtil::tabletIdiom()) return 50;
  return sizes().barHeight;
}

// Chinese and English alike: the keyboard has one height on every panel, so switching
// between them never moves the host's text.
double KL26KeyBoardView::panelHeight(int /*ceStatus*/, bool landscape) {
  if (KLDeviceUtil::tabletIdiom()) return KLDeviceUtil::isiPad() ? 264 : 297;
  return lowKeyboardHeight(landscape);
}

double KL26KeyBoardView::lowKeyboardHeight(bool landscape) {
  switch (screenClass()) {
    case 736:
      return 288;
    case 667:
      return 280;
    default:
      return landscape ? 201 : 253;
  }
}

double KL26KeyBoardView::horizontalFactor() {
  const Rect b = platform::Screen::main().bounds();
  return b.height() > 0 ? b.width() / b.height() : 1;
}

double KL26KeyBoardView::verticalFactor() {
  double landscapeHeight = 201, bar = 40, portraitHeight = 253;
  const int cls = KLDeviceUtil::screenHeight(736) ? 736 : KLDeviceUtil::screenHeight(667) ? 667 : 0;
  if (KLDeviceUtil::tabletIdiom()) {
    landscapeHeight = cls == 736 ? 288 : cls == 667 ? 280 : 201;
    bar = 50;
    portraitHeight = KLDeviceUtil::isiPad() ? 264 : 297;
  } else if (!KLSizeUtil::isIphoneAppOnIpad() && cls == 736) {
    landscapeHeight = portraitHeight = 288;
    bar = 47;
  } else if (!KLSizeUtil::isIphoneAppOnIpad() && cls == 667) {
    landscapeHeight = portraitHeight = 280;
    bar = 45;
  }
  return (landscapeHeight - bar) / (portraitHeight - bar);
}

KL26KeyBoardView::KeyGeometry KL26KeyBoardView::keyGeometry(double layoutWidth, double panelWidth,
                                                            int /*ceStatus*/, bool landscape,
                                                            bool relayout) {
  const Sizes s = sizes();
  const bool tablet = KLDeviceUtil::tabletIdiom();
  KeyGeometry g;
  g.margin = s.margin;
  g.gap = s.gap;
  g.keyWidth = (layoutWidth - 2 * s.margin + s.gap) / 10 - s.gap;
  g.pitch = g.keyWidth + s.gap;
  // The row is placed for eight keys in every mode: switching between Chinese and English
  // shows or hides "@" and moves no letter, nor shift, comma or delete.
  constexpr int kRowThreePlaces = 8;
  g.shiftWidth = s.shiftWidth;
  // The second row is centred under the first: the class's indent rounds it (22 pt on the
  // 375-pt phone puts it 2.3 pt right of centre).
  g.rowTwoIndent = (panelWidth - 9 * g.pitch + g.gap) / 2;
  // The space bar is the widest key of the bottom row; 中/英 takes the narrower width.
  g.spaceWidth = std::max(s.spaceWidth, s.chineseEngWidth);
  g.chineseEngWidth = std::min(s.spaceWidth, s.chineseEngWidth);
  double top = s.topMargin, rowGap = s.rowGap, keyHeight = s.keyHeight;
  // Construction scales on every device; a relayout leaves the tablet's keys alone.
  const bool turned = landscape && (!relayout || !tablet);
  // Wider than the phone the sizes are made for: a turned phone, a phone application stretched
  // on a tablet, or a tablet panel wider than that phone (the mini's 360-pt panel).
  const bool wider = g.pitch > classPitch(s) + 0.01;
  if (turned) {
    const double vr = verticalFactor();
    top *= vr;
    rowGap *= vr;
    keyHeight *= vr;
  }
  if (turned || wider) {
    // The keys widen, and the sizes across keep their proportion to them, so the gaps stay
    // the key gap and every row stays centred.
    const double across = g.pitch / classPitch(s);
    g.spaceWidth *= across;
    g.chineseEngWidth *= across;
    const double inset = g.gap;
    g.shiftWidth = (panelWidth - 2 * g.margin - kRowThreePlaces * g.pitch + g.gap - 2 * inset) / 2;
    g.rowThreeStart = g.margin + g.shiftWidth + inset;
  } else {
    g.rowThreeStart = g.margin + g.shiftWidth + s.rowThreeInset;
    // Eight places: shift and delete give up a quarter pitch each so the row stays centred.
    g.shiftWidth -= g.pitch / 4;
    g.rowThreeStart -= g.pitch / 2;
  }
  g.keyHeight = keyHeight;
  const double rowPitch = keyHeight + rowGap;
  g.rowY[0] = top;
  g.rowY[1] = top + rowPitch;
  g.rowY[2] = top + 2 * rowPitch;
  g.rowY[3] = top + 3 * rowPitch - 1;
  // A relayout makes the bottom row one point taller than construction does.
  g.rowFourHeight = relayout ? keyHeight + 1 : keyHeight;
  return g;
}

void KL26KeyBoardView::layoutRowThree(const KeyGeometry& g, double panelWidth) {
  const Rect shiftFrame{g.margin, g.rowY[2], g.shiftWidth, g.keyHeight};
  shiftEngBtn()->setFrame(shiftFrame);
  commaBtn()->setFrame(shiftFrame);
  for (int j = 0; j < 8; ++j) {
    if (auto* k = key(kFirstKeyTag + 19 + j))
      k->setFrame({g.rowThreeStart + j * g.pitch, g.rowY[2], g.keyWidth, g.keyHeight});
  }
  // Without "@" (Chinese) delete reaches left over its place, so no hole opens in the row and
  // its right edge stays where it is in English.
  const double right = panelWidth - g.margin;
  const double left = looksOf(mode_).atKey ? right - g.shiftWidth : g.rowThreeStart + 7 * g.pitch;
  backspaceBtn()->setFrame({left, g.rowY[2], right - left, g.keyHeight});
}

void KL26KeyBoardView::layoutKeys(const KeyGeometry& g) {
  const double panelWidth = bounds().width();
  for (int i = 0; i < 10; ++i) {
    if (auto* k = key(kFirstKeyTag + i))
      k->setFrame({g.margin + i * g.pitch, g.rowY[0], g.keyWidth, g.keyHeight});
  }
  for (int j = 0; j < 9; ++j) {
    if (auto* k = key(kFirstKeyTag + 10 + j))
      k->setFrame({g.rowTwoIndent + j * g.pitch, g.rowY[1], g.keyWidth, g.keyHeight});
  }
  layoutRowThree(g, panelWidth);

  const double y = g.rowY[3], h = g.rowFourHeight;
  double x = g.margin;
  auto place = [&](platform::Button& b, double width) {
    b.setFrame({x, y, width, h});
    x += width + g.gap;
  };
  place(*symbolBtn(), g.keyWidth);
  place(*numberBtn(), g.keyWidth);
  place(*switchBtn(), g.keyWidth);
  place(*pointBtn(), g.keyWidth);
  place(*blankBtn(), g.spaceWidth);
  place(*chineseEngBtn(), g.chineseEngWidth);
  const double chineseEngRight = chineseEngBtn()->frame().maxX();
  okBtn()->setFrame(
      {chineseEngRight + g.gap, y, panelWidth - chineseEngRight - g.gap - g.gap / 2, h});

  const bool at = looksOf(mode_).atKey;
  atBtn()->setHidden(!at);
  atBtn()->setEnabled(at);
}

void KL26KeyBoardView::resetLayoutByLandscape(bool landscape) {
  const bool tablet = KLDeviceUtil::tabletIdiom();
  double width = layoutWidth();
  char line[64];
  std::snprintf(line, sizeof line, "reset layout screen width :%f", width);
  platform::Log::debug("keyboard", line);
  const Rect old = frame();
  double height = panelHeight(ceStatus(), landscape);
  if (mode_.language == QwertyLanguage::kEnglishFromNineKey) {
    // English from the nine-key panel keeps the size the nine-key keyboard had.
    width = old.width();
    height = old.height();
  }
  setFrame({old.origin, {width, height}});

  candidateHeight_ = barRowHeight(iPadMode());
  candidateView_->setFrame({0, 0, layoutWidth(), candidateHeight_});
  keyView_->setFrame({0, candidateHeight_, width, height - candidateHeight_});

  if (const auto& numeric = numericViewIfCreated(); numeric && !numeric->isHidden()) {
    if (tablet) {
      Rect f = numeric->frame();
      f.size.height = KLDeviceUtil::isiPad() ? 264 : 297;
      numeric->setFrame(f);
    } else {
      // The numeric panel lies in this panel: it covers our bounds.
      numeric->setFrame(bounds());
    }
    bringSubviewToFront(numeric.get());
  }
  currentLandscape_ = landscape;
  resetButtonFrame();
  // An open grid is opened again at the new size: it kept the height and the expand key's
  // width it was opened with.
  if (auto* grid = candidateView_->collectView();
      grid && grid->type() == KLCandidateLayoutType::kGrid) {
    candidateView_->pullBackState();
    candidateView_->pushClicked();
  }
  if (atCloseBtn_) {
    atCloseBtn_->removeFromSuperview();
    atCloseBtn_.reset();
  }
}

void KL26KeyBoardView::layOutForTurn(bool landscape) {
  setCurrentLandscape(landscape);
  resetLayoutByLandscape(landscape);
}

void KL26KeyBoardView::resetButtonFrame() {
  const bool tablet = KLDeviceUtil::tabletIdiom();
  Rect keys = keyView_->frame();
  keys.size.width = bounds().width();
  keyView_->setFrame(keys);
  setIPadMode(tablet);
  candidateHeight_ = barRowHeight(iPadMode());

  const double width = keyView_->bounds().width();
  layoutKeys(keyGeometry(width, width, ceStatus(), isLandScape(), true));
  pressMode(QwertyModeKey::kRelayout);
  if (const auto& emoji = emojiView()) {
    // The open expression panel takes the panel's new width too: turned, it kept the old one.
    Rect f = emoji->frame();
    f.size.width = frame().width();
    emoji->setFrame(f);
    emoji->setWidth(frame().width(), frame().height());
  }
  placePromotionCard();
}

}  // namespace pavona
