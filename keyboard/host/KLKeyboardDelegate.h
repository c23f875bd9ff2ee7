#pragma once

#include <optional>
#include <string>

#include "platform/Tracked.h"

namespace pavona {

namespace platform {
class Button;
}

/// What the key panels ask of the keyboard controller. The panels never touch the host's
/// text, the keyboard height or the choice of panel themselves; they say what the user did
/// and the controller does it. Every operation is optional: the defaults do nothing, so a
/// panel without a controller (a scene, a test) simply has no effect on the host.
class KLKeyboardDelegate : public virtual platform::Trackable {
 public:
  virtual ~KLKeyboardDelegate() = default;

  /// Commits text to the host (letters, digits, symbols, space, newline, phrases, date and
  /// contact entries). No text (nil) inserts nothing.
  virtual void twentySixKeyBoardClicked(const std::optional<std::string>& /*text*/) {}
  /// Deletes one character backward in the host.
  virtual void twentySixclearTextAction() {}
  /// The next-keyboard (globe) key.
  virtual void twentySixswitchBtnAction() {}
  /// The nine-key panel's Chinese/English key.
  virtual void nineSwitchToEnglish() {}
  /// Back from English entered through the nine-key panel to nine-key Chinese.
  virtual void twentySixSwitchEnglishToChineseAction() {}
  /// Dismisses the keyboard.
  virtual void pushKeyBoard() {}
  virtual void setKeyBoardHigh() {}
  virtual void setKeyBoardLow() {}
  virtual void setNumberKeyBoardLow() {}
  virtual void setNumberKeyBoardHigh() {}
  /// The settings key (opens or closes the quick settings overlay).
  virtual void settingClicked(platform::Button* /*button*/) {}
  virtual void relayOut26KeyBoard() {}
  /// The panel choice in "keyboard_switch" changed: install the panel it names.
  virtual void switchKeyboard() {}
  /// Inserts expression text unchanged, without learning it.
  virtual void insertEmoji(const std::string& /*text*/) {}
  /// One backward delete for the expression panels.
  virtual void deleteEmoji() {}
  /// Opens the containing application.
  virtual void gotoApp() {}
};

}  // namespace pavona
