#pragma once
// The keyboard's own settings, read and written through typed accessors so that a key's name
// and its stored values live in one place. The stored forms are the ones the app and older
// versions wrote; unknown stored values pass through unchanged.

#include <cstdint>

namespace pavona {

/// The panel the keyboard shows, as stored in "keyboard_switch".
enum class KLKeyboardSwitch : std::int64_t {
  kNineKey = 0,
  kQwertyChinese = 1,
  /// 26-key English entered from the nine-key panel: 中/英 goes back there.
  kEnglishFromNineKey = 2,
  /// 26-key English entered from 26-key pinyin: 中/英 goes back there.
  kEnglishFromQwerty = 3,
};

class KLSettings {
 public:
  /// Standard store: the panel choice.
  static constexpr const char* kKeyboardSwitch = "keyboard_switch";
  /// Standard store: the tablet candidate column's side, 0 left, anything else right; also
  /// the name of the notification posted when it changes.
  static constexpr const char* kLeftOrRight = "left_or_right";
  /// Standard store: the delete-gesture hint was shown (1) or not yet (0).
  static constexpr const char* kDeleteImageShow = "deleteimageshow";
  /// App group: key clicks on (1).
  static constexpr const char* kButtonSound = "button_sound";

  static KLKeyboardSwitch keyboardSwitch();
  /// Stores the choice; `flush` writes the file at once for the other process to see.
  static void setKeyboardSwitch(KLKeyboardSwitch choice, bool flush = false);
  /// The stored choice is 26-key pinyin.
  static bool qwertyChinese() { return keyboardSwitch() == KLKeyboardSwitch::kQwertyChinese; }

  /// The tablet column's side as stored (0 left); absent is 0.
  static int leftOrRight();
  static void setLeftOrRight(int side);
  static bool candidatesOnRight() { return leftOrRight() != 0; }

  static bool deleteHintShown();
  /// Marks the hint shown and writes the file at once.
  static void setDeleteHintShown();

  static bool keyClicksOn();
};

}  // namespace pavona
