/*
 * Switches the composing-pinyin label between its two looks. It keeps a one-pixel underline layer,
 * made on first use, fitted to the label's bottom edge.
 */
#include "keyboard/candidates/KLFirstWordLabel.h"

#include "keyboard/candidates/KLCandidateMetrics.h"
#include "keyboard/ui/KLPalette.h"

namespace pavona {

using platform::Color;

void KLFirstWordLabel::setCandidateStatus(KLCandidateStatus status) {
  candidateStatus_ = status;
  if (status == KLCandidateStatus::kExpanded) {
    setFont(platform::Font::named("HelveticaNeue-Light", 15));
    setBackgroundColor(Color::clear());
    setTextColor(KLPalette::kBrand);
    // Going through redLayer() here also fits the underline to the current bounds before showing
    // it.
    redLayer()->hidden = false;
  } else {
    setLineBreakMode(platform::LineBreakMode::TruncateHead);
    setTextColor(KLPalette::kCaption);
    setFont(platform::Font::named("HelveticaNeue-Light", 13));
    redLayer()->hidden = true;
  }
}

std::shared_ptr<platform::Layer> KLFirstWordLabel::redLayer() {
  if (!redLayer_) {
    redLayer_ = std::make_shared<platform::Layer>();
    layer().addSublayer(redLayer_);
    redLayer_->backgroundColor = KLPalette::kBrand;
  }
  // Fitting it on every call keeps the underline at the bottom after a resize: a 30-high label
  // with onePixel() at 0.5 puts it at y 29.5.
  const double p = KLCandidateMetrics::onePixel();
  redLayer_->frame = {0, bounds().height() - p, bounds().width(), p};
  return redLayer_;
}

}  // namespace pavona
