// Where the nine-key panel puts its keys and candidate views for each device and
// orientation, and the switch between the one-row bar and the expanded grid.
#include <algorithm>
#include <memory>

#include "keyboard/candidates/KLExpandButton.h"
#include "keyboard/candidates/KLExpandedDeleteButton.h"
#include "keyboard/candidates/KLFirstCandidateButton.h"
#include "keyboard/expressions/KLEmojiView.h"
#include "keyboard/host/KLBoardButton.h"
#include "keyboard/host/KLNineKeyBoardView.h"
#include "keyboard/host/KLNineKeyBoardViewInternal.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLSizeUtil.h"
#include "platform/NotificationCenter.h"

namespace pavona {

using namespace ninekey;
using platform::Rect;

// ---- Rules -------------------------------------------------------------------------------

double KLNineKeyBoardView::panelWidth() { return KLSizeUtil::referenceWidth(); }

double KLNineKeyBoardView::columnGap() { return KLSizeUtil::nineKeyWidthMargin(); }

// For example, a 414-point panel with a 60-point left margin, 6-point gaps and a 60-point option
// column leaves 414 − 60 − 18 − 60 − 2 = 274, so each key gets about 91.3 points unless the
// table's key width is larger.
double KLNineKeyBoardView::keypadKeyWidth() {
  // Keys and margins scale with the width, the table's gaps do not: on a wide panel the
  // letter keys take the rest, so the block reaches the right edge with the table's gaps.
  constexpr double kRightMargin = 2;
  const double rest = panelWidth() - KLSizeUtil::nineKeyLeftMargin() - 3 * columnGap() -
                      KLSizeUtil::nineKeyOptionWidth() - kRightMargin;
  // The keys are never narrower than the table's width, so a narrow panel keeps that width rather
  // than the computed rest.
  return std::max(KLSizeUtil::nineKeyWidth(), rest / 3);
}

double KLNineKeyBoardView::barHeight() {
  return KLDeviceUtil::tabletIdiom() ? 50 : KLSizeUtil::candidateHeight();
}

// The checks run in order: the small tablet first, then the phone application on a tablet before
// the screen-height checks, so that application never gets the 57 or 58 rows. The small rule gives
// 51 in portrait or on a tablet and 36 in phone landscape.
double KLNineKeyBoardView::rowHeight(bool landscape) {
  // The small phones and the phone application on a tablet share one rule.
  auto smallRule = [landscape] { return !landscape || KLDeviceUtil::tabletIdiom() ? 51.0 : 36.0; };
  if (KLDeviceUtil::tabletIdiom() && KLDeviceUtil::isiPadMini()) return 60;
  if (appOnIpad()) return smallRule();
  if (KLDeviceUtil::screenHeight(667)) return 57;
  if (KLDeviceUtil::screenHeight(736)) return 58;
  return smallRule();
}

// The frame always takes the portrait height, even when the panel is turned.
double KLNineKeyBoardView::frameHeight() { return keyboardHeight(false); }

double KLNineKeyBoardView::keyboardHeight(bool landscape) {
  if (KLDeviceUtil::tabletIdiom()) return KLDeviceUtil::isiPad() ? 264 : 297;
  return KLSizeUtil::keyboardNormalHeight(landscape);
}

// ---- Layout ------------------------------------------------------------------------------

void KLNineKeyBoardView::setLandscape(bool landscape) {
  // The frame is set before the relayout, because the layout reads the panel's own width and
  // height.
  landscape_ = landscape;
  platform::NotificationCenter::defaultCenter().post(kKLNotificationOrientationChanged, landscape);
  setFrame({0, 0, panelWidth(), frameHeight()});
  reloadFrame(landscape);
}

void KLNineKeyBoardView::reloadFrame(bool landscape) {
  const double left = KLSizeUtil::nineKeyLeftMargin();
  const double gap = columnGap();
  const double top = KLSizeUtil::nineKeyTopMargin(landscape);
  const double keyWidth = keypadKeyWidth();
  const double rowPitch = rowHeight(landscape) + KLSizeUtil::nineKeyHeightMargin();
  // Only the width changes; origin and height are kept.
  auto setWidth = [](platform::View& view, double width) {
    Rect f = view.frame();
    f.size.width = width;
    view.setFrame(f);
  };

  KLBoardButton* last = nullptr;
  // Keys 1 to 9 fill a three-by-three grid by column i % 3 and row i / 3; key 5 (i = 4) lands at
  // left + keyWidth + gap, top + rowPitch.
  for (int i = 0; i < 9; ++i) {
    auto* key = keypadKey(i + 1);
    if (!key) continue;
    key->setOriginX(left + (i % 3) * (keyWidth + gap), top + (i / 3) * rowPitch);
    setWidth(*key, keyWidth);
    last = key;
  }
  // With no keypad key nothing else is placed, not even the candidate views.
  if (!last) return;
  const double keyW = last->frame().width();
  const double keyH = last->frame().height();

  firstCandidateButton_->setFrame(
      {0, 0, KLSizeUtil::firstCandidateWidth(), KLSizeUtil::firstCandidateHeight(landscape)});

  // The bottom row is placed from the keys' own height plus the margin, not from the row height,
  // so it follows the keys if their frames differ.
  const double bottomY = top + 3 * (keyH + KLSizeUtil::nineKeyHeightMargin());
  if (auto* space = boardKey(KLKeyAction::kSpace)) {
    space->setOriginX(left + keyW + gap, bottomY);
    setWidth(*space, keyW);
  }

  const double optionX = left + 3 * (keyW + gap);
  // The delete key heads the option column at the top row, with the row height rather than the key
  // height.
  if (auto del = backspaceButton_.lock()) {
    del->setFrame({optionX, top, KLSizeUtil::nineKeyOptionWidth(), rowHeight(landscape)});
  }
  const KLKeyAction options[] = {KLKeyAction::kEmoticons, KLKeyAction::kNumbers,
                                 KLKeyAction::kReturn};
  for (int k = 0; k < 3; ++k) {
    // The option keys below delete step by the key height plus a fixed 4 points: emoticons in row
    // 2, numbers in row 3, send in row 4.
    if (auto* key = boardKey(options[k])) key->setOriginX(optionX, top + (k + 1) * (keyH + 4));
  }

  // 符 and the globe share the first column; widened keys widen them too.
  double symbolWidth = 0;
  if (auto* symbol = boardKey(KLKeyAction::kSymbols)) {
    symbol->setOriginX(left, bottomY);
    // The symbol key takes at least half of a key less the gap and the globe the rest: with keyW
    // 100 and gap 6 both are 47, and 47 + 6 + 47 spans exactly one key.
    symbolWidth = std::max(symbol->frame().width(), (keyW - gap) / 2);
    setWidth(*symbol, symbolWidth);
  }
  if (auto* globe = boardKey(KLKeyAction::kGlobe)) {
    globe->setOriginX(left + gap + symbolWidth, bottomY);
    setWidth(*globe, std::max(globe->frame().width(), keyW - gap - symbolWidth));
  }
  if (auto* ce = boardKey(KLKeyAction::kChineseEnglish)) {
    ce->setOriginX(left + 2 * (keyW + gap), bottomY);
    setWidth(*ce, keyW);
  }

  // The candidate views come after the keys, because the column's height is read from the symbol
  // key's frame; the current candidate status is then re-applied.
  resetCandidateViews(landscape);
  setCandidateStatus(candidateStatus_);

  // The numeric panel and the expression panel follow the panel when they exist.
  double padHeight = ownHeight();
  if (const auto& pad = numericViewIfCreated()) {
    Rect f = frame();
    if (landscape && KLDeviceUtil::isLandScape() && !KLDeviceUtil::tabletIdiom())
      f.size.height = keyboardHeight(true);
    pad->setFrame(f);
    padHeight = f.height();
  }
  if (const auto& emoji = emojiView()) {
    // The open expression panel takes the panel's new width too: turned, it kept the old one.
    Rect e = emoji->frame();
    e.size.width = ownWidth();
    emoji->setFrame(e);
    emoji->setWidth(ownWidth(), padHeight);
  }
  placePromotionCard();
}

bool KLNineKeyBoardView::expandKeyShouldShow() const {
  // Statuses with their own list always show the expand key; composing shows it only past five
  // candidates and when the bar is not ignoring updates.
  if (looksOf(status_).ownList) return true;
  return status_ == NineKeyStatus::kComposing && candidateCollectioView_->candidateCount() > 5 &&
         !candidateCollectioView_->iPadIgnoreCandidateUpdate();
}

void KLNineKeyBoardView::resetCandidateViews(bool landscape) {
  candidateCollectioView_->reloadData();
  const bool shown = looksOf(status_).firstCandidateButton;
  firstCandidateButton_->setHidden(!shown);
  // The period key and the first-candidate button are never shown together.
  if (auto key = periodButton_.lock()) key->setHidden(shown);

  // The expand key's visibility is settled before the bar is narrowed for it, so that the
  // bar never runs under the key.
  const bool expandVisible = expandKeyShouldShow();
  expandButton_->setHidden(!expandVisible);
  const double expandWidth = expandVisible ? expandButton_->frame().width() : 0;
  const double f = firstCandidateButton_->frame().width();
  const double W = panelWidth();
  if (shown) {
    // The bar starts after the first-candidate button and stops at the expand key, or at the
    // panel's edge when the key is hidden.
    candidateCollectioView_->setFrame({f, 0, W - f - expandWidth, barHeight()});
    setFirstCandidateContent();
  } else {
    candidateCollectioView_->setFrame({0, 0, W - expandWidth, barHeight()});
  }

  const Rect above = shown ? firstCandidateButton_->frame() : candidateCollectioView_->frame();
  // The column starts 4 points below whichever of the button or the bar sits at the top.
  const double y = above.maxY() + 4;
  // The column ends a key gap before the letter keys, as wide as the panel's margin leaves it.
  const double width = KLSizeUtil::nineKeyLeftMargin() - columnGap() - 3;
  double bottom = y;
  // The column ends at the bottom of the symbol key; without that key its height is zero.
  if (auto* symbol = boardKey(KLKeyAction::kSymbols)) bottom = symbol->frame().maxY();
  verticalCandidateView_->setFrame({3, y, width, bottom - y});

  reloadCandidateExpandButton(landscape);
}

void KLNineKeyBoardView::reloadCandidateExpandButton(bool /*landscape*/) {
  const bool visible = expandKeyShouldShow();
  const double Hb = barHeight();
  // The expand key is a square of the bar's height at the panel's right edge, and is brought above
  // the bar only when visible.
  expandButton_->setFrame({ownWidth() - Hb, 0, Hb, Hb});
  expandButton_->setHidden(!visible);
  if (visible) bringSubviewToFront(expandButton_.get());

  const double cew = KLSizeUtil::candidateExpandWidth();
  const double ch = KLSizeUtil::candidateHeight();
  // The grid's delete key sits at the panel's bottom right, one candidate row high.
  expandedDeleteButton_->setFrame({ownWidth() - cew, ownHeight() - ch, cew, ch});

  // The one-row bar is narrowed for the expand key, so it needs no inset of its own; the
  // grid tucks its first hairline under the top row.
  platform::EdgeInsets inset;
  if (candidateCollectioView_->type() == KLCandidateLayoutType::kGrid) inset.top = -onePixel();
  candidateCollectioView_->setContentInset(inset);
  candidateCollectioView_->setContentOffset({0, 0});
  verticalCandidateView_->setContentOffset({0, 0});

  // Only the expanded state shows the grid's delete key here; the collapsed branch leaves its
  // hidden flag as it is.
  if (candidateStatus_ == KLCandidateStatus::kExpanded) {
    expandButton_->shrinkFrameStateInWidth(ownWidth());
    expandedDeleteButton_->setHidden(false);
  } else {
    expandButton_->expandFrameStateInWidth(ownWidth());
  }
}

void KLNineKeyBoardView::setCandidateStatus(KLCandidateStatus status) {
  candidateStatus_ = status;
  const bool listsMode = looksOf(status_).ownList;
  const double Hb = barHeight();
  if (status == KLCandidateStatus::kExpanded) {
    firstCandidateButton_->setEnabled(false);
    firstCandidateButton_->setState(KLFirstCandidateState::kNineKeyExpanded,
                                    ownWidth() - expandButton_->frame().width());
    firstCandidateButton_->setHidden(false);

    auto& grid = *candidateCollectioView_;
    // The grid covers the whole panel below the first row, and in composing its bottom inset keeps
    // the last row clear of the strip.
    grid.setFrame({0, Hb, ownWidth(), keyboardHeight(isLandscape()) - Hb});
    grid.setType(KLCandidateLayoutType::kGrid);
    platform::EdgeInsets inset;
    if (!listsMode) inset.bottom = Hb - onePixel();
    grid.setContentInset(inset);

    // In list statuses the strip and the grid's delete key are hidden; otherwise the strip runs
    // along the bottom with a right inset the width of the delete key.
    expandedDeleteButton_->setHidden(listsMode);
    verticalCandidateView_->setHidden(listsMode);
    auto& strip = *verticalCandidateView_;
    strip.setFrame({0, KLSizeUtil::keyboardNormalHeight(isLandscape()) - Hb, ownWidth(), Hb});
    strip.setContentInset({0, 0, 0, expandedDeleteButton_->frame().width()});
    strip.setType(KLCandidateLayoutType::kExpandedStrip);
    if (isLandscape()) {
      // In landscape the delete key moves up to the strip's row.
      Rect f = expandedDeleteButton_->frame();
      f.origin.y = strip.frame().y();
      expandedDeleteButton_->setFrame(f);
    }
    expandButton_->shrinkFrameStateInWidth(ownWidth());
    // The expanded path returns without resetting the candidate views, which would rebuild the
    // one-row layout.
    return;
  }
  firstCandidateButton_->setState(KLFirstCandidateState::kNineKeyCollapsed, 0);
  firstCandidateButton_->setEnabled(true);
  expandedDeleteButton_->setHidden(true);
  verticalCandidateView_->setHidden(false);
  auto& bar = *candidateCollectioView_;
  Rect f = bar.frame();
  // These bar settings only prepare the strip; the reset at the end recomputes the bar's frame
  // from the current status.
  f.origin.x = firstCandidateButton_->frame().width();
  f.size.height = KLSizeUtil::candidateHeight();
  bar.setFrame(f);
  bar.setType(KLCandidateLayoutType::kStrip);
  verticalCandidateView_->setContentInset({});
  verticalCandidateView_->setType(KLCandidateLayoutType::kColumn);
  expandButton_->expandFrameStateInWidth(ownWidth());
  resetCandidateViews(isLandscape());
}

// The toggle runs first, then the views come forward in order, leaving the grid's delete key on
// top of all.
void KLNineKeyBoardView::expandCandidate() {
  setCandidateStatus(candidateStatus_ == KLCandidateStatus::kExpanded
                         ? KLCandidateStatus::kCollapsed
                         : KLCandidateStatus::kExpanded);
  bringSubviewToFront(candidateCollectioView_.get());
  bringSubviewToFront(verticalCandidateView_.get());
  bringSubviewToFront(expandButton_.get());
  bringSubviewToFront(expandedDeleteButton_.get());
}

}  // namespace pavona
