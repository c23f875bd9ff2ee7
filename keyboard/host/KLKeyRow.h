#pragma once
// A key of a key panel as one row of data: what it shows, how it looks, what a tap and a hold
// on it do. A panel lists its keys as rows in the order they are stacked; the panel base
// builds them (KLKeyboardBaseView::addKeys) and hands every touch on them to one dispatch.

#include <optional>
#include <string>
#include <utility>

namespace pavona {

/// What a tap on the key does; the panel's dispatch maps each to its handler.
enum class KLKeyAction {
  kNone,
  kLetter,  // types the row's title
  kDigit,   // a keypad key: types the row's digit
  kAt,
  kShift,
  kComma,
  kDelete,  // the delete key, which reports to the panel as its delegate instead
  kSymbols,
  kNumbers,
  kEmoticons,
  kGlobe,
  kPoint,
  kSpace,
  kChineseEnglish,
  kReturn,
};

/// The look of the key; each panel keeps a table of how a kind looks there.
enum class KLKeyKind {
  kLetter,       // white, the panel's letter font
  kFunction,     // grey, lighter when pressed or selected
  kPunctuation,  // white with a black title
  kList,         // grey with a black title that takes the brand colour when selected
  kSpace,
  kReturn,
  kDelete,  // a KLDeleteBtn
};

/// What holding the key does.
enum class KLKeyHold {
  kNone,
  kPopUp,  // after half a second the long-press pop-up opens over the key
  kLock,   // at once (a tenth of a second): a shift key held down
};

/// The touches a key reports, besides holds.
enum class KLKeyEvent {
  kTapped,           // touch up inside
  kDown,             // touch down
  kReleasedOutside,  // touch up outside, or a touch the system cancelled
  kTappedAgain,      // the second touch down of a quick double tap
};

/// How far the key takes touches beyond its frame, in points.
struct KLKeyReach {
  float top = 0, right = 0, bottom = 0, left = 0;
};

struct KLKeyRow {
  KLKeyRow() = default;
  KLKeyRow(KLKeyAction action, std::optional<std::string> title, KLKeyKind kind, int tag = 0)
      : action(action), tag(tag), title(std::move(title)), kind(kind) {}

  KLKeyAction action = KLKeyAction::kNone;
  /// 0: no tag (found by action instead).
  int tag = 0;
  std::optional<std::string> title;
  KLKeyKind kind = KLKeyKind::kFunction;
  /// Image names for the normal, highlighted and selected states.
  std::optional<std::string> image, highlightedImage, selectedImage;
  KLKeyHold hold = KLKeyHold::kNone;
  KLKeyReach reach;
  /// The keypad digit the key stands for (1 to 9 on the nine-key panel); 0 for other keys.
  int digit = 0;
};

}  // namespace pavona
