#include "keyboard/data/KLStoreDatabase.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include "keyboard/data/KLResourceManager.h"
#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "platform/Log.h"

namespace pavona {
namespace {

namespace fs = std::filesystem;
using platform::Bundle;
using platform::FileIdentity;
using platform::FileKind;
using platform::FileManager;
using platform::Log;

constexpr std::string_view kArea = "store";

bool copySeed(std::string_view resource, const fs::path& to) {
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

// What was said of a file in this run, and the file it was said of: each is said once, and
// a file that cannot be used is not opened again until it changes.
struct Said {
  std::optional<FileIdentity> identity;
  bool unusable = false;
};

std::mutex& saidMutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, Said>& said() {
  static std::map<std::string, Said> files;
  return files;
}

bool knownUnusable(const fs::path& path) {
  std::lock_guard lock(saidMutex());
  auto it = said().find(path.string());
  return it != said().end() && it->second.unusable &&
         it->second.identity == FileManager::identityOf(path);
}

// Remembers that the file was said to be unusable (or read only); false when it was already.
bool markSaid(const fs::path& path, bool unusable = true) {
  std::lock_guard lock(saidMutex());
  Said now{FileManager::identityOf(path), unusable};
  auto [it, added] = said().try_emplace(path.string(), now);
  if (!added && it->second.identity == now.identity && it->second.unusable == unusable) {
    return false;
  }
  it->second = now;
  return true;
}

// Why the file may not be opened for reading, or for writing too.
std::string accessError(const fs::path& path, bool write) {
  const int fd = ::open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return write ? "read-only file system" : "unreadable";
  }
  return std::strerror(errno);
}

using Row = std::vector<std::pair<std::string, KLSqlValue>>;

// The rows of `table` that still read, by rowid: forwards up to a broken page, then
// backwards up to it, so that only the rows on broken pages are lost.
std::map<std::int64_t, Row> readableRows(SQLite::Database& source, const std::string& table) {
  std::map<std::int64_t, Row> rows;
  for (const char* order : {" order by rowid", " order by rowid desc"}) {
    try {
      SQLite::Statement read(source, "select rowid, * from \"" + table + "\"" + order);
      while (read.executeStep()) {
        const std::int64_t rowid = read.getColumn(0).getInt64();
        if (rows.contains(rowid)) break;  // met the rows read from the other side
        Row row;
        bool holds = false;
        for (int i = 1; i < read.getColumnCount(); ++i) {
          row.emplace_back(read.getColumnName(i), KLSQLiteDatabase::valueOf(read.getColumn(i)));
          holds = holds || !std::holds_alternative<std::monostate>(row.back().second);
        }
        // A cell of a page cut short reads as a row of nothing: there is nothing to keep.
        if (holds) rows.emplace(rowid, std::move(row));
      }
    } catch (const std::exception&) {
      // A broken page: the rows beyond it come from the other side.
    }
  }
  return rows;
}

size_t keepRowsOf(const fs::path& aside, const fs::path& fresh);

// Puts the rows of the kept-aside copy that still read into the fresh seed, over the seed's
// rows of the same rowid. The tables are the seed's own, so their names are ours. The count
// of rows kept.
size_t keepReadableRows(const fs::path& aside, const fs::path& fresh) {
  // Read from a copy whose name and format versions are mended: a header byte alone must not
  // lose every row.
  const fs::path copy = aside.parent_path() / ("." + aside.filename().string() + ".reading");
  std::error_code ec;
  fs::copy_file(aside, copy, fs::copy_options::overwrite_existing, ec);
  if (ec) return 0;
  if (std::fstream header(copy, std::ios::binary | std::ios::in | std::ios::out); header) {
    header.seekp(0);
    header.write("SQLite format 3\0", 16);
    header.seekp(18);
    header.write("\1\1", 2);
    // A cut file reads as broken from its first page: its lost pages come back as zeros,
    // broken where they are read, and the pages before them read again.
    unsigned char fields[32] = {};
    header.seekg(0);
    if (header.read(reinterpret_cast<char*>(fields), sizeof fields)) {
      const std::uintmax_t pageSize =
          fields[16] == 0 && fields[17] == 1 ? 65536u : (fields[16] << 8 | fields[17]);
      const std::uintmax_t pages =
          std::uintmax_t{fields[28]} << 24 | fields[29] << 16 | fields[30] << 8 | fields[31];
      header.close();
      if (pages * pageSize > fs::file_size(copy, ec) && pages < (1u << 20) && !ec) {
        fs::resize_file(copy, pages * pageSize, ec);
      }
    }
  }
  const size_t kept = keepRowsOf(copy, fresh);
  fs::remove(copy, ec);
  return kept;
}

size_t keepRowsOf(const fs::path& aside, const fs::path& fresh) {
  size_t kept = 0;
  try {
    SQLite::Database source(aside.string(), SQLite::OPEN_READONLY | SQLITE_OPEN_NOFOLLOW);
    SQLite::Database target(fresh.string(), SQLite::OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW);
    std::vector<std::string> tables;
    SQLite::Statement list(target,
                           "select name from sqlite_master where type = 'table' and name not "
                           "like 'sqlite_%'");
    while (list.executeStep()) tables.push_back(list.getColumn(0).getString());
    SQLite::Transaction transaction(target);
    for (const std::string& table : tables) {
      for (const auto& [rowid, row] : readableRows(source, table)) {
        std::string names = "rowid", marks = "?";
        for (const auto& column : row) {
          names += ", \"" + column.first + "\"";
          marks += ", ?";
        }
        try {
          SQLite::Statement insert(target, "insert or replace into \"" + table + "\" (" + names +
                                               ") values (" + marks + ")");
          insert.bind(1, rowid);
          for (size_t i = 0; i < row.size(); ++i) {
            KLSQLiteDatabase::bind(insert, static_cast<int>(i) + 2, row[i].second);
          }
          insert.exec();
          ++kept;
        } catch (const std::exception&) {
          // A row the seed's table cannot take (a column it lacks) is left in the copy.
        }
      }
    }
    transaction.commit();
  } catch (const std::exception& e) {
    Log::info(kArea, "rows of " + aside.filename().string() + " not kept: " + e.what());
    return 0;
  }
  return kept;
}

// Keeps what stands in the store's place aside and seeds a fresh store there, with what can
// still be read of the old one. `why` says what it was. False (said once) when it cannot be
// moved: it is then left as it is and the store runs without it.
bool replaceAside(const fs::path& path, const FileIdentity& judged, const std::string& why,
                  bool database, std::string_view resource) {
  const auto aside = KLResourceManager::setAside(path, judged);
  if (!aside) {
    if (markSaid(path)) {
      Log::warning(kArea, path.string() + " " + why + " and cannot be kept aside: learning is off");
    }
    return false;
  }
  std::string line = path.filename().string() + " " + why + ": kept aside as " +
                     aside->filename().string() + "; a fresh one starts";
  if (!copySeed(resource, path)) {
    Log::warning(kArea, line);
    return false;
  }
  if (database) {
    const size_t kept = keepReadableRows(*aside, path);
    if (kept > 0) line += " with the " + std::to_string(kept) + " rows that still read";
  }
  Log::warning(kArea, line);
  return true;
}

}  // namespace

fs::path KLStoreDatabase::pathFor(std::string_view fileName) {
  return FileManager::documentsDirectory() / fileName;
}

std::unique_ptr<KLSQLiteDatabase> KLStoreDatabase::openSeeded(std::string_view fileName,
                                                              std::string_view resource,
                                                              bool damaged) {
  const fs::path path = pathFor(fileName);
  if (!damaged && knownUnusable(path)) return nullptr;
  const FileKind kind = FileManager::kindOf(path);
  if (kind == FileKind::Missing) {
    if (!copySeed(resource, path)) return nullptr;
  } else if (kind == FileKind::Unreachable) {
    if (markSaid(path)) {
      Log::warning(kArea, path.string() + " cannot be read (" + accessError(path, false) +
                              "): learning is off; the file is left as it is");
    }
    return nullptr;
  } else if (kind != FileKind::File || damaged) {
    const auto identity = FileManager::identityOf(path);
    const std::string why =
        damaged ? std::string("is damaged")
                : "is " + std::string(FileManager::describe(kind)) + ", not a database";
    if (!identity || !replaceAside(path, *identity, why, kind == FileKind::File, resource)) {
      return nullptr;
    }
  }
  KLSqlFailure failure = KLSqlFailure::None;
  auto database = KLSQLiteDatabase::open(path.string(), &failure);
  if (failure == KLSqlFailure::Damaged) {
    const auto identity = FileManager::identityOf(path);
    if (!identity || !replaceAside(path, *identity, "is damaged", true, resource)) return nullptr;
    database = KLSQLiteDatabase::open(path.string(), &failure);
  }
  if (failure == KLSqlFailure::Denied) {
    if (markSaid(path)) {
      Log::warning(kArea, path.string() + " cannot be read (" + accessError(path, false) +
                              "): learning is off; the file is left as it is");
    }
    return nullptr;
  }
  if (database && database->readOnly() && markSaid(path, false)) {
    // Read as it is; what would be learned is not stored.
    Log::warning(kArea, path.string() + " cannot be written (" + accessError(path, true) +
                            "): learning is off; the file is left as it is");
  }
  return database;
}

}  // namespace pavona
