#include "keyboard/candidates/KLFirstWordLabel.h"

#include "keyboard/candidates/KLCandidateMetrics.h"

namespace pavona {

using platform::Color;

void KLFirstWordLabel::setCandidateStatus(int status) {
  candidateStatus_ = status;
  if (status == 2) {
    setFont(platform::Font::named("HelveticaNeue-Light", 15));
    setBackgroundColor(Color::clear());
    setTextColor(Color::rgb255(253, 116, 106));
    redLayer()->hidden = false;
  } else {
    setLineBreakMode(platform::LineBreakMode::TruncateHead);
    setTextColor(Color::rgb255(153, 153, 153));
    setFont(platform::Font::named("HelveticaNeue-Light", 13));
    redLayer()->hidden = true;
  }
}

std::shared_ptr<platform::Layer> KLFirstWordLabel::redLayer() {
  if (!redLayer_) {
    redLayer_ = std::make_shared<platform::Layer>();
    layer().addSublayer(redLayer_);
    redLayer_->backgroundColor = Color::rgb255(253, 116, 106);
  }
  const double p = KLCandidateMetrics::onePixel();
  redLayer_->frame = {0, bounds().height() - p, bounds().width(), p};
  return redLayer_;
}

}  // namespace pavona
