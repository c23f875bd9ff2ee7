/*
 * Draws the expanded grid's delete key as a white custom button with normal and highlighted delete
 * images. A one-pixel hairline outline sits on its own sublayer, and setFrame resizes that outline
 * on every frame change.
 */
#include "keyboard/candidates/KLExpandedDeleteButton.h"

#include "keyboard/candidates/KLCandidateMetrics.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/ui/KLPalette.h"

namespace pavona {

KLExpandedDeleteButton::KLExpandedDeleteButton(platform::Rect frame)
    : Button(platform::ButtonType::Custom, frame) {
  borderLayer_ = std::make_shared<platform::Layer>();
  borderLayer_->borderWidth = KLCandidateMetrics::onePixel();
  borderLayer_->borderColor = KLPalette::kHairline;
  layer().addSublayer(borderLayer_);
  auto& rm = *KLResourceManager::sharedManager();
  setImage(rm.deleteNormal(), platform::ControlStateNormal);
  setImage(rm.deleteHighlighted(), platform::ControlStateHighlighted);
  setClipsToBounds(false);
  setBackgroundColor(platform::Color::whiteColor());
  setFrame(frame);
}

void KLExpandedDeleteButton::setFrame(const platform::Rect& frame) {
  Button::setFrame(frame);
  // Skips the outline while borderLayer_ is not yet made; the constructor's own setFrame call at
  // its end sizes it.
  if (!borderLayer_) return;
  const double p = KLCandidateMetrics::onePixel();
  // With p = 0.5 and a 60×40 key, the outline is {-0.5, 0, 60.5, 40.5}.
  borderLayer_->frame = {-p, 0, frame.size.width + p, frame.size.height + p};
}

}  // namespace pavona
