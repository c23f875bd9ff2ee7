#include "keyboard/data/KLNumberFrequencyDB.h"

#include <exception>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "keyboard/data/KLSQLiteDatabase.h"
#include "platform/Log.h"

namespace pavona {
namespace {

constexpr std::string_view kLogArea = "ninekey";

}  // namespace

KLNumberFrequencyDB::KLNumberFrequencyDB(const std::string& path) {
  try {
    db_ = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READONLY);
    // A writer elsewhere may hold the file for a moment: wait rather than read nothing.
    db_->setBusyTimeout(KLSQLiteDatabase::kBusyTimeoutMs);
    // A damaged file opens; it would fail every lookup, one log line per keystroke.
    SQLite::Statement probe(*db_, "SELECT * from py_number_freq where py_number = ?;");
  } catch (const std::exception& e) {
    db_.reset();
    platform::Log::warning(kLogArea, "cannot open number_frequency.db: " + std::string(e.what()) +
                                         "; the keypad spells without it (install pavona again)");
  }
}

KLNumberFrequencyDB::~KLNumberFrequencyDB() = default;

bool KLNumberFrequencyDB::readable(const std::string& path) {
  try {
    SQLite::Database db(path, SQLite::OPEN_READONLY);
    SQLite::Statement query(db, "SELECT * from py_number_freq where py_number = ?;");
    return true;
  } catch (const std::exception&) {
    return false;
  }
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
  } catch (const std::exception& e) {
    // A damaged file or a missing table reads as "nothing known".
    platform::Log::warning(kLogArea, "number_frequency.db lookup failed: " + std::string(e.what()));
    pairs.clear();
  }
  return pairs;
}

}  // namespace pavona
