/*
 * Stacks a candidate strip, a half-height tool panel, a square expand key and a first-candidate
 * button in one image view, and switches among them by look. build() makes the parts and
 * setState() dereferences them, so they must run in that order, as create() does. The look decides
 * visibility and frames. expandCandidates turns the strip into a grid that grows the view to the
 * input height, and reports the new type to the delegate. A tap on the first-candidate button and
 * selectIndex(0) both end in firstCandidateSelected.
 */
#include "keyboard/candidates/KLQwertyCandidateView.h"

#include <any>

#include "keyboard/candidates/KLCandidateMetrics.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/ui/KLPalette.h"
#include "keyboard/ui/KLSizeUtil.h"
#include "keyboard/ui/UIView+Additions.h"

namespace pavona {

using namespace pavona::platform;
namespace UV = UIViewAdditions;

std::shared_ptr<KLQwertyCandidateView> KLQwertyCandidateView::create(Rect frame,
                                                                     KLQwertyCandidateLook state) {
  auto view = std::make_shared<KLQwertyCandidateView>(frame, state);
  view->build();
  view->setState(state);
  return view;
}

KLQwertyCandidateView::KLQwertyCandidateView(Rect frame, KLQwertyCandidateLook state)
    : ImageView(frame), state_(state) {}

void KLQwertyCandidateView::build() {
  // Parts are sized from frame() at build time.
  const double W = frame().width(), H = frame().height();
  auto* rm = KLResourceManager::sharedManager().get();
  candidateView_ = KLCandidateCollectionView::create(bounds(), KLCandidateLayoutType::kStrip);
  candidateView_->layer().borderWidth = KLCandidateMetrics::onePixel();
  candidateView_->layer().borderColor = KLPalette::kPanelBackground;
  if (auto back = candidateView_->backgroundView()) back->setHidden(true);
  addSubview(candidateView_);

  // Starts in the top half; setState moves it to the top or bottom half by look.
  panel_ = std::make_shared<KLQwertyPanel>(Rect{0, 0, W, H / 2});
  addSubview(panel_);

  // A square as high as the view at its right end: W 320 and H 80 give {240, 0, 80, 80}.
  expandButton_ = KLExpandButton::create({W - H, 0, H, H});
  expandButton_->setImage(Image::named("candidate_expand"), ControlStateNormal);
  expandButton_->setBackgroundColor(Color::whiteColor());
  expandButton_->layer().borderWidth = KLCandidateMetrics::onePixel();
  expandButton_->layer().borderColor = KLPalette::kPanelBackground;
  expandButton_->addTarget(this, ControlEventTouchUpInside,
                           [this](Control&, const Event*) { expandCandidates(); });
  addSubview(expandButton_);

  // No frame here; setState gives it the bottom half in the strip-and-first look.
  firstCandidateButton_ = Button::create(ButtonType::Custom);
  firstCandidateButton_->setBackgroundImage(rm->candidateBackImage(), ControlStateNormal);
  firstCandidateButton_->setBackgroundImage(rm->candidateBackImageHighlight(),
                                            ControlStateHighlighted);
  firstCandidateButton_->setTitleColor(Color::black(), ControlStateNormal);
  firstCandidateButton_->setTitleColor(KLPalette::kBrand, ControlStateHighlighted);
  firstCandidateButton_->addTarget(this, ControlEventTouchUpInside,
                                   [this](Control&, const Event*) { firstCandidateSelected(); });
  addSubview(firstCandidateButton_);

  auto logoImage = Image::named("Candidate_logos");
  const Size size = logoImage ? logoImage->size() : Size{};
  // The logo is placed by the view's width W, 6 from the right and 24 down inside the button; with
  // no image its size is 0.
  auto logo = std::make_shared<ImageView>(Rect{W - size.width - 6, 24, size.width, size.height});
  logo->setImage(logoImage);
  firstCandidateButton_->addSubview(logo);
}

void KLQwertyCandidateView::setState(KLQwertyCandidateLook state) {
  state_ = state;
  const double W = frame().width(), H = frame().height();
  // Read only here, so the expand key follows the list held when setState last ran.
  const int count = candidates_ ? static_cast<int>(candidates_->size()) : 0;
  switch (state) {
    case KLQwertyCandidateLook::kToolsBelow:
      panel_->setHidden(false);
      panel_->setFrame({0, H / 2, W, H / 2});
      candidateView_->setHidden(true);
      firstCandidateButton_->setHidden(true);
      expandButton_->setHidden(true);
      candidateView_->setBackgroundColor(Color::whiteColor());
      break;
    case KLQwertyCandidateLook::kStripAndFirst:
      panel_->setHidden(true);
      candidateView_->setHidden(false);
      candidateView_->setFrame({0, 0, W, H / 2});
      firstCandidateButton_->setHidden(false);
      firstCandidateButton_->setFrame({0, H / 2, W, H / 2});
      // More than 8 candidates show the key: 8 hide it, 9 show it.
      expandButton_->setHidden(count <= 8);
      candidateView_->setBackgroundColor(Color::whiteColor());
      break;
    case KLQwertyCandidateLook::kToolsAbove:
      panel_->setHidden(false);
      panel_->setFrame({0, 0, W, H / 2});
      candidateView_->setHidden(true);
      firstCandidateButton_->setHidden(true);
      expandButton_->setHidden(true);
      candidateView_->setBackgroundColor(Color::clear());
      break;
    // Leaves the panel's and the first button's visibility as the previous look set them.
    case KLQwertyCandidateLook::kTabletStrip:
      candidateView_->setFrame({0, 0, W, H / 2});
      // In this look only an emoticon list gets the expand key.
      expandButton_->setHidden(listType_ != KLCandidateListType::kEmoticons);
      candidateView_->setBackgroundColor(Color::clear());
      // The background image is set once, on the first tablet look that finds no image.
      if (!image())
        setImage(KLResourceManager::sharedManager()->candidateiPadSelectRightBackImage());
      break;
  }
}

void KLQwertyCandidateView::setCandidates(KLCandidateListRef candidates) {
  // A reference equal to the current one skips the collection view; the expand key only follows
  // the new list on the next setState.
  const bool changed = candidates != candidates_;
  candidates_ = std::move(candidates);
  if (changed) candidateView_->setCandidates(candidates_);
}

void KLQwertyCandidateView::setDelegate(TrackedRef<KLCandidateCollectionViewDelegate> delegate) {
  delegate_ = delegate;
  // The strip gets the raw pointer and the panel the tracked reference of the same delegate.
  candidateView_->setCandidateDelegate(delegate.get());
  panel_->setDelegate(delegate);
}

void KLQwertyCandidateView::expandCandidates() {
  const double W = frame().width(), H = frame().height();
  const double row = KLCandidateMetrics::rowHeight();
  if (candidateView_->type() == KLCandidateLayoutType::kStrip) {
    candidateView_->setType(KLCandidateLayoutType::kGrid);
    bringSubviewToFront(candidateView_.get());
    bringSubviewToFront(expandButton_.get());
    const double inputHeight = KLSizeUtil::currentInputViewHeight();
    Rect strip = candidateView_->frame();
    // The grid opens below the visible strip: at H on the tablet, at H/2 elsewhere. H 80, a row of
    // 40 and an input height of 260 give a grid at y 40, 220 high, in a view grown to 260.
    strip.origin.y = state_ == KLQwertyCandidateLook::kTabletStrip ? H : H / 2;
    strip.size.height = inputHeight - row;
    candidateView_->setFrame(strip);
    UV::setHeight(*this, inputHeight);
    expandButton_->shrinkFrameStateInWidth(W);
    // The grown view is raised in its superview so the grid lies over its siblings.
    if (superview()) superview()->bringSubviewToFront(this);
  } else {
    candidateView_->setType(KLCandidateLayoutType::kStrip);
    sendSubviewToBack(candidateView_.get());
    expandButton_->expandFrameStateInWidth(W);
    Rect strip = candidateView_->frame();
    strip.origin.y = 0;
    // The strip returns to y 0, H high on the tablet and H/2 elsewhere.
    strip.size.height = state_ == KLQwertyCandidateLook::kTabletStrip ? H : H / 2;
    candidateView_->setFrame(strip);
    if (superview()) superview()->sendSubviewToBack(this);
  }
  if (auto* delegate = delegate_.get()) {
    // Reported after either direction: true while the grid is open.
    delegate->pushCandidateView(candidateView_->type() == KLCandidateLayoutType::kGrid);
  }
}

void KLQwertyCandidateView::firstCandidateSelected() {
  auto* delegate = delegate_.get();
  // No delegate, no list or an empty list: nothing is selected.
  if (delegate == nullptr || !candidates_ || candidates_->empty()) return;
  const KLCandidateItem& first = candidates_->front();
  // A word candidate goes as a new item holding just its hanzi (empty when it has none), with the
  // word's position; any other item goes as it is, with position 0.
  if (auto word = candidateWord(first)) {
    delegate->selectWordClicked(std::any(KLCandidateItem(word->hanzi().value_or(""))),
                                word->position(), listType_);
  } else {
    delegate->selectWordClicked(std::any(first), 0, listType_);
  }
}

void KLQwertyCandidateView::selectIndex(int index) {
  // Index 0 takes the first-candidate button's path; other indices reach the delegate as taps on
  // the strip.
  if (index == 0) {
    firstCandidateSelected();
  } else if (auto* delegate = delegate_.get()) {
    delegate->candidateView(*candidateView_, index);
  }
}

}  // namespace pavona
