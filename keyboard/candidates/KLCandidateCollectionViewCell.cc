/*
 * A collection-view cell for one candidate: its text sits in a centred label that shrinks to fit
 * the width, above a highlight image that is hidden until the cell is pressed, with a hairline
 * border layer on top. setWord skips an item that sameWord reports as already shown, and formats
 * contact phone entries through shownContactEntry. Each border-flag setter re-runs
 * resetShowBoundsLayout only when its flag really changes, and layoutSubviews re-runs it with the
 * new bounds. The cell clips to its bounds, so any border edge the frame pushes one pixel outside
 * is not drawn.
 */
#include "keyboard/candidates/KLCandidateCollectionViewCell.h"

#include "keyboard/candidates/KLCandidateMetrics.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/ui/KLPalette.h"

namespace pavona {

using platform::Color;
using platform::Rect;

namespace {

// Items holding different alternatives never match. Words match only as the same pointer and
// strings match by value. Every other alternative compares false, so setting it again always
// refreshes the label.
bool sameWord(const KLCandidateItem& a, const KLCandidateItem& b) {
  if (a.index() != b.index()) return false;
  if (const auto* word = std::get_if<std::shared_ptr<KLNineKeyWord>>(&a))
    return *word == std::get<std::shared_ptr<KLNineKeyWord>>(b);
  if (const auto* text = std::get_if<std::string>(&a)) return *text == std::get<std::string>(b);
  return false;  // dictionaries are values: show them again
}

}  // namespace

KLCandidateCollectionViewCell::KLCandidateCollectionViewCell(Rect frame)
    : CollectionViewCell(frame) {
  textLabel_ = std::make_shared<KLLabel>(Rect{0, 0, frame.size.width, frame.size.height});
  textLabel_->setTextAlignment(platform::TextAlignment::Center);
  textLabel_->setBackgroundColor(Color::clear());
  textLabel_->setAutoresizingMask(platform::AutoresizingFlexibleWidth |
                                  platform::AutoresizingFlexibleHeight);
  textLabel_->setAdjustsFontSizeToFitWidth(true);
  textLabel_->setTextColor(Color::black());
  textLabel_->setHighlightedTextColor(Color::whiteColor());
  textLabel_->setLineBreakMode(platform::LineBreakMode::TruncateTail);
  contentView().addSubview(textLabel_);

  borderLayer_ = std::make_shared<platform::Layer>();
  borderLayer_->borderWidth = KLCandidateMetrics::onePixel();
  borderLayer_->borderColor = KLPalette::kHairline;
  layer().addSublayer(borderLayer_);

  setBackgroundColor(Color::clear());
  contentView().setBackgroundColor(Color::clear());

  highlightBackgroundView_ = std::make_shared<platform::ImageView>(
      KLResourceManager::sharedManager()->candidateBackImageHighlight());
  highlightBackgroundView_->setFrame(contentView().bounds());
  highlightBackgroundView_->setHidden(true);
  contentView().addSubview(highlightBackgroundView_);
  // The highlight image stays beneath the label inside the content view, so the text draws over
  // it.
  contentView().sendSubviewToBack(highlightBackgroundView_.get());

  setClipsToBounds(true);
  resetShowBoundsLayout();
}

void KLCandidateCollectionViewCell::setWord(const KLCandidateItem& word) {
  // word_ starts empty, so the first call always sets the text.
  if (word_ && sameWord(*word_, word)) return;
  word_ = word;
  const auto* entry = std::get_if<std::shared_ptr<KLNineKeyWord>>(&word);
  // A null word pointer counts as not a contact, and its text falls back to the empty string.
  const bool contact = entry && *entry && (*entry)->datatype() == KLWordDataType::kContactPhone;
  const std::string text = candidateText(word).value_or("");
  textLabel_->setText(contact ? shownContactEntry(text) : text);
}

void KLCandidateCollectionViewCell::setShowTopBounds(bool show) {
  if (show == showTopBounds_) return;
  showTopBounds_ = show;
  resetShowBoundsLayout();
}

void KLCandidateCollectionViewCell::setShowBottomBounds(bool show) {
  if (show == showBottomBounds_) return;
  showBottomBounds_ = show;
  resetShowBoundsLayout();
}

void KLCandidateCollectionViewCell::setShowShortSeparator(bool show) {
  if (show == showShortSeparator_) return;
  showShortSeparator_ = show;
  resetShowBoundsLayout();
}

void KLCandidateCollectionViewCell::setShowRightSeparator(bool show) {
  if (show == showRightSeparator_) return;
  showRightSeparator_ = show;
  resetShowBoundsLayout();
}

void KLCandidateCollectionViewCell::resetShowBoundsLayout() {
  const double p = KLCandidateMetrics::onePixel();
  const double w = bounds().width(), h = bounds().height();
  Rect frame;
  // The first set flag in this order wins: right separator (a vertical line inset 7 points top and
  // bottom), short separator (a bottom line inset 5 points on each side), top, bottom, then none.
  // Example with p = 0.5, w = 80, h = 40 and no flags: the frame is {-0.5, -0.5, 80.5, 41}, so
  // clipping hides the left, top and bottom edges and only the right edge shows.
  if (showRightSeparator_)
    frame = {w - p, 7, p, h - 14};
  else if (showShortSeparator_)
    frame = {5, h - p, w - 10, p};
  else if (showTopBounds_)
    frame = {-p, 0, w + p, h};
  else if (showBottomBounds_)
    frame = {-p, -p, w + p, h + p};
  else
    frame = {-p, -p, w + p, h + 2 * p};
  borderLayer_->frame = frame;
}

void KLCandidateCollectionViewCell::setHighlighted(bool highlighted) {
  CollectionViewCell::setHighlighted(highlighted);
  // The base state is set first, then the label colour and the highlight image change over 0.25
  // seconds.
  View::animate(0.25, [this, highlighted] {
    textLabel_->setHighlighted(highlighted);
    highlightBackgroundView_->setHidden(!highlighted);
  });
}

void KLCandidateCollectionViewCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  resetShowBoundsLayout();
  // The highlight image is refitted to the new bounds, which setFrame in the constructor alone
  // would not track.
  highlightBackgroundView_->setFrame(bounds());
}

}  // namespace pavona
