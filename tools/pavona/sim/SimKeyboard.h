#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/CollectionView.h"
#include "platform/KeyboardHostHarness.h"
#include "platform/View.h"
#include "tools/pavona/sim/SimScript.h"

namespace pavona::sim {

/// Lets what a touch started finish anywhere in the program: every background queue idle and
/// the main loop's pending work run (a hand-back may queue more background work), within
/// reason.
void settleBackgroundWork();

/// The keyboard as a person at a phone sees it: the keyboard controller in the host harness,
/// found by what its keys show. Runs scripts headless and serves the desktop window.
/// Main thread only.
class SimKeyboard {
 public:
  /// Shows the keyboard and, unless `settleAtStart` is false, lets the background work its
  /// appearance started finish (a benchmark types at once to time a keystroke that meets it).
  SimKeyboard(platform::KeyboardHostHarness::Factory factory, platform::DeviceProfile device,
              bool landscape, bool settleAtStart = true);

  platform::KeyboardHostHarness& harness() { return harness_; }
  /// What the host text field holds.
  std::string hostText() const;

  /// What the candidate list on screen shows, in order (the list `pick:N` taps); empty when
  /// none is shown.
  std::vector<std::string> candidates();

  /// The key a finger can tap (shown, front-most, taking touches) whose title (or label) is
  /// `key`, or the view tagged "#TAG"; on the keypad a digit or letter finds the key that
  /// carries it (6 and n are MNO). Null when none is there.
  platform::View* findKey(const std::string& key);
  /// Where a finger goes for `key`: the centre of the key found, or the point "@X,Y" (in the
  /// keyboard's coordinates); nothing when no key shows it.
  std::optional<platform::Point> locate(const std::string& key);
  /// Fingers put down by `press:` and not lifted yet.
  std::size_t fingersDown() const { return fingers_.size(); }
  /// The error for a key that is not there, naming the keys that are.
  std::string missingKey(const std::string& key);
  /// Runs one step; an error message when it could not be done.
  std::optional<std::string> run(const SimStep& step);
  /// Runs a whole script; the first error, naming the step by its number.
  std::optional<std::string> runScript(std::string_view script);
  /// Runs parsed steps; the first error, naming the step by its number.
  std::optional<std::string> runSteps(const std::vector<SimStep>& steps);
  /// Lets what a touch started finish: background searches, their hand-back to the main
  /// loop and the layout that follows, as the phone would before the next touch.
  void settle();

 private:
  std::optional<std::string> tapKey(const std::string& key);
  std::optional<std::string> pick(const SimStep& step);
  // A candidate on screen: a view to tap (the first candidate shown large) or a list item.
  struct Shown {
    std::string text;
    platform::View* target = nullptr;
    platform::CollectionView* list = nullptr;
    int item = 0;
  };
  std::vector<Shown> shownCandidates();
  std::optional<std::string> tapCandidate(const Shown& candidate);

  platform::KeyboardHostHarness harness_;
  std::vector<int> fingers_;
};

}  // namespace pavona::sim
