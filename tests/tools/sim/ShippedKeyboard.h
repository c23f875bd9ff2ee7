#pragma once
// The real keyboard on the shipped data, as a person meets it: the controller in the host
// harness, found by what its keys show. The data are installed once per test program into a
// model home; every keyboard then starts in a fresh copy of it, with fresh shared search
// objects, so that nothing one keyboard learned reaches the next and a run can be repeated
// with `pavona sim` in an empty home folder.

#include <memory>
#include <string>

#include "platform/Screen.h"
#include "platform/TemporaryHome.h"
#include "tools/pavona/sim/SimKeyboard.h"

namespace pavona::sim {

/// Drops the shared search objects and closes the decoder, which follow the home folder only
/// when made again (closing writes the user dictionary: call it while the home exists).
void dropSharedSearch();
/// The settings every keyboard of a test starts with, written into the current home: full
/// access, the panel it opens on ("qwerty" or "ninekey"), and no server to wait for.
void startingSettings(const std::string& panel);

class ShippedKeyboard {
 public:
  struct Options {
    std::string device = "iphone6";  // a `pavona sim --device` name
    bool landscape = false;
    std::string panel = "qwerty";  // or "ninekey"
    bool settleAtStart = true;     // false: keys meet the work the start set going
  };

  explicit ShippedKeyboard(const Options& options);
  ShippedKeyboard();
  ~ShippedKeyboard();
  ShippedKeyboard(const ShippedKeyboard&) = delete;
  ShippedKeyboard& operator=(const ShippedKeyboard&) = delete;

  SimKeyboard& sim() { return *sim_; }
  platform::KeyboardHostHarness& harness() { return sim_->harness(); }
  /// The `pavona sim` options that start the same keyboard ("--device iphone6 --panel ...").
  std::string simOptions() const;

 private:
  Options options_;
  platform::TemporaryHome home_;
  std::unique_ptr<SimKeyboard> sim_;
};

}  // namespace pavona::sim
