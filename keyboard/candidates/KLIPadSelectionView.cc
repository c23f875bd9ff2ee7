/*
 * Builds and lays out the tablet candidate area and routes its taps to the current key panel.
 * build() makes the card, the strip, the column and (option 0) the expand key once. After that,
 * every layout goes through setCandidateStatus, which picks layOutCollapsed or layOutExpanded;
 * both share placeBody for the area below the header. Content setters lay out again only when new
 * strip candidates arrive or the column's visibility flips, and the "left_or_right" notification
 * lays out again in the current status. Taps reach the panel held in currentKeyboardView_ and
 * reach no panel while that is empty.
 */
#include "keyboard/candidates/KLIPadSelectionView.h"

#include <algorithm>

#include "keyboard/candidates/KLCandidateMetrics.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLPalette.h"
#include "keyboard/ui/KLSettings.h"
#include "platform/Utf.h"

namespace pavona {

using platform::Color;
using platform::Rect;

namespace {

// Body rows start at 54, 4 below the 50-high header, and end 3 above the keyboard bottom, so the
// body is h - 57 high: 207 for a 264-high keyboard.
constexpr double kHeaderHeight = 50;  // the strip, or the first candidate when expanded
constexpr double kBodyTop = 54;       // card, grid and left column
constexpr double kBodyBottomGap = 3;  // below the card, grid and column
// 68 is the column's 2 margin, its 62 width and the 4 gap before the card: 2 + 62 + 4.
constexpr double kCardLeft = 68;      // card or grid beside a left column on the left
constexpr double kColumnWidth = 62;
constexpr double kColumnMargin = 2;
constexpr double kGap = 4;  // between card or grid and a column on the right
constexpr double kExpandWidth = 40.5;
// The strip's right content inset in the collapsed look, so its last cells can scroll clear of the
// expand key laid over its right end.
constexpr double kExpandInset = 40;  // room the strip leaves for the expand key

// Counts UTF-16 units, or 0 for nullopt; setFullPinyin receives this count, for example 5 for
// "nihao".
long utf16Length(const std::optional<std::string>& text) {
  return text ? static_cast<long>(platform::Utf::utf16Length(*text)) : 0;
}

}  // namespace

double KLIPadSelectionView::keyboardHeight() {
  // The tablet check comes first, so a tablet idiom never falls through to the phone-app or
  // screen-height cases.
  if (KLDeviceUtil::tabletIdiom()) return KLDeviceUtil::isiPad() ? 264 : 297;
  if (KLCandidateMetrics::isIphoneAppOnIpad()) return 253;
  if (KLDeviceUtil::screenHeight(667)) return 280;
  if (KLDeviceUtil::screenHeight(736)) return 288;
  return 253;
}

int KLIPadSelectionView::side() { return KLSettings::leftOrRight(); }

std::shared_ptr<KLIPadSelectionView> KLIPadSelectionView::create(Rect frame, int option) {
  return std::make_shared<KLIPadSelectionView>(frame, option);
}

KLIPadSelectionView::KLIPadSelectionView(Rect frame, int option) : View(frame), option_(option) {
  setBackgroundColor(KLPalette::kPanelBackground);
  setOpaque(true);
  // The token is held in directionObserver_; the handler lays the current status out again.
  directionObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      KLSettings::kLeftOrRight,
      [this](const platform::Notification& n) { directionDidChanged(n); });
  // build() reads option_, which the initializer list has already set.
  build();
}

KLIPadSelectionView::~KLIPadSelectionView() = default;

void KLIPadSelectionView::build() {
  const double w = bounds().width();
  const double h = bounds().height();

  // The card: its constructor sizes it from the phone table, so the frame is set again.
  firstCandidateButton_ = KLFirstCandidateButton::create();
  // h - 57 matches placeBody's body height (54 top, 3 bottom gap); this first frame assumes a
  // column on the left until a status is laid out.
  firstCandidateButton_->setFrame({kCardLeft, kBodyTop, w - kCardLeft, h - 57});
  firstCandidateButton_->setState(KLFirstCandidateState::kTabletCollapsed, w);
  firstCandidateButton_->setEnabled(false);  // it enables itself once it has content
  firstCandidateButton_->setBackgroundColor(Color::whiteColor());
  firstCandidateButton_->addTarget(
      this, platform::ControlEventTouchUpInside,
      [this](platform::Control&, const platform::Event*) { selectFirstCandidate(); });
  addSubview(firstCandidateButton_);

  topCandidateView_ =
      KLCandidateCollectionView::create({0, 0, w, kHeaderHeight}, KLCandidateLayoutType::kStrip);
  topCandidateView_->setFunctionType(KLCandidateFunctionType::kTabletTopStrip);
  topCandidateView_->setIPadHideFunctionButton(true);
  // Option 1 starts as a grid below the header row, option 0 as the header strip; the first
  // setCandidateStatus retypes and reframes either.
  if (option_ == 1) {
    topCandidateView_->setFrame({0, kHeaderHeight, w, h - kHeaderHeight});
    topCandidateView_->setType(KLCandidateLayoutType::kGrid);
  } else {
    topCandidateView_->setType(KLCandidateLayoutType::kStrip);
  }
  topCandidateView_->setCandidateDelegate(this);
  addSubview(topCandidateView_);

  // Same placement rule as placeBody: on the right the column starts 4 past the card's width, on
  // the left it sits at the 2 margin. For w 300 the card is 232 wide, so the column is at x 236 on
  // the right.
  const double columnX =
      side() != 0 ? firstCandidateButton_->frame().width() + kGap : kColumnMargin;
  leftCandidateView_ =
      KLCandidateCollectionView::create({columnX, kBodyTop, kColumnWidth, keyboardHeight() - 57},
                                        KLCandidateLayoutType::kTabletColumn);
  leftCandidateView_->setCandidateDelegate(this);
  leftCandidateView_->setFunctionType(KLCandidateFunctionType::kTabletLeftColumn);
  leftCandidateView_->setType(KLCandidateLayoutType::kTabletColumn);
  // Nothing to show until a key panel gives it a list (see setLeftCandidates).
  leftCandidateView_->setHidden(true);
  addSubview(leftCandidateView_);

  // Only option 0 gets an expand key; every later use checks expandButton_ for null.
  if (option_ == 0) {
    expandButton_ = KLExpandButton::create({w - kExpandWidth, 0, kExpandWidth, kHeaderHeight});
    expandButton_->setIPadSelectButton(true);
    expandButton_->expandFrameStateInWidth(w);
    expandButton_->setBackgroundColor(Color::whiteColor());
    expandButton_->addTarget(
        this, platform::ControlEventTouchUpInside,
        [this](platform::Control&, const platform::Event*) { expandCandidate(); });
    expandButton_->layer().cornerRadius = 2;
    addSubview(expandButton_);
    // Stays hidden until setCandidates receives a non-empty list.
    expandButton_->setHidden(true);
  }
}

// ---- Content ------------------------------------------------------------------------------

void KLIPadSelectionView::setCandidates(KLCandidateListRef candidates) {
  // Read before the move below takes the list away.
  const bool empty = !candidates || candidates->empty();
  if (expandButton_) expandButton_->setHidden(empty);
  topCandidateView_->setCandidates(std::move(candidates));
  // New candidates always return to the collapsed look, even from an open grid.
  setCandidateStatus(KLCandidateStatus::kCollapsed);
  // Raised after layout so the key stays above the strip, which an earlier expanded layout brought
  // to the front.
  if (expandButton_) bringSubviewToFront(expandButton_.get());
}

void KLIPadSelectionView::setLeftCandidates(KLCandidateListRef candidates) {
  // An empty column draws nothing: its white ground alone stood as an empty white column
  // beside the card.
  const bool hidden = !candidates || candidates->empty();
  // Compared before setHidden so layout reruns only when visibility flips; refilling a visible
  // column with another non-empty list keeps the frames.
  const bool changed = hidden != leftCandidateView_->isHidden();
  leftCandidateView_->setHidden(hidden);
  leftCandidateView_->setCandidates(std::move(candidates));
  // The card or grid takes the column's room while it is hidden.
  if (changed) resetFrame();
}

void KLIPadSelectionView::setPinyin(const std::optional<std::string>& pinyin,
                                    const std::optional<std::string>& hanzi,
                                    const std::optional<std::string>& fixedPinyin,
                                    const std::optional<std::string>& fixedHanzi) {
  if (option_ != 0) return;
  // The length passed is the pinyin's; setHanziLabelText passes the hanzi's instead.
  firstCandidateButton_->setFullPinyin(pinyin, hanzi, utf16Length(pinyin), fixedPinyin, fixedHanzi);
}

void KLIPadSelectionView::setHanziLabelText(const std::optional<std::string>& hanzi,
                                            const std::optional<std::string>& fixedPinyin,
                                            const std::optional<std::string>& fixedHanzi) {
  if (option_ != 0) return;
  firstCandidateButton_->setFullPinyin(std::nullopt, hanzi, utf16Length(hanzi), fixedPinyin,
                                       fixedHanzi);
}

void KLIPadSelectionView::setPinyinLabelText(const std::optional<std::string>& pinyin,
                                             const std::optional<std::string>& fixedPinyin,
                                             const std::optional<std::string>& fixedHanzi) {
  if (option_ != 1) return;
  firstCandidateButton_->setFullPinyin(pinyin, std::nullopt, utf16Length(pinyin), fixedPinyin,
                                       fixedHanzi);
}

// ---- Layout -------------------------------------------------------------------------------

void KLIPadSelectionView::setCandidateStatus(KLCandidateStatus status) {
  // Stored first because resetFrame and expandCandidate read it; anything but kExpanded, kUnset
  // included, takes the collapsed branch.
  candidateStatus_ = status;
  if (status == KLCandidateStatus::kExpanded) {
    layOutExpanded();
  } else {
    layOutCollapsed();
  }
}

void KLIPadSelectionView::resetFrame() { setCandidateStatus(candidateStatus_); }

void KLIPadSelectionView::directionDidChanged(const platform::Notification&) { resetFrame(); }

void KLIPadSelectionView::layOutCollapsed() {
  const double w = bounds().width();
  // Heights come from keyboardHeight(), widths from the view's bounds.
  const double h = keyboardHeight();
  auto& strip = *topCandidateView_;
  strip.setType(KLCandidateLayoutType::kStrip);
  strip.setFrame({0, 0, w, kHeaderHeight});
  strip.setContentInset({0, 0, 0, kExpandInset});
  if (expandButton_) expandButton_->expandFrameStateInWidth(strip.bounds().width());

  auto& card = *firstCandidateButton_;
  placeBody(card, w, h);
  // The card's state width is the whole view's w, not its narrower body frame.
  card.setState(KLFirstCandidateState::kTabletCollapsed, w);
}

void KLIPadSelectionView::layOutExpanded() {
  const double w = bounds().width();
  const double h = keyboardHeight();
  auto& grid = *topCandidateView_;
  // The grid takes the card's body frame, and the card moves into the header row below.
  placeBody(grid, w, h);
  grid.setType(KLCandidateLayoutType::kGrid);
  // Brought forward so the grid covers the card's old area; expandCandidate raises the expand key
  // above it again afterwards.
  bringSubviewToFront(&grid);
  if (expandButton_) expandButton_->shrinkFrameStateInWidth(w);
  // An empty inset drops the collapsed look's 40-point right inset while the grid is open.
  grid.setContentInset({});

  firstCandidateButton_->setFrame({0, 0, w, kHeaderHeight});
  firstCandidateButton_->setState(KLFirstCandidateState::kTabletExpanded, w);
}

// The card or grid below the strip, and the column beside it on the keyboard's outer side
// (back to that side also when the side changed while the grid was open). Without the column
// the body takes its room and keeps the gap it keeps from the key panel at its outer edge
// too.
void KLIPadSelectionView::placeBody(platform::View& body, double w, double h) {
  // For w 300 and h 264 the height is 207. With a visible column on the left, the body is {68, 54,
  // 232, 207} and the column is at x 2; on the right, the body is at x 2 and the column at x 236.
  const double height = h - kBodyTop - kBodyBottomGap;
  Rect column = leftCandidateView_->frame();
  // max keeps the width at 0 for views narrower than 68.
  Rect frame{0, kBodyTop, std::max(0.0, w - kCardLeft), height};
  if (side() != 0) {
    frame.origin.x = kColumnMargin;
    column.origin.x = frame.width() + kGap;
  } else {
    frame.origin.x = kCardLeft;
    column.origin.x = kColumnMargin;
  }
  // A hidden column gives its room to the body: for w 300 the left side yields {4, 54, 296, 207}
  // and the right side {0, 54, 296, 207}. The column frame is still updated below, so it sits on
  // the right side when shown again.
  if (leftCandidateView_->isHidden())
    frame = {side() != 0 ? 0 : kGap, kBodyTop, std::max(0.0, w - kGap), height};
  leftCandidateView_->setFrame(column);
  body.setFrame(frame);
}

// ---- Taps ---------------------------------------------------------------------------------

void KLIPadSelectionView::candidateView(KLCandidateCollectionView& sender, int index) {
  KLIPadKeyPanel* panel = currentKeyboardView();
  // The strip or grid: the panel chooses the index, and the view reloads even when no panel is
  // set.
  if (&sender == topCandidateView_.get()) {
    if (panel) panel->selectCandidateAtIndex(index);
    sender.reloadData();
    return;
  }
  if (!panel) return;
  // The nine-key panel resolves the index against its own pinyin list, so the column's text is not
  // read.
  if (panel->isNineKeyPanel()) {
    panel->selectLeftCandidateAtIndex(index);
    return;
  }
  const auto& list = sender.candidates();
  // Guards against the column's own list: an index of -1 or of size() returns without committing.
  if (!list || index < 0 || index >= static_cast<int>(list->size())) return;
  // An entry for which candidateText gives nothing commits nothing.
  if (auto text = candidateText((*list)[static_cast<std::size_t>(index)]))
    panel->inputString(*text);
}

void KLIPadSelectionView::selectFirstCandidate() {
  // The card always stands for the strip's index 0.
  if (auto* panel = currentKeyboardView()) panel->selectCandidateAtIndex(0);
}

void KLIPadSelectionView::expandCandidate() {
  if (candidateStatus_ == KLCandidateStatus::kExpanded) {
    setCandidateStatus(KLCandidateStatus::kCollapsed);
  } else {
    setCandidateStatus(KLCandidateStatus::kExpanded);
    // layOutExpanded raised the grid above the key, so the key is raised again to stay reachable
    // for collapsing.
    if (expandButton_) bringSubviewToFront(expandButton_.get());
  }
}

}  // namespace pavona
