#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Tracked.h"
#include "platform/WorkGroup.h"

namespace pavona {

/// One server update of an expression list, as a keyboard appearance started it: for the home
/// folder in use then, on behalf of an owner (the keyboard's controller) and as work of its
/// group. It writes into that home or nowhere: once the home has been replaced, the owner has
/// gone or its group has stopped, its exchange stops and what it would have written is
/// dropped. One update of each list runs at a time: begin()
/// gives nothing while an update of the same list is on, so a later appearance skips it; the
/// list is free again when the last copy of its job has gone. Copies may travel to any thread.
class KLEmojiUpdateJob {
 public:
  /// On the main thread: a job for `list` (a page's class name) in the current home, or none
  /// while an update of that list is on.
  static std::optional<KLEmojiUpdateJob> begin(std::string list, platform::Owner owner,
                                               platform::WorkGroup work);
  /// A job in the current home, of `work` alone, that holds no list (tests and tools).
  static KLEmojiUpdateJob inCurrentHome(platform::WorkGroup work);

  /// The documents folder of the job's home, where the lists live.
  const std::filesystem::path& documents() const { return documents_; }
  const platform::Owner& owner() const { return owner_; }
  /// The group the job's work and exchanges belong to.
  const platform::WorkGroup& work() const { return work_; }
  /// Whether the work is still wanted: its owner is alive, its group runs and its home is
  /// still the one in use. Ask it before each step that reads settings or writes files.
  bool wanted() const;
  /// Whether an update of `list` is on.
  static bool isRunning(std::string_view list);

 private:
  struct Hold;
  KLEmojiUpdateJob(platform::Owner owner, platform::WorkGroup work, std::shared_ptr<Hold> hold);

  std::filesystem::path home_;
  std::filesystem::path documents_;
  platform::Owner owner_;
  platform::WorkGroup work_;
  std::shared_ptr<Hold> hold_;
};

}  // namespace pavona
