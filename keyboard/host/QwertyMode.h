#pragma once
// The QWERTY panel's modes: the language it types in, the shift key and the list a list key
// holds open; what each key does to them and what each mode shows, as two tables. Pure values,
// so the tables are tested without a panel; the panel carries out what goes with a change
// (commits, the controller's height changes, animations).

#include <optional>
#include <string_view>

#include "keyboard/ui/KLSettings.h"

namespace pavona {

/// The panel's language. The numbers are the panel's `ceStatus`, which the controller reads.
enum class QwertyLanguage {
  kEnglish = 0,
  kChinese = 1,
  kEnglishFromNineKey = 2,  // keeps the nine-key keyboard's size; 中/英 goes back there
};

/// The shift key. The numbers are the panel's `englishStatus`.
enum class QwertyShift {
  kOff = 0,
  kOnce = 1,    // upper case for the next letter
  kLocked = 2,  // upper case until shift is tapped or, when held, let go
};

/// The list a list key holds open on the bar (its key shows selected).
enum class QwertyList { kNone, kSymbols, kNumbers };

struct QwertyMode {
  QwertyLanguage language = QwertyLanguage::kChinese;
  QwertyShift shift = QwertyShift::kOff;
  QwertyList list = QwertyList::kNone;

  bool chinese() const { return language == QwertyLanguage::kChinese; }
  bool operator==(const QwertyMode&) const = default;
};

/// Keys and events that change the mode and do not depend on the stored panel choice.
enum class QwertyModeKey {
  kShift,           // a tap on shift (in Chinese the comma key in its place: no change)
  kShiftDoubleTap,  // the second touch of a quick double tap on shift
  kShiftHeld,       // shift held down for a tenth of a second
  kShiftReleased,   // the held shift let go, or its press taken away
  kLetter,          // a letter key typed
  kSymbols,         // "符"
  kNumbers,         // "123", or the numeric panel's back key
  kRelayout,        // the panel laid out afresh
};

/// Keys and events that change the language. Where they lead, and what is stored as the panel
/// choice ("keyboard_switch"), follows the stored choice, not only the panel's language.
enum class QwertyLanguageKey {
  kChineseEnglish,    // the 中/英 key
  kToEnglish,         // `initToEnglish`: the controller's relayout in English
  kToChinese,         // `initToChinese`: ... in Chinese
  kToNineKeyEnglish,  // `goToNineEnglishState`: English asked for by the nine-key panel
};

/// A language key's outcome: the new mode and the panel choice to store, if one is written.
/// The 中/英 key's stored value tells where it led: English (from Chinese), the nine-key
/// panel, or Chinese; none when it led nowhere.
struct QwertyModeStep {
  QwertyMode mode;
  std::optional<KLKeyboardSwitch> store;
};

/// What a mode shows.
struct QwertyModeLooks {
  bool composes;     // letters compose pinyin; otherwise they are typed as they are
  bool shiftKey;     // the shift key in the third row; otherwise the comma key
  bool atKey;        // the "@" key at the end of the third row (eight keys, not seven)
  bool chineseArea;  // the Chinese candidate area, and Chinese symbols in the tablet strip
  std::string_view pointTitle;
  std::string_view spaceTitle;
  std::string_view languageImage;  // the 中/英 key's image
  bool shiftSelected;
  std::string_view shiftSelectedImage;
  bool upperCase;  // letters are typed in upper case
  bool symbolsSelected;
  bool numbersSelected;
};

QwertyMode nextMode(const QwertyMode& mode, QwertyModeKey key);
QwertyModeStep nextMode(const QwertyMode& mode, QwertyLanguageKey key, KLKeyboardSwitch stored);
QwertyModeLooks looksOf(const QwertyMode& mode);

/// The language for a `ceStatus` number; any number but 1 and 2 is English.
QwertyLanguage qwertyLanguage(int ceStatus);

}  // namespace pavona
