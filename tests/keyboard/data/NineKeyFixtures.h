/*
 * Fixtures for nine-key tests: a temporary folder, a writer for a py_number_freq SQLite table, and
 * a fixture that installs a bundle holding a small syllable table. SyllableTableFixture replaces
 * process-wide state in its constructor, setting a new main bundle and then a new shared
 * KLResourceManager. Its destructor undoes this in reverse order. It restores the earlier main
 * bundle, but it sets the shared manager to null instead of restoring an earlier one.
 */
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "keyboard/data/KLResourceManager.h"
#include "platform/Bundle.h"
#include "platform/PlistValue.h"
#include "platform/PropertyList.h"
#include "platform/TemporaryHome.h"

namespace pavona::test {

/// A fresh folder per test, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pavona-ninekey-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place. On failure path_ stays empty, so path() yields an
    // empty path and the destructor removes nothing.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// One row of py_number_freq: the digits and up to three (reading, weight) pairs;
/// a missing reading is stored as NULL.
struct FrequencyRow {
  std::string number;
  std::vector<std::pair<std::optional<std::string>, std::int64_t>> pairs;
};

/// Writes a nine-key frequency database with three pair columns.
inline void writeFrequencyDB(const std::filesystem::path& file,
                             const std::vector<FrequencyRow>& rows) {
  SQLite::Database db(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec(
      "CREATE TABLE py_number_freq (py_number TEXT, note TEXT, py1 TEXT, freq1 INTEGER,"
      " py2 TEXT, freq2 INTEGER, py3 TEXT, freq3 INTEGER)");
  for (const auto& row : rows) {
    // The statement is prepared anew for each row, so no reset is needed between inserts.
    SQLite::Statement insert(db, "INSERT INTO py_number_freq VALUES (?, '', ?, ?, ?, ?, ?, ?)");
    insert.bind(1, row.number);
    for (std::size_t i = 0; i < 3; ++i) {
      // Column 1 is py_number and note is a literal, so pair i binds its reading at 2, 4 or 6 and
      // its weight one column after; i=1 gives py2 at 4 and freq2 at 5.
      const int column = 2 + static_cast<int>(i) * 2;
      // A pair whose reading is absent still stores its weight. Pairs past the row's count get
      // NULL in both columns, and pairs past the third are never written.
      if (i < row.pairs.size() && row.pairs[i].first) {
        insert.bind(column, *row.pairs[i].first);
      } else {
        insert.bind(column);
      }
      if (i < row.pairs.size()) {
        insert.bind(column + 1, row.pairs[i].second);
      } else {
        insert.bind(column + 1);
      }
    }
    insert.exec();
  }
}

/// A fresh home and a bundle whose "pinyin_number.plist" holds a small syllable
/// table chosen to make segmentations ambiguous: xi/yi/zi share 94, xian/zhan
/// share 9426, ni/mi share 64, and key 8 starts no syllable of the digits used.
class SyllableTableFixture {
 public:
  SyllableTableFixture() {
    using platform::PlistValue;
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>
        table = {
            {"a", {{"a", "2"}, {"an", "26"}}},
            {"h", {{"hao", "426"}}},
            {"j", {{"jing", "5464"}}},
            {"l", {{"ling", "5464"}}},
            {"m", {{"mi", "64"}}},
            {"n", {{"ni", "64"}, {"nian", "6426"}}},
            {"t", {{"ta", "82"}}},
            {"x", {{"xi", "94"}, {"xia", "942"}, {"xian", "9426"}}},
            {"y", {{"yi", "94"}}},
            {"z", {{"zi", "94"}, {"zhan", "9426"}}},
        };
    PlistValue::Dictionary root;
    for (const auto& [letter, syllables] : table) {
      PlistValue::Array entries;
      for (const auto& [syllable, digits] : syllables) {
        // Each letter maps to an array of one-entry dictionaries from syllable to its digit
        // string, e.g. "x" holds xi→94, xia→942, xian→9426.
        entries.emplace_back(PlistValue::Dictionary{{syllable, PlistValue(digits)}});
      }
      root.emplace(letter, std::move(entries));
    }
    bundle_ = home_.path() / "bundle";
    std::filesystem::create_directories(bundle_);
    platform::PropertyList::writeFile(bundle_ / "pinyin_number.plist", PlistValue(std::move(root)));
    // setMain returns the bundle it replaced, which the destructor puts back.
    previousBundle_ = platform::Bundle::setMain(std::make_shared<platform::Bundle>(bundle_));
    KLResourceManager::setSharedManager(std::make_shared<KLResourceManager>());
  }
  ~SyllableTableFixture() {
    // The manager is cleared before the bundle is restored, the reverse of the order the
    // constructor set them.
    KLResourceManager::setSharedManager(nullptr);
    platform::Bundle::setMain(previousBundle_);
  }
  SyllableTableFixture(const SyllableTableFixture&) = delete;
  SyllableTableFixture& operator=(const SyllableTableFixture&) = delete;

  const std::filesystem::path& home() const { return home_.path(); }

 private:
  platform::TemporaryHome home_;
  std::filesystem::path bundle_;
  std::shared_ptr<platform::Bundle> previousBundle_;
};

}  // namespace pavona::test
