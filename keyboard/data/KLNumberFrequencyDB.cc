#include "keyboard/data/KLNumberFrequencyDB.h"

#include <exception>
#include <fstream>
#include <string>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include "keyboard/data/KLResourceManager.h"
#include "keyboard/data/KLSQLiteDatabase.h"
#include "platform/Bundle.h"
#include "platform/DispatchQueue.h"
#include "platform/FileManager.h"
#include "platform/Log.h"
#include "platform/Termination.h"

namespace pavona {
namespace {

constexpr std::string_view kLogArea = "ninekey";

}  // namespace

KLNumberFrequencyDB::KLNumberFrequencyDB(const std::string& path) {
  try {
    db_ = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READONLY | SQLITE_OPEN_NOFOLLOW);
    // A writer elsewhere may hold the file for a moment: wait rather than read nothing.
    db_->setBusyTimeout(KLSQLiteDatabase::kBusyTimeoutMs);
    // A damaged file opens; it would fail every lookup, one log line per keystroke.
    SQLite::Statement probe(*db_, "SELECT * from py_number_freq where py_number = ?;");
  } catch (const std::exception& e) {
    db_.reset();
    const std::string line = "cannot open number_frequency.db: " + std::string(e.what()) +
                             "; the keypad spells without it";
    // A program asked to end stops its install where it is: the file may not be in place yet,
    // which says nothing about the install (the next start finishes it).
    if (platform::Termination::requested() || platform::DispatchQueue::ending()) {
      platform::Log::info(kLogArea, line + " (the program is ending)");
    } else {
      platform::Log::warning(kLogArea, line + " (install pavona again)");
    }
  }
}

KLNumberFrequencyDB::~KLNumberFrequencyDB() = default;

bool KLNumberFrequencyDB::readable(const std::string& path) {
  using platform::FileManager;
  if (FileManager::kindOf(path) != platform::FileKind::File) return false;
  const auto shipped = platform::Bundle::main()->pathForResource("number_frequency", "db");
  if (shipped && FileManager::fileSize(*shipped) != FileManager::fileSize(path)) return false;
  static constexpr std::string_view kHeader("SQLite format 3\0", 16);
  std::string header(kHeader.size(), '\0');
  std::ifstream in(path, std::ios::binary);
  if (!in.read(header.data(), static_cast<std::streamsize>(header.size())) || header != kHeader) {
    return false;
  }
  try {
    SQLite::Database db(path, SQLite::OPEN_READONLY | SQLITE_OPEN_NOFOLLOW);
    SQLite::Statement query(db, "SELECT * from py_number_freq where py_number = ?;");
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string KLNumberFrequencyDB::pathInUse(bool damaged) {
  auto manager = KLResourceManager::sharedManager();
  const std::string path = manager->numberPinyinDBPath();
  if (auto shipped = KLResourceManager::bundleCopyForUnreadable("number_frequency.db")) {
    return shipped->string();
  }
  if (!damaged && readable(path)) return path;
  // While an install runs it may put the file in place itself.
  const std::optional<bool> installed = manager->installAgain("number_frequency.db");
  if (installed != false) return path;
  const auto shipped = platform::Bundle::main()->pathForResource("number_frequency", "db");
  if (!shipped || !readable(shipped->string())) return path;
  platform::Log::warning(kLogArea, path +
                                       " does not read and cannot be installed again: the "
                                       "bundle's copy is read in place");
  return shipped->string();
}

std::vector<KLNumberFrequencyDB::Pair> KLNumberFrequencyDB::pairsForNumber(
    std::string_view digits) const {
  std::vector<Pair> pairs;
  if (!db_) return pairs;
  std::string key;
  key.reserve(digits.size());
  for (char c : digits) {
    if (c != '\'') key.push_back(c);
  }
  try {
    SQLite::Statement query(*db_, "SELECT * from py_number_freq where py_number = ?;");
    query.bind(1, key);
    while (query.executeStep()) {
      const int columns = query.getColumnCount();
      for (int k = 1; 2 * k < columns; ++k) {
        const SQLite::Column reading = query.getColumn(2 * k);
        if (reading.isNull()) break;
        std::int64_t weight = 0;
        if (2 * k + 1 < columns) weight = query.getColumn(2 * k + 1).getInt64();
        if (weight == 0) break;
        pairs.emplace_back(reading.getString(), weight);
      }
    }
  } catch (const SQLite::Exception& e) {
    // A damaged file or a missing table reads as "nothing known"; damage is mended by the
    // owner, which opens the file again.
    const int code = e.getErrorCode() & 0xff;
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) {
      damaged_ = true;
    } else {
      platform::Log::warning(kLogArea,
                             "number_frequency.db lookup failed: " + std::string(e.what()));
    }
    pairs.clear();
  } catch (const std::exception& e) {
    platform::Log::warning(kLogArea, "number_frequency.db lookup failed: " + std::string(e.what()));
    pairs.clear();
  }
  return pairs;
}

}  // namespace pavona
