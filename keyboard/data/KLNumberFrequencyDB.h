#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace SQLite {
class Database;
}

namespace pavona {

/// Read-only view of the nine-key frequency database ("number_frequency.db",
/// table py_number_freq): for a digit string, its pinyin readings with a weight
/// each. Nothing here writes to the file.
class KLNumberFrequencyDB {
 public:
  using Pair = std::pair<std::string, std::int64_t>;  // reading ("'"-joined), weight

  /// Opens the file read-only. A missing or unreadable file leaves the object
  /// closed (one log line); every lookup then answers an empty list.
  explicit KLNumberFrequencyDB(const std::string& path);
  ~KLNumberFrequencyDB();
  KLNumberFrequencyDB(const KLNumberFrequencyDB&) = delete;
  KLNumberFrequencyDB& operator=(const KLNumberFrequencyDB&) = delete;

  bool isOpen() const { return db_ != nullptr; }
  /// Whether the file opens as the database and has its table; logs nothing.
  static bool readable(const std::string& path);

  /// The (reading, weight) pairs of the digit string ("'" ignored): every row of
  /// the string in row order, each row's pairs in column order up to the first
  /// pair with a NULL reading or a zero weight. Empty on any failure.
  std::vector<Pair> pairsForNumber(std::string_view digits) const;

 private:
  std::unique_ptr<SQLite::Database> db_;
};

}  // namespace pavona
