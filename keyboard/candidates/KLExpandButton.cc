/*
 * Sets the expand key's frame, background and image for one of two looks, both pinned to the right
 * end of a strip whose width the caller passes. The background depends on the key's kind, with the
 * tablet flag checked before the 26-key flag, and every image comes from the shared resource
 * manager.
 */
#include "keyboard/candidates/KLExpandButton.h"

#include "keyboard/candidates/KLCandidateMetrics.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/ui/KLSettings.h"

namespace pavona {

using platform::Color;
using platform::ControlStateNormal;

KLExpandButton::KLExpandButton(platform::Rect frame) : Button(platform::ButtonType::Custom, frame) {
  setClipsToBounds(false);
}

void KLExpandButton::applyTabletBackground() {
  auto& rm = *KLResourceManager::sharedManager();
  setBackgroundColor(Color::clear());
  const bool side = KLSettings::candidatesOnRight();
  // The plus background when candidatesOnRight is on, the right background otherwise.
  setBackgroundImage(side ? rm.expandButtonBackgroundPlus() : rm.expandButtonBackgroundRight(),
                     ControlStateNormal);
}

void KLExpandButton::expandFrameStateInWidth(double width) {
  auto& rm = *KLResourceManager::sharedManager();
  double height = KLCandidateMetrics::rowHeight();
  if (iPadSelectButton_) {
    applyTabletBackground();
    height = 50;
  } else if (qwertyExpandButton_) {
    setBackgroundImage(nullptr, ControlStateNormal);
  } else {
    setBackgroundImage(rm.expandButtonBackgroundPlus(), ControlStateNormal);
  }
  // A strip 320 wide gives {280, 0, 40, height}.
  setFrame({width - 40, 0, 40, height});
  setTitle(std::nullopt, ControlStateNormal);
  setImage(rm.candidateExpandImage(), ControlStateNormal);
}

void KLExpandButton::shrinkFrameStateInWidth(double width) {
  auto& rm = *KLResourceManager::sharedManager();
  double w, h;
  if (iPadSelectButton_) {
    // A strip 632 wide gives 79, and one 631 wide gives 75.
    w = width >= 632 ? 79 : 75;
    h = 50;
    applyTabletBackground();
  } else {
    // A quarter of the bar whatever width is passed: a bar 320 wide gives 80.
    w = KLCandidateMetrics::barWidth() / 4;
    h = KLCandidateMetrics::rowHeight();
    setBackgroundImage(rm.expandButtonBackground(), ControlStateNormal);
  }
  setFrame({width - w, 0, w, h});
  setTitleColor(Color::black(), ControlStateNormal);
  setImage(rm.candidateShrinkImage(), ControlStateNormal);
}

}  // namespace pavona
