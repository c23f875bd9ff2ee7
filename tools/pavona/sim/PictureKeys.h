#pragma once

#include <string>

#include "platform/View.h"

namespace pavona::sim {

/// The name of a keyboard key drawn as a picture, without words ("backspace", "globe",
/// "中/英", "shift", and the candidate bar's "emoji", "settings", "hide" and "promotion"): the
/// name a script taps it by and the screen reader reads it by. Empty for any other view.
std::string pictureKeyName(platform::View& view);

}  // namespace pavona::sim
