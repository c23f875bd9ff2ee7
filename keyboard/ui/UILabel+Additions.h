#pragma once

#include "platform/Label.h"

namespace pavona::UILabelAdditions {

/// The point size at which the label's text, set on one line, is narrower than the label:
/// factors 1, 0.95, 0.90... (single precision) down to the label's minimum scale factor;
/// the label's own size when none fits or when the minimum factor is above 1.
double getAdjustedFontSize(const platform::Label& label);

}  // namespace pavona::UILabelAdditions
