#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/PlistValue.h"

namespace pavona::platform {

/// What a writer of a file kept when another program held the file's lock as it ended: a
/// journal of the writer's own beside the file, ".<file>.pending.<pid>.<n>", a property list
/// written whole. The next save of the file, under its lock, takes in every journal there
/// (oldest first) and removes them once its own write is committed. A journal that does not
/// read as one is set aside ("<journal>.corrupt") with one line and never taken in.
class HomeJournal {
 public:
  /// `file`: the file the journals belong to; `area`: the log's area for the lines.
  HomeJournal(std::filesystem::path file, std::string area);

  /// Writes `contents` into a new journal of this program's own and says in one line that
  /// `what` (e.g. "the changes to <file>") are kept there because another program holds
  /// `lock`; when that hold was said already, the line is news only with --verbose: one
  /// warning a held name. False when it could not be written (the writer said why).
  bool write(const PlistValue& contents, const std::string& what,
             const std::filesystem::path& lock) const;

  /// Calls `merge` with each journal's contents, oldest first; those it refuses (false) are
  /// damaged and set aside. Returns the journals merged, to be removed once the save that
  /// holds them is committed. Call under the file's lock.
  std::vector<std::filesystem::path> take(
      const std::function<bool(const PlistValue&)>& merge) const;

  /// Removes journals `take` returned.
  static void remove(const std::vector<std::filesystem::path>& journals);

  /// Whether `name` is a journal of the file (not a temporary of one, not one set aside).
  bool isJournal(const std::string& name) const;

 private:
  std::filesystem::path file_;
  std::string area_;
  std::string prefix_;  // ".<file>.pending."
};

}  // namespace pavona::platform
