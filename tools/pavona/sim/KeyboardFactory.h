#pragma once

#include "platform/KeyboardHostHarness.h"

namespace pavona::sim {

/// Makes the product's keyboard controller; empty while the program is built without one.
platform::KeyboardHostHarness::Factory keyboardControllerFactory();

}  // namespace pavona::sim
