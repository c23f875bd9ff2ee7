/*
 * Checks the nine-key panel's status machine: nextStatus maps a status and an event to the next
 * status, and looksOf maps a status to what the panel shows, meaning the main bar, the column, the
 * selected option, the pad, the first-candidate button and the own-list flag. The first test walks
 * a table of transitions and checks both the status reached and its looks. The second checks that
 * four events lead to idle from each of the five statuses.
 */
#include <gtest/gtest.h>

#include "keyboard/host/NineKeyStatus.h"

namespace pavona {
namespace {

using Status = NineKeyStatus;
using Event = NineKeyEvent;
using List = NineKeyList;
using Option = NineKeyOption;
using Pad = NineKeyPad;

// (status, event) -> (status, what that status shows).
TEST(NineKeyStatusTest, TransitionsAndWhatIsShown) {
  // Each row gives one transition, and every field after `to` describes the looks of the status
  // reached, not of the one left.
  struct Case {
    Status from;
    Event event;
    Status to;
    List mainBar;
    List column;
    Option selected;
    Pad pad;
    bool firstCandidateButton;
    bool ownList;
  };
  // Since looksOf sees only the status reached, every row ending in kIdle expects the same looks:
  // no main bar, Chinese symbols in the column, no option selected and the pad hidden.
  const Case cases[] = {
      // A search that finds candidates shows them, whatever was shown before.
      {Status::kIdle, Event::kCandidatesFound, Status::kComposing, List::kComposition,
       List::kSyllables, Option::kNone, Pad::kKeep, true, false},
      {Status::kComposing, Event::kCandidatesFound, Status::kComposing, List::kComposition,
       List::kSyllables, Option::kNone, Pad::kKeep, true, false},
      {Status::kSymbols, Event::kCandidatesFound, Status::kComposing, List::kComposition,
       List::kSyllables, Option::kNone, Pad::kKeep, true, false},
      // The end of a composition, and every way back, show the symbols in the column.
      {Status::kComposing, Event::kCompositionEnded, Status::kIdle, List::kNone,
       List::kChineseSymbols, Option::kNone, Pad::kHide, true, false},
      {Status::kComposing, Event::kCancelled, Status::kIdle, List::kNone, List::kChineseSymbols,
       Option::kNone, Pad::kHide, true, false},
      {Status::kEmoticons, Event::kListEntryChosen, Status::kIdle, List::kNone,
       List::kChineseSymbols, Option::kNone, Pad::kHide, true, false},
      {Status::kNumbers, Event::kPadBack, Status::kIdle, List::kNone, List::kChineseSymbols,
       Option::kNone, Pad::kHide, true, false},
      // A list key enters its list; the same key again leaves it; another key switches.
      {Status::kComposing, Event::kEmoticonKey, Status::kEmoticons, List::kEmoticons,
       List::kEnglishSymbols, Option::kEmoticons, Pad::kKeep, false, true},
      {Status::kEmoticons, Event::kEmoticonKey, Status::kIdle, List::kNone, List::kChineseSymbols,
       Option::kNone, Pad::kHide, true, false},
      {Status::kEmoticons, Event::kNumberKey, Status::kNumbers, List::kNumbers,
       List::kEnglishSymbols, Option::kNumbers, Pad::kShow, false, false},
      {Status::kNumbers, Event::kNumberKey, Status::kIdle, List::kNone, List::kChineseSymbols,
       Option::kNone, Pad::kHide, true, false},
      {Status::kNumbers, Event::kSymbolKey, Status::kSymbols, List::kChineseSymbols,
       List::kChineseSymbolsReversed, Option::kSymbols, Pad::kKeep, false, true},
      {Status::kSymbols, Event::kSymbolKey, Status::kIdle, List::kNone, List::kChineseSymbols,
       Option::kNone, Pad::kHide, true, false},
      // Taking the panel out ends a composition only; the panel's own lists stay.
      {Status::kComposing, Event::kPanelLeft, Status::kIdle, List::kNone, List::kChineseSymbols,
       Option::kNone, Pad::kHide, true, false},
      {Status::kSymbols, Event::kPanelLeft, Status::kSymbols, List::kChineseSymbols,
       List::kChineseSymbolsReversed, Option::kSymbols, Pad::kKeep, false, true},
  };
  for (const Case& c : cases) {
    // The enums are cast to int so the trace can print them as numbers.
    SCOPED_TRACE(testing::Message()
                 << "from " << static_cast<int>(c.from) << " event " << static_cast<int>(c.event));
    const Status to = nextStatus(c.from, c.event);
    EXPECT_EQ(to, c.to);
    // A reference is enough here, because it is only read before the next row.
    const NineKeyLooks& looks = looksOf(to);
    EXPECT_EQ(looks.mainBar, c.mainBar);
    EXPECT_EQ(looks.column, c.column);
    EXPECT_EQ(looks.selected, c.selected);
    EXPECT_EQ(looks.pad, c.pad);
    EXPECT_EQ(looks.firstCandidateButton, c.firstCandidateButton);
    EXPECT_EQ(looks.ownList, c.ownList);
  }
}

// Events that always lead to idle do so from every status.
TEST(NineKeyStatusTest, WaysBackToIdleFromEveryStatus) {
  // kIdle is included, so these events must also leave an idle panel idle.
  for (Status from : {Status::kIdle, Status::kComposing, Status::kNumbers, Status::kEmoticons,
                      Status::kSymbols}) {
    // kPanelLeft is left out on purpose: from kSymbols it stays in kSymbols, as the table's last
    // row shows.
    for (Event event :
         {Event::kCompositionEnded, Event::kListEntryChosen, Event::kPadBack, Event::kCancelled}) {
      SCOPED_TRACE(testing::Message()
                   << "from " << static_cast<int>(from) << " event " << static_cast<int>(event));
      EXPECT_EQ(nextStatus(from, event), Status::kIdle);
    }
  }
}

}  // namespace
}  // namespace pavona
