#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "keyboard/data/KLSQLiteDatabase.h"

namespace pavona {

/// Finds and opens a store's database in the keyboard's documents directory, copying its
/// seed from the bundle first when the file is missing. The store's file is judged by what it
/// is: a folder, a link or a special file in its place, or a database that fails its check,
/// is kept aside as "<fileName>.corrupt" (later ones as "<fileName>.corrupt.2", ".3", ...),
/// said in one warning, and a fresh seed takes its place, with the rows that can still be
/// read from the copy kept. A file that may not be read or written is left as it is: one line
/// says so, and the store runs without it (or read only).
class KLStoreDatabase {
 public:
  /// "<documents>/<fileName>"; the documents directory follows the home folder.
  static std::filesystem::path pathFor(std::string_view fileName);
  /// Opens pathFor(fileName), seeded from the bundle resource `resource` of type "sqlite".
  /// `damaged`: a statement of the last connection found the file it opened (this identity)
  /// damaged, so that file is kept aside without another check, when the path still names
  /// it; a file put in its place since (by another process that set it aside) is opened and
  /// judged as any. nullptr when there is no seed to copy or the file cannot be used; said
  /// once for each file. nullptr too, without a wait, while another program holds a file that
  /// is to be set aside, or runs an install: KLSQLiteDatabase::heldElsewhere() then says so,
  /// and the file is set aside at an open once they let go.
  static std::unique_ptr<KLSQLiteDatabase> openSeeded(
      std::string_view fileName, std::string_view resource,
      const platform::FileIdentity* damaged = nullptr);
};

}  // namespace pavona
