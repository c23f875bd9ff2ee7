#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace pavona::platform {

/// The one lock between programs sharing a home: an exclusive advisory lock (flock) on a folder
/// or on a lock file of its own, for the object's life, between processes and between threads
/// alike (each lock opens its path anew). It waits two seconds at most for another holder: one
/// stopped or hung while it holds the lock must not hold every other program. Past that, one
/// line says so (once for each name) and `heldElsewhere()` is true: the caller then writes
/// nothing whole that the holder may replace on its return, and keeps its changes. Until the
/// name is taken again, later locks of it in this process try once and do not wait.
///
/// The same record of names held by another serves every layer: the writer's temporaries, the
/// settings' folders, the user dictionary's save lock, the install lock. Once the program ends
/// (`ending()`), all the waits left share one bounded wait: a stopped neighbour costs the end
/// that one wait in all, and what could not be written is kept in the journals.
///
/// Never nest two locks of one path in one thread: the inner one would find it held.
class HomeLock {
 public:
  enum class Wait { Bounded, Never };

  /// Locks `path`: a folder as it is, any other path as a lock file (created where missing,
  /// never through a link). `Wait::Never` tries once and marks nothing held. `heldLine`: what
  /// the one line says when another holds it past the wait (empty: that the changes are kept).
  explicit HomeLock(const std::filesystem::path& path, Wait wait = Wait::Bounded,
                    const std::string& heldLine = {});
  ~HomeLock();
  HomeLock(const HomeLock&) = delete;
  HomeLock& operator=(const HomeLock&) = delete;

  /// Whether the lock is taken.
  bool locked() const { return locked_; }
  /// Whether another holder kept it past the wait (now or at an earlier lock of the name).
  bool heldElsewhere() const { return heldElsewhere_; }

  /// Whether `name` (a lock's path, a temporary's) was held by another past a wait, and not
  /// taken since: its users try once without waiting.
  static bool knownHeld(const std::string& name);
  /// Records that `name` is held by another (true) or was taken (false). True when that
  /// changed the record: the first mark is the one to say in a line.
  static bool markHeld(const std::string& name, bool held);
  /// How long a wait for `name` may last from now: two seconds, none for a name known held,
  /// and after `ending()` what is left of the end's one wait.
  static std::chrono::steady_clock::duration waitFor(const std::string& name);
  /// The program ends: the waits left share one bounded wait from now on.
  static void ending();

 private:
  int fd_ = -1;
  bool locked_ = false;
  bool heldElsewhere_ = false;
};

}  // namespace pavona::platform
