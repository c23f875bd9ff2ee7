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
  /// Whether the file is as shipped, as far as a cheap look tells: a file (not a folder or a
  /// link), of the bundle's copy's size, a database with its table. Logs nothing. Checking it
  /// whole costs some 80 ms on this size; a broken page shows at its first lookup instead.
  static bool readable(const std::string& path);
  /// Where the database is read from: its file in the documents directory, installed again
  /// from the bundle (one line) when it is not `readable`, or, where that cannot be done (a
  /// read-only home), the bundle's own copy in place. `damaged`: a lookup found the file
  /// damaged, so it is installed again whatever the look says.
  static std::string pathInUse(bool damaged = false);

  /// The (reading, weight) pairs of the digit string ("'" ignored): every row of
  /// the string in row order, each row's pairs in column order up to the first
  /// pair with a NULL reading or a zero weight. Empty on any failure.
  std::vector<Pair> pairsForNumber(std::string_view digits) const;
  /// Whether a lookup found the file damaged; its owner then opens `pathInUse` again.
  bool damaged() const { return damaged_; }

 private:
  std::unique_ptr<SQLite::Database> db_;
  mutable bool damaged_ = false;
};

}  // namespace pavona
