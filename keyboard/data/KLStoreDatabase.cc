#include "keyboard/data/KLStoreDatabase.h"

#include <fstream>
#include <string>

#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "platform/Log.h"

namespace pavona {
namespace {

using platform::Bundle;
using platform::FileManager;
using platform::Log;

constexpr std::string_view kArea = "store";

// Every SQLite file starts with this header; a torn copy or a foreign file does not.
bool looksLikeDatabase(const std::filesystem::path& path) {
  static constexpr std::string_view kHeader("SQLite format 3\0", 16);
  std::ifstream in(path, std::ios::binary);
  std::string bytes(kHeader.size(), '\0');
  return in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())) && bytes == kHeader;
}

bool copySeed(std::string_view resource, const std::filesystem::path& to) {
  auto seed = Bundle::main()->pathForResource(resource, "sqlite");
  if (!seed) {
    Log::error(kArea, "no seed database " + std::string(resource) + ".sqlite in the bundle");
    return false;
  }
  if (!FileManager::copyItem(*seed, to)) {
    Log::error(kArea, "cannot copy the seed database to " + to.string());
    return false;
  }
  return true;
}

// Moves a broken file aside so a fresh seed can take its place without the user's data
// being deleted; each event keeps its own copy.
bool keepAside(const std::filesystem::path& path) {
  auto aside = FileManager::setAside(path);
  if (!aside) return false;
  Log::warning(kArea, path.filename().string() + " is not a database; kept aside as " +
                          aside->filename().string());
  return true;
}

}  // namespace

std::filesystem::path KLStoreDatabase::pathFor(std::string_view fileName) {
  return FileManager::documentsDirectory() / fileName;
}

std::unique_ptr<KLSQLiteDatabase> KLStoreDatabase::openSeeded(std::string_view fileName,
                                                              std::string_view resource) {
  const std::filesystem::path path = pathFor(fileName);
  if (FileManager::fileExists(path) && !looksLikeDatabase(path) && !keepAside(path)) {
    return nullptr;
  }
  if (!FileManager::fileExists(path) && !copySeed(resource, path)) return nullptr;
  bool damaged = false;
  auto database = KLSQLiteDatabase::open(path.string(), &damaged);
  // A database whose pages are broken gets the same treatment as a foreign file, once.
  if (!database && damaged && keepAside(path) && copySeed(resource, path)) {
    database = KLSQLiteDatabase::open(path.string());
  }
  return database;
}

}  // namespace pavona
