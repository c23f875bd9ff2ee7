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

/// The contacts import, as stored in "getuserphone".
enum class KLContactsImport : std::int64_t {
  kNotAsked = 0,  // offered when the keyboard shows with full access
  kImported = 1,
  kDeclined = 2,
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
  /// App group: key clicks on (1); the app stores 2 for off.
  static constexpr const char* kButtonSound = "button_sound";
  /// App group: the user-experience plan joined (1) or not (0).
  static constexpr const char* kUserExperience = "user_experience";
  /// App group: the contacts import (KLContactsImport).
  static constexpr const char* kGetUserPhone = "getuserphone";
  /// App group: when the last contacts import began.
  static constexpr const char* kGetUserPhoneTime = "getuserphonetime";
  /// App group: the keyboard opened the app (to share, or with full access at all).
  static constexpr const char* kSharedTag = "shared_tag";
  /// App group: the expression list a share from the keyboard is to unlock.
  static constexpr const char* kSharedFilename = "shared_filename";
  /// App group: which expression lists a share has unlocked.
  static constexpr const char* kEmojiWordUnlocked = "emojiword";
  static constexpr const char* kEmojiStringUnlocked = "emojistring";
  static constexpr const char* kEmojiImageUnlocked = "emojiimage";
  /// App group: "NO" once the first-launch pages were left.
  static constexpr const char* kIsFirstLaunched = "IsFirstLaunched";
  /// Standard store: a share succeeded; the app no longer offers it.
  static constexpr const char* kShowedState = "showed_state";
  /// Standard store: the last characters committed, for the emoji-word page.
  static constexpr const char* kRecentCharacters = "emojiWord";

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
  static void setKeyClicksOn(bool on);

  static bool userExperienceJoined();
  static void setUserExperienceJoined(bool joined);

  static KLContactsImport contactsImport();
  /// Writes the file at once for the other process to see.
  static void setContactsImport(KLContactsImport state);
};

}  // namespace pavona
