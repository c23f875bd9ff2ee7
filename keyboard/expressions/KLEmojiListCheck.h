#pragma once

#include <cstddef>
#include <filesystem>

namespace pavona {

/// Whether an expression list file reads as a property list, remembered per file. The check
/// reads and parses the whole list (5 to 60 ms each) at every appearance of the keyboard, so
/// a file whose device, inode, size and modification time are those it had when it last read
/// well is taken as read; a file changed since, by another process or by our own atomic
/// writes (a new inode), is read again. Any thread.
class KLEmojiListCheck {
 public:
  /// True when `path` holds a property list; false when it is missing or does not read.
  static bool reads(const std::filesystem::path& path);
  /// Files read so far by `reads` rather than answered from memory (for tests).
  static std::size_t readCount();
};

}  // namespace pavona
