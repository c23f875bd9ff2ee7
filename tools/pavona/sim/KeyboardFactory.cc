/*
 * Gives the host harness a factory that makes a new keyboard controller each call, and reports
 * whether a given controller is that keyboard, still installing.
 */
#include "tools/pavona/sim/KeyboardFactory.h"

#include "keyboard/host/KeyboardViewController.h"

namespace pavona::sim {

platform::KeyboardHostHarness::Factory keyboardControllerFactory() {
  return [] { return std::make_shared<KeyboardViewController>(); };
}

bool keyboardBusy(platform::InputViewController& controller) {
  // Controllers of any other kind never count as busy.
  auto* keyboard = dynamic_cast<KeyboardViewController*>(&controller);
  return keyboard != nullptr && keyboard->isInstalling();
}

}  // namespace pavona::sim
