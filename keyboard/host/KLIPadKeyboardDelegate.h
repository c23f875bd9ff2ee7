#pragma once

#include "keyboard/host/KLKeyboardDelegate.h"

namespace pavona {

/// The tablet panel's delegate (the keyboard controller): the same operations as the key
/// panels' delegate, which the tablet panel hands on to both of its key panels.
class KLIPadKeyboardDelegate : public KLKeyboardDelegate {};

}  // namespace pavona
