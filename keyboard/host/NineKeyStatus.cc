/*
 * Moves the nine-key panel between its five statuses and says what each status shows. nextStatus
 * is a pure switch on the event: found candidates lead to composing, each list key enters its list
 * or goes back to idle from it, leaving the panel ends only a composition, and the ending events
 * return to idle. looksOf picks a row of the constant table by the status's number, so the rows
 * must stay in the enum's order.
 */
#include "keyboard/host/NineKeyStatus.h"

#include <iterator>

namespace pavona {

namespace {

using enum NineKeyList;

// By status number.
constexpr NineKeyLooks kLooks[] = {
    // idle
    {.mainBar = kNone,
     .column = kChineseSymbols,
     .selected = NineKeyOption::kNone,
     .pad = NineKeyPad::kHide,
     .firstCandidateButton = true,
     .ownList = false},
    // composing
    {.mainBar = kComposition,
     .column = kSyllables,
     .selected = NineKeyOption::kNone,
     .pad = NineKeyPad::kKeep,
     .firstCandidateButton = true,
     .ownList = false},
    // numbers
    {.mainBar = kNumbers,
     .column = kEnglishSymbols,
     .selected = NineKeyOption::kNumbers,
     .pad = NineKeyPad::kShow,
     .firstCandidateButton = false,
     .ownList = false},
    // emoticons
    {.mainBar = kEmoticons,
     .column = kEnglishSymbols,
     .selected = NineKeyOption::kEmoticons,
     .pad = NineKeyPad::kKeep,
     .firstCandidateButton = false,
     .ownList = true},
    // symbols
    {.mainBar = kChineseSymbols,
     .column = kChineseSymbolsReversed,
     .selected = NineKeyOption::kSymbols,
     .pad = NineKeyPad::kKeep,
     .firstCandidateButton = false,
     .ownList = true},
};

// A list key enters its list, or goes back to idle from it.
NineKeyStatus toggled(NineKeyStatus status, NineKeyStatus list) {
  // Example: the number key in numbers gives idle, but in composing or emoticons it gives numbers,
  // so one list key passes straight from another list to its own.
  return status == list ? NineKeyStatus::kIdle : list;
}

}  // namespace

NineKeyStatus nextStatus(NineKeyStatus status, NineKeyEvent event) {
  switch (event) {
    case NineKeyEvent::kCandidatesFound:
      return NineKeyStatus::kComposing;
    case NineKeyEvent::kEmoticonKey:
      return toggled(status, NineKeyStatus::kEmoticons);
    case NineKeyEvent::kNumberKey:
      return toggled(status, NineKeyStatus::kNumbers);
    case NineKeyEvent::kSymbolKey:
      return toggled(status, NineKeyStatus::kSymbols);
    case NineKeyEvent::kPanelLeft:
      return status == NineKeyStatus::kComposing ? NineKeyStatus::kIdle : status;
    case NineKeyEvent::kCompositionEnded:
    case NineKeyEvent::kListEntryChosen:
    case NineKeyEvent::kPadBack:
    case NineKeyEvent::kCancelled:
      return NineKeyStatus::kIdle;
  }
  // Reached only for an event value outside the named ones; the status is then kept.
  return status;
}

const NineKeyLooks& looksOf(NineKeyStatus status) {
  const auto i = static_cast<unsigned>(status);
  // A number past the table's end, such as a cast of an unlisted value, falls back to the idle row
  // instead of reading beyond the array.
  return kLooks[i < std::size(kLooks) ? i : 0];
}

}  // namespace pavona
