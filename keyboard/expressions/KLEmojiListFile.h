#pragma once

#include <filesystem>
#include <functional>

#include "platform/PlistValue.h"

namespace pavona {

/// The one way a list file of the expression pages ("EmojiImage_New.plist" and the like) is
/// written. Every keyboard with full access updates the lists from the server and from the app
/// group's unlock flags, so two programs may write one list at once: a write takes the list's
/// lock (".<file>.lock"), reads the list as it is now, lays the change over it and renames the
/// result only over the file it read; a list another program put there meanwhile is read and
/// the change laid over it again. Nothing is kept when another program holds the lock past the
/// wait: a change comes from the server or the app group, and the next update asks for it again
/// (the list's "since" has not moved, the flag is still set).
class KLEmojiListFile {
 public:
  enum class Result {
    Stored,     // the change is in the file
    Unchanged,  // the list as it is now needed no change
    NoList,     // no list, or none that reads as one: nothing is seeded here
    Held,       // another program holds the list's lock (its line said so)
    Failed,     // the list could not be read or written (said once per cause)
  };
  /// Changes the list read as it is now: true when it changed and must be written. `again` is
  /// true when the change is laid anew over a list another program replaced meanwhile (what it
  /// says in the log it has said already).
  using Change = std::function<bool(platform::PlistValue::Dictionary& list, bool again)>;

  /// Writes `change` into the list at `path` as said above.
  static Result update(const std::filesystem::path& path, const Change& change);
  /// The list's lock file beside it.
  static std::filesystem::path lockName(const std::filesystem::path& path);
};

}  // namespace pavona
