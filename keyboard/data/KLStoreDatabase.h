#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "keyboard/data/KLSQLiteDatabase.h"

namespace pavona {

/// Finds and opens a store's database in the keyboard's documents directory, copying its
/// seed from the bundle first when the file is missing.
class KLStoreDatabase {
 public:
  /// "<documents>/<fileName>"; the documents directory follows the home folder.
  static std::filesystem::path pathFor(std::string_view fileName);
  /// Copies the bundle resource `resource` of type "sqlite" to pathFor(fileName) when that file
  /// is missing, then opens it. A file that is not a database is kept aside as
  /// "<fileName>.corrupt" (later ones as "<fileName>.corrupt.2", ".3", ...) and replaced by a
  /// fresh seed. nullptr (logged) when there is no
  /// seed to copy or the database cannot be opened.
  static std::unique_ptr<KLSQLiteDatabase> openSeeded(std::string_view fileName,
                                                      std::string_view resource);
};

}  // namespace pavona
