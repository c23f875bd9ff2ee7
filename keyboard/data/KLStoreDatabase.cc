#include "keyboard/data/KLStoreDatabase.h"

#include <algorithm>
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
#include "platform/FileWriter.h"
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

// Seeds the store where nothing stands: a store another process seeded (and may already
// write) first is kept. False only when the seed could not be put there.
bool copySeed(std::string_view resource, const fs::path& to) {
  auto seed = Bundle::main()->pathForResource(resource, "sqlite");
  if (!seed) {
    Log::error(kArea, "no seed database " + std::string(resource) + ".sqlite in the bundle");
    return false;
  }
  const fs::path temporary = to.parent_path() / ("." + to.filename().string() + ".seeding");
  std::string error;
  if (!platform::FileWriter::copyFile(*seed, to, temporary, &error, false) && error != "exists") {
    Log::error(kArea, "cannot copy the seed database to " + to.string() + ": " + error);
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

void addRowsThroughIndexes(SQLite::Database& source, const std::string& table,
                           std::map<std::int64_t, Row>& rows);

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
  addRowsThroughIndexes(source, table, rows);
  return rows;
}

// The rows of `table` the scan did not read, in part, through each of its indexes: an index
// holds its columns and the rowid apart from the table, so a broken page of the table (its
// root one even) leaves what the indexes hold. Columns of several indexes of one rowid make
// one row; the others are NULL.
void addRowsThroughIndexes(SQLite::Database& source, const std::string& table,
                           std::map<std::int64_t, Row>& rows) {
  std::vector<std::string> indexes;
  try {
    SQLite::Statement list(source,
                           "select name from sqlite_master where type = 'index' and tbl_name = ?");
    list.bind(1, table);
    while (list.executeStep()) indexes.push_back(list.getColumn(0).getString());
  } catch (const std::exception&) {
    return;
  }
  std::map<std::int64_t, Row> found;
  for (const std::string& index : indexes) {
    std::vector<std::string> columns;
    try {
      SQLite::Statement info(source, "select name from pragma_index_info(?)");
      info.bind(1, index);
      while (info.executeStep()) {
        if (info.getColumn(0).isNull()) break;  // an index on an expression: not a column
        columns.push_back(info.getColumn(0).getString());
      }
    } catch (const std::exception&) {
      continue;
    }
    if (columns.empty()) continue;
    // Only the index's own columns and the rowid, in its order: read from the index alone.
    std::string names, order;
    for (const std::string& column : columns) {
      names += ", \"" + column + "\"";
      order += std::string(order.empty() ? "" : ", ") + "\"" + column + "\"";
    }
    try {
      SQLite::Statement read(source, "select rowid" + names + " from \"" + table +
                                         "\" indexed by \"" + index + "\" order by " + order);
      while (read.executeStep()) {
        const std::int64_t rowid = read.getColumn(0).getInt64();
        if (rows.contains(rowid)) continue;
        Row& row = found[rowid];
        for (int i = 1; i < read.getColumnCount(); ++i) {
          const std::string name = read.getColumnName(i);
          const bool known = std::any_of(row.begin(), row.end(),
                                         [&](const auto& column) { return column.first == name; });
          if (!known) row.emplace_back(name, KLSQLiteDatabase::valueOf(read.getColumn(i)));
        }
      }
    } catch (const std::exception&) {
      // A broken page of this index: what it gave so far is kept.
    }
  }
  for (auto& [rowid, row] : found) {
    const bool holds = std::any_of(row.begin(), row.end(), [](const auto& column) {
      return !std::holds_alternative<std::monostate>(column.second);
    });
    if (holds) rows.emplace(rowid, std::move(row));
  }
}

size_t keepRowsOf(const fs::path& aside, const fs::path& fresh);

// Puts the rows of the kept-aside copy that still read into the fresh seed, over the seed's
// rows of the same rowid. The tables are the seed's own, so their names are ours. The count
// of rows kept.
size_t keepReadableRows(const fs::path& aside, const fs::path& fresh) {
  // Read from a copy whose name and format versions are mended: a header byte alone must not
  // lose every row. A cut file reads as broken from its first page: its lost pages come back
  // as zeros, broken where they are read, and the pages before them read again. How far it is
  // grown is sized from what was read, never from the damaged header alone (which may claim
  // gigabytes): a claim far past the bytes read has the page count mended to the pages there.
  const int in = ::open(aside.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return 0;
  std::string bytes;
  char buffer[64 * 1024];
  for (ssize_t n; (n = ::read(in, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(in);
  if (bytes.size() < 100) return 0;
  bytes.replace(0, 16, std::string_view("SQLite format 3\0", 16));
  bytes[18] = bytes[19] = 1;
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const size_t pageSize = byte(16) == 0 && byte(17) == 1 ? 65536u : (byte(16) << 8 | byte(17));
  if (pageSize >= 512 && (pageSize & (pageSize - 1)) == 0) {
    const std::uint64_t claimed =
        std::uint64_t{byte(28)} << 24 | byte(29) << 16 | byte(30) << 8 | byte(31);
    const std::uint64_t limit = 4 * std::uint64_t{bytes.size()} + (1u << 20);
    const std::uint64_t wanted = claimed * pageSize;
    bytes.resize((bytes.size() + pageSize - 1) / pageSize * pageSize, '\0');
    if (wanted > bytes.size() && wanted <= limit) bytes.resize(wanted, '\0');
    const auto pages = static_cast<std::uint32_t>(bytes.size() / pageSize);
    for (int i = 0; i < 4; ++i) bytes[28 + i] = static_cast<char>(pages >> (8 * (3 - i)));
  }
  const fs::path copy = aside.parent_path() / ("." + aside.filename().string() + ".reading");
  if (!platform::FileWriter::writeFile(copy, bytes, copy.string() + ".tmp")) return 0;
  const size_t kept = keepRowsOf(copy, fresh);
  std::error_code ec;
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

// Seeds a fresh store at `path` with the rows of the copy set aside that still read. They are
// put into the seed before it takes the path: another program reading the fresh store
// meanwhile would keep them out (its read lock), and a program ended in between would lose
// them. Under the install lock, whose holder alone uses the ".fresh" name. False when no seed
// could be put there.
bool seedKeepingRows(std::string_view resource, const fs::path& aside, const fs::path& path,
                     size_t& kept) {
  const fs::path fresh = path.parent_path() / ("." + path.filename().string() + ".fresh");
  FileManager::removeItem(fresh);  // a leftover of a program ended half-way
  if (copySeed(resource, fresh)) {
    kept = keepReadableRows(aside, fresh);
    // Only where nothing stands yet: a store another program seeded first is kept, and the
    // rows go into it.
    const bool placed = ::link(fresh.c_str(), path.c_str()) == 0;
    const bool taken = !placed && errno == EEXIST;
    FileManager::removeItem(fresh);
    if (placed) return true;
    if (taken) {
      kept = keepReadableRows(aside, path);
      return true;
    }
  }
  if (!copySeed(resource, path)) return false;
  kept = keepReadableRows(aside, path);
  return true;
}

// Keeps writers of other processes out of the store's file while it is set aside: a write
// of theirs under way ends first (its journal, named after the path, must not be taken for
// the fresh store's), and later ones find it moved. Nothing when the path names another file
// now, or the file cannot be locked (a damaged header): the move goes on all the same. A
// write of another program that lasts longer than a statement's wait sets `busy`: the file
// is left where it is until the watcher finds it free, so that no keystroke waits for it.
std::unique_ptr<SQLite::Database> holdWriters(const fs::path& path, const FileIdentity& judged,
                                              bool& busy) {
  busy = false;
  try {
    auto held = std::make_unique<SQLite::Database>(path.string(),
                                                   SQLite::OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW);
    int moved = 1;
    sqlite3_file_control(held->getHandle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved);
    const auto now = FileManager::identityOf(path);
    if (moved != 0 || !now || !now->sameFile(judged)) return nullptr;
    held->setBusyTimeout(
        KLSQLiteDatabase::heldElsewhere(path.string()) ? 0 : KLSQLiteDatabase::kQuickWaitMs);
    held->exec("begin exclusive");
    return held;
  } catch (const SQLite::Exception& e) {
    busy = (e.getErrorCode() & 0xff) == SQLITE_BUSY || (e.getErrorCode() & 0xff) == SQLITE_LOCKED;
    return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Done: set aside and seeded. Held: another program holds the file or runs an install; it is
// left for the watcher, and set aside at an open once they let go.
enum class Replaced { Done, Elsewhere, Held, Failed };

// Keeps what stands in the store's place aside and seeds a fresh store there, with what can
// still be read of the old one, all under the install lock. Only the file that was judged
// moves (`byFile`: judged by its device and inode alone, a store others wrote since): when
// the path names another one now, nothing is done (Elsewhere). `why` says what it was. Failed
// (said once) when it cannot be moved: it is then left as it is and the store runs without it.
Replaced replaceAside(const fs::path& path, const FileIdentity& judged, const std::string& why,
                      bool database, std::string_view resource, bool byFile) {
  std::optional<fs::path> aside;
  bool elsewhere = false;
  bool busy = false;
  bool seeded = false;
  size_t kept = 0;
  // An install another program runs (or was stopped in) is not waited for here: the keyboard
  // keeps what it learns, and the watcher waits the one wait.
  const fs::path folder = path.parent_path();
  auto installFree = [folder] { return !KLResourceManager::installRunning(folder); };
  if (!installFree()) {
    KLSQLiteDatabase::markHeld(path.string(), installFree);
    return Replaced::Held;
  }
  const bool ran = KLResourceManager::underInstallLock(folder, [&] {
    const auto now = FileManager::identityOf(path);
    if (!now || (byFile ? !now->sameFile(judged) : *now != judged)) {
      elsewhere = true;
      return;
    }
    auto held = database ? holdWriters(path, judged, busy) : nullptr;
    if (busy) return;
    aside = FileManager::setAside(path, judged, byFile);
    // Closed before the copy is read: closing another descriptor of the same file would drop
    // the library's locks on it anyway.
    held.reset();
    if (!aside) return;
    seeded = database ? seedKeepingRows(resource, *aside, path, kept) : copySeed(resource, path);
  });
  if (elsewhere) {
    Log::info(kArea, path.filename().string() + " was set aside already; the file there is used");
    return Replaced::Elsewhere;
  }
  if (busy) {
    KLSQLiteDatabase::markHeld(path.string());
    return Replaced::Held;
  }
  if (!ran || !aside) {
    if (markSaid(path)) {
      Log::warning(kArea, path.string() + " " + why + " and cannot be kept aside: learning is off");
    }
    return Replaced::Failed;
  }
  std::string line = path.filename().string() + " " + why + ": kept aside as " +
                     aside->filename().string() + "; a fresh one starts";
  if (kept > 0) line += " with the " + std::to_string(kept) + " rows that still read";
  Log::warning(kArea, line);
  return seeded ? Replaced::Done : Replaced::Failed;
}

// The library's side files of a store: each is a file of its own or nothing. Anything else
// there (a link, a folder) is kept aside before the store is opened, since the library would
// follow a link there and write through it.
bool sideFilesUsable(const fs::path& path) {
  for (std::string_view suffix : {"-journal", "-wal", "-shm"}) {
    fs::path side = path;
    side += std::string(suffix);
    const FileKind kind = FileManager::kindOf(side);
    if (kind == FileKind::Missing || kind == FileKind::File) continue;
    const auto identity = FileManager::identityOf(side);
    const auto aside = identity ? KLResourceManager::setAside(side, *identity) : std::nullopt;
    if (!aside) {
      if (markSaid(path)) {
        Log::warning(kArea, side.string() + " is " + std::string(FileManager::describe(kind)) +
                                " and cannot be kept aside: learning is off");
      }
      return false;
    }
    Log::warning(kArea, side.filename().string() + " is " +
                            std::string(FileManager::describe(kind)) + ", not the store's " +
                            std::string(suffix.substr(1)) + ": kept aside as " +
                            aside->filename().string());
  }
  return true;
}

}  // namespace

fs::path KLStoreDatabase::pathFor(std::string_view fileName) {
  return FileManager::documentsDirectory() / fileName;
}

std::unique_ptr<KLSQLiteDatabase> KLStoreDatabase::openSeeded(std::string_view fileName,
                                                              std::string_view resource,
                                                              const FileIdentity* damaged) {
  const fs::path path = pathFor(fileName);
  // Judged first: the library reads a journal it finds beside the file at every open and lock.
  if (!sideFilesUsable(path)) return nullptr;
  if (damaged) {
    const Replaced replaced = replaceAside(path, *damaged, "is damaged", true, resource, true);
    if (replaced == Replaced::Failed || replaced == Replaced::Held) return nullptr;
  } else if (knownUnusable(path)) {
    return nullptr;
  }
  const FileKind kind = FileManager::kindOf(path);
  if (kind == FileKind::Missing) {
    if (!copySeed(resource, path)) return nullptr;
  } else if (kind == FileKind::Unreachable) {
    if (markSaid(path)) {
      Log::warning(kArea, path.string() + " cannot be read (" + accessError(path, false) +
                              "): learning is off; the file is left as it is");
    }
    return nullptr;
  } else if (kind != FileKind::File) {
    const auto identity = FileManager::identityOf(path);
    const std::string why = "is " + std::string(FileManager::describe(kind)) + ", not a database";
    const Replaced replaced =
        identity ? replaceAside(path, *identity, why, false, resource, false) : Replaced::Failed;
    if (replaced == Replaced::Failed || replaced == Replaced::Held) return nullptr;
  }
  KLSqlFailure failure = KLSqlFailure::None;
  FileIdentity judged;
  auto database = KLSQLiteDatabase::open(path.string(), &failure, false, &judged);
  if (failure == KLSqlFailure::Damaged) {
    // The file that was judged, whatever stands at the path now.
    const Replaced replaced = judged.inode == 0
                                  ? Replaced::Failed
                                  : replaceAside(path, judged, "is damaged", true, resource, true);
    if (replaced == Replaced::Failed || replaced == Replaced::Held) return nullptr;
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
