#pragma once
// The nine-key panel's statuses: which events move the panel from one to another, and what
// each status shows. Pure values, so the table is tested without a panel.

namespace pavona {

/// What the panel's bars hold. The numbers are those the controller and the scenes know.
enum class NineKeyStatus {
  kIdle = 0,
  kComposing = 1,
  kNumbers = 2,
  kEmoticons = 3,
  kSymbols = 4,
};

/// What moves the panel between statuses.
enum class NineKeyEvent {
  kCandidatesFound,   // a search for the digits found candidates
  kCompositionEnded,  // the phrase committed, the last digit deleted, send, a pop-up choice
  kListEntryChosen,   // an emoticon or symbol tapped in the main bar
  kEmoticonKey,       // "^_^"
  kNumberKey,         // "123"
  kSymbolKey,         // "符"
  kPadBack,           // the numeric pad's back key
  kCancelled,         // a swipe on the delete key
  kPanelLeft,         // the panel is taken out: a composition in progress ends
};

/// The lists a status shows, by what they hold; the panel holds the lists themselves.
enum class NineKeyList {
  kNone,
  kComposition,  // the composition's candidates, when it has any
  kSyllables,    // the syllables for the digits left, when there are any (phone)
  kNumbers,
  kEmoticons,
  kChineseSymbols,          // on the main bar: fresh from the symbol store
  kChineseSymbolsReversed,  // the same list, last first
  kEnglishSymbols,
};

/// The option key a status shows selected.
enum class NineKeyOption { kNone, kEmoticons, kNumbers, kSymbols };

/// What the numeric pad does when a status is shown.
enum class NineKeyPad { kKeep, kShow, kHide };

/// What a status shows.
struct NineKeyLooks {
  NineKeyList mainBar;
  NineKeyList column;
  NineKeyOption selected;
  NineKeyPad pad;
  /// The first-candidate button shows in the top-left corner; otherwise the "@" key under it.
  bool firstCandidateButton;
  /// The bar holds one of the panel's own long lists: the expand key always shows, and the
  /// expanded grid needs neither the column nor the delete key below it.
  bool ownList;
};

/// The status an event leads to. A list key enters its list, or leaves it when it is shown.
NineKeyStatus nextStatus(NineKeyStatus status, NineKeyEvent event);
const NineKeyLooks& looksOf(NineKeyStatus status);

}  // namespace pavona
