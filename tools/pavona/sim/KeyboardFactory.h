#pragma once

#include "platform/KeyboardHostHarness.h"

namespace pavona::sim {

/// Makes the product's keyboard controller; empty while the program is built without one.
platform::KeyboardHostHarness::Factory keyboardControllerFactory();

/// True while the keyboard is busy before it takes keys (installing its data files).
bool keyboardBusy(platform::InputViewController& controller);

}  // namespace pavona::sim
