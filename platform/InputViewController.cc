#include "platform/InputViewController.h"

#include "platform/Screen.h"

namespace pavona::platform {

void InputViewController::advanceToNextInputMode() {
  if (hooks_.advanceToNextInputMode) hooks_.advanceToNextInputMode();
}

void InputViewController::dismissKeyboard() {
  if (hooks_.dismissKeyboard) hooks_.dismissKeyboard();
}

void InputViewController::loadView() {
  // The host gives the input view its size; a keyboard's view is transparent by default.
  setView(std::make_shared<View>(Rect{0, 0, Environment::hostKeyboardWidth(), 216}));
  view().setBackgroundColor(Color::clear());
}

}  // namespace pavona::platform
