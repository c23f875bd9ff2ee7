#include "keyboard/data/KLUserDictOperate.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <utility>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "keyboard/data/KLResourceManager.h"
#include "keyboard/data/KLSQLiteDatabase.h"
#include "keyboard/data/KLStoreDatabase.h"
#include "keyboard/data/KLStoreJournal.h"
#include "keyboard/data/Separator.h"
#include "platform/Clock.h"
#include "platform/DateFormatter.h"
#include "platform/DispatchQueue.h"
#include "platform/FileManager.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"

namespace pavona {
namespace {

using platform::Clock;
using platform::DispatchQueue;
using platform::FileManager;
using platform::HttpClient;
using platform::HttpFilePart;
using platform::HttpRequest;
using platform::HttpResponse;
using platform::Log;
using platform::SettingsStore;
using platform::WorkGroup;

constexpr std::string_view kArea = "userword";
constexpr std::string_view kFileName = "user_word.sqlite";
constexpr std::string_view kDeviceIdentifierKey = "device_identifier";
constexpr std::string_view kUploadPath = "/v1/word/upload.do?uid=";
// The server acknowledges an upload in a line, which is only logged: a longer reply is a
// fault of the server, refused as it comes rather than held and copied whole.
constexpr std::size_t kMaxUploadReplyBytes = 4096;
constexpr int kBoard26 = 0;
constexpr int kBoardNine = 1;

// A change to the store: a word learned on a board, every row of a word removed, or every
// contact row removed. Every change goes through one queue, so that a change kept while
// another program held the store and one made after it reach the store in the order made.
struct Change {
  enum class Kind { kLearn, kRemove, kRemoveContacts };
  Kind kind = Kind::kLearn;
  KLUserWordRow row;  // kRemove: the word in row.hanzi
  int boardType = 0;
};

// The queue and the connection it owns. The connection is used on the queue only; it
// follows the home folder, so a new home opens the database found there.
struct Store {
  std::shared_ptr<DispatchQueue> queue = std::make_shared<DispatchQueue>("user-word-store");
  std::unique_ptr<KLSQLiteDatabase> db;
  bool columnsChecked = false;
  std::atomic<bool> uploading{false};
  // Changes made while another program held the store, oldest first: written once it is
  // free, and kept meanwhile in a journal that outlives the program. Bounded, so that a
  // store held for good cannot grow the keyboard without end.
  std::deque<Change> pending;
  std::unique_ptr<KLStoreJournal> journal;  // of the current home's store
  bool journalQueued = false;
};

constexpr std::size_t kMaxPendingChanges = 4096;

Store& store() {
  static Store* instance = new Store;  // lives as long as the process, like its queue
  return *instance;
}

bool ensureColumns(KLSQLiteDatabase& db);
bool applyPending(KLSQLiteDatabase& db);
void writeJournal();
void takeInJournals();

// On the queue: the open connection for the current home, opened (and seeded) on demand.
// Every look-up names the newer columns, so an older table gets them before its first use,
// not at the first learning.
KLSQLiteDatabase* connection() {
  Store& s = store();
  const std::string path = KLStoreDatabase::pathFor(kFileName).string();
  // A statement that found the file damaged: that file is kept aside, when the path still
  // names it, and a fresh store starts. A file another process set aside is left: the
  // connection opens the one at the path.
  if (s.journal &&
      s.journal->ownPath().parent_path() != KLStoreDatabase::pathFor(kFileName).parent_path()) {
    // Another home: what the last one's store kept stays in its journal, for the next
    // program there; none of it goes into this home's store.
    writeJournal();
    s.pending.clear();
    s.journal.reset();
  }
  // One another program holds is not opened until the watcher finds it free: no wait.
  if (!s.db && KLSQLiteDatabase::heldElsewhere(path)) return nullptr;
  const bool same = s.db && s.db->path() == path;
  const bool damaged = same && s.db->damaged();
  if (!same || damaged || s.db->moved()) {
    const auto judged = damaged ? std::optional(s.db->identity()) : std::nullopt;
    s.db.reset();
    s.db = KLStoreDatabase::openSeeded(kFileName, "user_word", judged ? &*judged : nullptr);
    s.columnsChecked = false;
    if (s.db && !s.journal) takeInJournals();
  }
  if (s.db) ensureColumns(*s.db);
  return s.db.get();
}

// Runs `work` with the connection on the store's queue and waits for it. Without a
// database `work` does not run and `fallback` is returned.
template <class T, class Work>
T onStore(T fallback, Work&& work) {
  auto queue = KLUserDictOperate::dataBase();
  if (!queue) return fallback;
  T result = std::move(fallback);
  queue->sync([&] {
    KLSQLiteDatabase* db = connection();
    // Words kept while another program held the store go in as soon as it is free.
    if (db && !store().pending.empty() && !KLSQLiteDatabase::heldElsewhere(db->path())) {
      if (applyPending(*db)) writeJournal();
    }
    if (db) result = work(*db);
    // The file was found damaged (and is set aside now, with the rows that still read), or
    // another process set it aside while the work ran (the library refused its writes
    // there): the work runs again on the file at the path, so that what it learns is kept.
    if (db && (db->damaged() || db->moved())) {
      db = connection();
      if (db) result = work(*db);
    }
    // Damage is dealt with when it is found, not at the next use.
    if (db && db->damaged()) connection();
  });
  return result;
}

// Older seeds lack one or both of the last two columns; each is checked and added on its own.
bool ensureColumns(KLSQLiteDatabase& db) {
  Store& s = store();
  if (s.columnsChecked) return true;
  bool ok = true;
  if (!db.hasColumn("word", "pingyinshow"))
    ok = db.execute("alter table word add pingyinshow TEXT") && ok;
  if (!db.hasColumn("word", "datatype")) ok = db.execute("alter table word add datatype int") && ok;
  s.columnsChecked = ok;
  return ok;
}

std::string withoutApostrophes(const std::string& key) {
  return Separator::trimmedCommaString(key);
}

std::shared_ptr<KLNineKeyWord> wordFromRow(const KLSqlRow& row) {
  auto word = std::make_shared<KLNineKeyWord>();
  if (!row.isNull("pingyinshow")) word->setPinyin(row.text("pingyinshow"));
  if (!row.isNull("hanzi")) word->setHanzi(row.text("hanzi"));
  if (!row.isNull("pingyin")) word->setNumberChar(row.text("pingyin"));
  word->setPosition(static_cast<int32_t>(row.integer("position")));
  word->setDatatype(wordDataType(row.integer("datatype")));
  return word;
}

// Local time. The time is on the 24-hour clock, as the time pop-up shows it: none of the
// patterns has an AM/PM marker.
std::string formatDate(double secondsSince1970, std::string_view pattern) {
  return platform::DateFormatter(pattern).stringFromDate(secondsSince1970);
}

// The time or date made on the fly for the keys that name them; nullptr for other keys.
std::shared_ptr<KLNineKeyWord> specialCandidate(const std::string& key, bool time, bool date) {
  if (!time && !date) return nullptr;
  auto word = std::make_shared<KLNineKeyWord>();
  word->setHanzi(formatDate(Clock::now(), time ? "HH:mm" : "M月d日"));
  word->setPinyin(key);
  word->setDatatype(time ? KLWordDataType::kTime : KLWordDataType::kDate);
  return word;
}

// The list text a stored word replaces: a candidate word's hanzi or a dictionary's "hanzi".
bool hasText(const KLCandidateItem& item, const std::optional<std::string>& text) {
  if (std::holds_alternative<std::string>(item)) return false;
  return candidateText(item) == text;
}

// Takes the stored words from the last to the first: each removes its twin from the list
// and, unless it is a contact's phone entry, goes to the front. The front thus holds the
// stored words in stored order.
void mergeStoredWords(KLCandidateList& list,
                      const std::vector<std::shared_ptr<KLNineKeyWord>>& stored) {
  for (auto it = stored.rbegin(); it != stored.rend(); ++it) {
    const auto& word = *it;
    auto twin = std::find_if(list.begin(), list.end(), [&](const KLCandidateItem& item) {
      return hasText(item, word->hanzi());
    });
    if (twin != list.end()) list.erase(twin);
    if (word->datatype() != KLWordDataType::kContactPhone) list.insert(list.begin(), word);
  }
}

void insertSpecial(KLCandidateList& list, std::shared_ptr<KLNineKeyWord> special) {
  if (!special) return;
  list.insert(list.begin() + std::min<std::size_t>(1, list.size()), std::move(special));
}

KLCandidateListRef nineKeyMerge(KLCandidateListRef list, const std::string& digits,
                                const std::optional<std::string>& fixedPinyin, bool adapt) {
  if (!list || list->empty()) return list;
  // A fixed pinyin means hanzi are already chosen for the first digits: a stored whole
  // phrase for all the digits would repeat them ("你" + "你好").
  const bool fixed = fixedPinyin && !fixedPinyin->empty();
  if (!fixed) {
    auto stored = KLUserDictOperate::getWordArrayByPingyin(digits, kBoardNine);
    if (adapt) {
      for (const auto& word : stored) {
        word->setNumberChar(digits);
        word->setFullPinyin(true);
        word->setPosition(-1);
      }
    }
    mergeStoredWords(*list, stored);
  }
  insertSpecial(*list, specialCandidate(digits, digits == "7445426", digits == "7474"));
  return list;
}

// A field of an upload line: not empty, well-formed UTF-8, and free of anything a reader of
// blank-separated lines could take for a separator (blanks of any kind, line breaks, other
// controls). Otherwise a stored word could shift the fields or forge a line of its own.
bool isSafeUploadField(std::string_view text) {
  if (text.empty()) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    // u_iscntrl also covers the line and paragraph separators.
    if (c < 0 || u_isUWhiteSpace(c) || u_iscntrl(c)) return false;
  }
  return true;
}

// One line per word: the word, its pinyin letters and its keypad digits; nothing when a
// field is not safe to send.
std::optional<std::string> uploadLine(const KLSqlRow& row) {
  std::string pinyin;
  std::string digits;
  if (row.integer("boardtype") == kBoardNine) {
    pinyin = row.text("pingyinshow");
    digits = row.text("pingyin");
  } else {
    pinyin = row.text("pingyin");
    digits = KLResourceManager::numberOfPinyin(withoutApostrophes(pinyin));
  }
  const std::string hanzi = row.text("hanzi");
  if (!isSafeUploadField(hanzi) || !isSafeUploadField(pinyin) || !isSafeUploadField(digits)) {
    return std::nullopt;
  }
  return hanzi + " " + pinyin + " " + digits + "\n";
}

bool isUploadFileName(const std::string& name) {
  static const std::regex kPattern("[0-9]{12}data\\.txt");
  return std::regex_match(name, kPattern);
}

struct UploadFile {
  std::filesystem::path path;
  std::string text;
  double date = 0;
};

// On the queue: writes the typed words learned after the threshold into the caches
// directory; nothing when there are none.
std::optional<UploadFile> writeUploadFile(KLSQLiteDatabase& db, double threshold) {
  auto rows = db.query("select * from word where time > ? and datatype = ?",
                       {threshold, std::int64_t{storedDataType(KLWordDataType::kTyped)}});
  if (!rows) return std::nullopt;
  std::string text;
  std::set<std::string> lines;
  int unsafe = 0;
  for (const KLSqlRow& row : *rows) {
    std::optional<std::string> line = uploadLine(row);
    if (!line) {
      ++unsafe;
    } else if (lines.insert(*line).second) {
      text += *line;
    }
  }
  // Only a count: the words themselves stay out of the log.
  if (unsafe > 0) Log::debug(kArea, std::to_string(unsafe) + " words not sent: unsafe text");
  if (text.empty()) return std::nullopt;

  const double now = Clock::now();
  const std::filesystem::path caches = FileManager::cachesDirectory();
  // One upload file at a time: a leftover of a failed upload is replaced by this one.
  for (const std::string& name : FileManager::contentsOfDirectory(caches)) {
    if (isUploadFileName(name)) FileManager::removeItem(caches / name);
  }
  UploadFile file{caches / (formatDate(now, "yyyyMMddHHmm") + "data.txt"), text, now};
  if (!FileManager::writeAtomically(file.path, text)) {
    Log::error(kArea, "cannot write " + file.path.string());
    return std::nullopt;
  }
  return file;
}

}  // namespace

std::shared_ptr<DispatchQueue> KLUserDictOperate::dataBase() {
  Store& s = store();
  const std::filesystem::path path = KLStoreDatabase::pathFor(kFileName);
  if (!FileManager::fileExists(path)) {
    // Seeded on the queue, so a copy never races a statement.
    bool seeded = false;
    s.queue->sync([&] { seeded = connection() != nullptr; });
    if (!seeded) return nullptr;
  }
  return s.queue;
}

namespace {

bool learnOne(KLSQLiteDatabase& db, const KLUserWordRow& row, int boardType) {
  auto found = db.query("select * from word where hanzi = ? and boardtype = ?",
                        {row.hanzi, std::int64_t{boardType}});
  if (!found) return false;
  if (!found->empty()) {
    const std::int64_t count = found->front().integer("count") + 1;
    return db.execute("update word set count = ? where hanzi = ? and boardtype = ?",
                      {count, row.hanzi, std::int64_t{boardType}});
  }
  return db.execute(
      "insert into word (hanzi,count,pingyin,position,boardtype,time,pingyinshow,datatype) "
      "values (?,?,?,?,?,?,?,?)",
      {row.hanzi, row.count, row.pingyin, row.position, std::int64_t{boardType}, row.time,
       row.pingyinshow.value_or(""),
       std::int64_t{storedDataType(row.datatype.value_or(KLWordDataType::kTyped))}});
}

bool applyOne(KLSQLiteDatabase& db, const Change& change) {
  switch (change.kind) {
    case Change::Kind::kLearn:
      return learnOne(db, change.row, change.boardType);
    case Change::Kind::kRemove:
      return db.execute("delete from word where hanzi = ?", {change.row.hanzi});
    case Change::Kind::kRemoveContacts:
      return db.execute("delete from word where datatype = ? or datatype = ?",
                        {std::int64_t{storedDataType(KLWordDataType::kContactName)},
                         std::int64_t{storedDataType(KLWordDataType::kContactPhone)}});
  }
  return false;
}

// On the queue: writes the changes kept, oldest first, in one transaction: all of them or,
// when one fails (the store held again, damaged), none, so that each reaches the store once.
// The transaction also keeps a count read and raised whole against another program's. True
// when none is left.
bool applyPending(KLSQLiteDatabase& db) {
  Store& s = store();
  if (s.pending.empty()) return true;
  const bool applied = db.inTransaction([&] {
    for (const Change& change : s.pending) {
      if (!applyOne(db, change)) return false;
    }
    return true;
  });
  if (applied) s.pending.clear();
  return applied;
}

// A kept change as a journal record, and back.
KLStoreJournal::Record recordOf(const Change& change) {
  if (change.kind == Change::Kind::kRemove) return {"remove", change.row.hanzi};
  if (change.kind == Change::Kind::kRemoveContacts) return {"removecontacts"};
  const KLUserWordRow& row = change.row;
  const int boardType = change.boardType;
  return {"word",
          std::to_string(boardType),
          row.hanzi,
          std::to_string(row.count),
          row.pingyin,
          std::to_string(row.position),
          std::to_string(row.time),
          row.pingyinshow ? "1" : "0",
          row.pingyinshow.value_or(""),
          row.datatype ? std::to_string(storedDataType(*row.datatype)) : ""};
}

std::optional<Change> changeOf(const KLStoreJournal::Record& record) {
  if (record.size() == 2 && record[0] == "remove" && !record[1].empty()) {
    Change change{Change::Kind::kRemove, {}, 0};
    change.row.hanzi = record[1];
    return change;
  }
  if (record.size() == 1 && record[0] == "removecontacts") {
    return Change{Change::Kind::kRemoveContacts, {}, 0};
  }
  if (record.size() != 10 || record[0] != "word" || record[2].empty()) return std::nullopt;
  try {
    KLUserWordRow row;
    const int board = std::stoi(record[1]);
    row.hanzi = record[2];
    row.count = std::stoll(record[3]);
    row.pingyin = record[4];
    row.position = std::stoll(record[5]);
    row.time = std::stod(record[6]);
    if (record[7] == "1") row.pingyinshow = record[8];
    if (!record[9].empty()) row.datatype = wordDataType(std::stoll(record[9]));
    if (board != kBoard26 && board != kBoardNine) return std::nullopt;
    return Change{Change::Kind::kLearn, std::move(row), board};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// On the queue: this process's journal holds what is kept now (none: no journal).
void writeJournal() {
  Store& s = store();
  s.journalQueued = false;
  if (!s.journal) {
    if (s.pending.empty()) return;
    s.journal = std::make_unique<KLStoreJournal>(KLStoreDatabase::pathFor(kFileName).parent_path(),
                                                 "user_word");
  }
  std::vector<KLStoreJournal::Record> records;
  for (const Change& change : s.pending) records.push_back(recordOf(change));
  s.journal->write(records);
}

// On the queue, at the first open of a home's store: what programs that ended before their
// store was free kept goes first, and is written with the rest.
void takeInJournals() {
  Store& s = store();
  s.journal = std::make_unique<KLStoreJournal>(KLStoreDatabase::pathFor(kFileName).parent_path(),
                                               "user_word");
  const auto records = s.journal->takeIn();
  if (records.empty()) return;
  std::size_t taken = 0;
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    if (auto change = changeOf(*it)) {
      s.pending.push_front(std::move(*change));
      ++taken;
    }
  }
  if (taken < records.size()) {
    Log::info(kArea, std::to_string(records.size() - taken) + " kept records not understood");
  }
  writeJournal();
  s.journal->dropTaken();
}

void drainPending();

// On the queue, once a change failed because another program holds the store: the changes
// stay (the oldest dropped past the bound), in the journal too, and are written when it lets
// go. The journal is written after the caller's turn, which does not wait for it.
void keepPending(const std::string& path) {
  Store& s = store();
  while (s.pending.size() > kMaxPendingChanges) s.pending.pop_front();
  if (!s.journalQueued) s.journalQueued = s.queue->async(writeJournal);
  KLSQLiteDatabase::whenFree(path, "user-word", [] { store().queue->async(drainPending); });
}

// On the queue: the store was found free; what was kept is written.
void drainPending() {
  Store& s = store();
  if (s.pending.empty()) return;
  const std::string path = KLStoreDatabase::pathFor(kFileName).string();
  KLSQLiteDatabase* db = connection();
  if (db && applyPending(*db)) {
    writeJournal();
  } else if (KLSQLiteDatabase::heldElsewhere(path)) {
    keepPending(path);
  }
}

}  // namespace

namespace {

// Makes a change through the queue of changes, after those kept before it. While another
// program holds the store the change is kept, and the caller does not wait at all.
bool makeChange(Change change) {
  auto queue = KLUserDictOperate::dataBase();
  if (!queue) return false;
  bool kept = false;
  queue->sync([&] {
    Store& s = store();
    const std::string path = KLStoreDatabase::pathFor(kFileName).string();
    // Follows the home first: what another home's store kept stays with it.
    KLSQLiteDatabase* db = connection();
    s.pending.push_back(std::move(change));
    if (KLSQLiteDatabase::heldElsewhere(path)) {
      keepPending(path);
      kept = true;
      return;
    }
    bool applied = db && applyPending(*db);
    // Set aside under the work (damaged, or by another process): again on the new file.
    if (db && !applied && (db->damaged() || db->moved())) {
      db = connection();
      applied = db && applyPending(*db);
    }
    if (db && db->damaged()) connection();
    if (applied) {
      writeJournal();
      kept = true;
    } else if (KLSQLiteDatabase::heldElsewhere(path)) {
      keepPending(path);
      kept = true;
    } else {
      s.pending.clear();  // refused for good (read only, no store): said where found
      writeJournal();
    }
  });
  return kept;
}

}  // namespace

bool KLUserDictOperate::insertDataToWordList(const KLUserWordRow& row, int boardType) {
  return makeChange(Change{Change::Kind::kLearn, row, boardType});
}

void KLUserDictOperate::warmUp() { getWordArrayByPingyin("", kBoard26); }

std::vector<KLUserWordRow> KLUserDictOperate::learnedWords(int boardType) {
  return onStore(std::vector<KLUserWordRow>{}, [&](KLSQLiteDatabase& db) {
    std::vector<KLUserWordRow> words;
    auto rows = db.query(
        "select hanzi, pingyin, count, time from word where boardtype = ? and "
        "(datatype is null or datatype = 0) order by time",
        {std::int64_t{boardType}});
    for (const KLSqlRow& row : rows.value_or(std::vector<KLSqlRow>{})) {
      KLUserWordRow word;
      word.hanzi = row.text("hanzi");
      word.pingyin = row.text("pingyin");
      word.count = row.integer("count");
      word.time = row.real("time");
      words.push_back(std::move(word));
    }
    return words;
  });
}

std::vector<std::shared_ptr<KLNineKeyWord>> KLUserDictOperate::getWordArrayByPingyin(
    const std::string& key, int boardType) {
  using Words = std::vector<std::shared_ptr<KLNineKeyWord>>;
  return onStore(Words{}, [&](KLSQLiteDatabase& db) {
    // Contact rows of board 0 are keyed by the name's letters without "'".
    const std::string contactKey = boardType == kBoard26 ? withoutApostrophes(key) : key;
    auto rows = db.query(
        "select * from word where (pingyin = ? or (pingyin = ? and datatype in (1, 2))) "
        "and boardtype = ? order by count desc, time desc",
        {key, contactKey, std::int64_t{boardType}});
    Words words;
    if (!rows) return words;
    for (const KLSqlRow& row : *rows) {
      Log::debug(kArea, row.text("hanzi") + " count=" + std::to_string(row.integer("count")));
      words.push_back(wordFromRow(row));
    }
    return words;
  });
}

std::optional<std::string> KLUserDictOperate::getHanziByPingyin(const std::string& key,
                                                                KLWordDataType dataType,
                                                                int boardType) {
  return onStore(std::optional<std::string>{}, [&](KLSQLiteDatabase& db) {
    const std::string otherKey =
        boardType == kBoard26 && isContact(dataType) ? withoutApostrophes(key) : key;
    auto rows = db.query(
        "select * from word where (pingyin = ? or pingyin = ?) and boardtype = ? and "
        "datatype = ? order by count desc, time desc",
        {key, otherKey, std::int64_t{boardType}, std::int64_t{storedDataType(dataType)}});
    std::optional<std::string> hanzi;
    if (rows && !rows->empty() && !rows->front().isNull("hanzi"))
      hanzi = rows->front().text("hanzi");
    return hanzi;
  });
}

std::optional<std::string> KLUserDictOperate::getContactEntry(const std::string& key,
                                                              const std::string& name,
                                                              KLWordDataType dataType,
                                                              int boardType) {
  const bool withPhone = dataType == KLWordDataType::kContactPhone;
  if (!withPhone && dataType != KLWordDataType::kContactName) return std::nullopt;
  return onStore(std::optional<std::string>{}, [&](KLSQLiteDatabase& db) {
    const std::string otherKey = boardType == kBoard26 ? withoutApostrophes(key) : key;
    const std::int64_t board = boardType;
    const std::int64_t type = storedDataType(dataType);
    // The name and number entry starts with the name and a colon; substr keeps characters
    // such as "%" in a name from acting as patterns.
    auto rows = withPhone ? db.query(
                                "select * from word where (pingyin = ? or pingyin = ?) and "
                                "boardtype = ? and datatype = ? and "
                                "substr(hanzi, 1, length(?)) = ? "
                                "order by count desc, time desc",
                                {key, otherKey, board, type, name + ":", name + ":"})
                          : db.query(
                                "select * from word where (pingyin = ? or pingyin = ?) and "
                                "boardtype = ? and datatype = ? and hanzi = ? "
                                "order by count desc, time desc",
                                {key, otherKey, board, type, name});
    std::optional<std::string> hanzi;
    if (rows && !rows->empty() && !rows->front().isNull("hanzi"))
      hanzi = rows->front().text("hanzi");
    return hanzi;
  });
}

KLCandidateListRef KLUserDictOperate::insertUserDictionaryWord(KLCandidateListRef list,
                                                               const std::string& key,
                                                               int boardType) {
  if (!list || list->empty()) return list;
  mergeStoredWords(*list, getWordArrayByPingyin(key, boardType));
  insertSpecial(*list, specialCandidate(key, key == "shi'jian" || key == "s'j",
                                        key == "ri'qi" || key == "r'q"));
  return list;
}

KLCandidateListRef KLUserDictOperate::insertUserDictionaryWordToKLWord(
    KLCandidateListRef list, const std::string& digits,
    const std::optional<std::string>& fixedPinyin) {
  return nineKeyMerge(std::move(list), digits, fixedPinyin, true);
}

KLCandidateListRef KLUserDictOperate::insertUserDictionaryWord(
    KLCandidateListRef list, const std::string& digits,
    const std::optional<std::string>& fixedPinyin) {
  return nineKeyMerge(std::move(list), digits, fixedPinyin, false);
}

bool KLUserDictOperate::removeDataFromWordList(const std::string& hanzi) {
  Change change{Change::Kind::kRemove, {}, 0};
  change.row.hanzi = hanzi;
  return makeChange(std::move(change));
}

bool KLUserDictOperate::removeAdressList() {
  return makeChange(Change{Change::Kind::kRemoveContacts, {}, 0});
}

void KLUserDictOperate::invertWordListToFileFromTime(std::optional<double> since,
                                                     const WorkGroup& work,
                                                     std::function<void(bool)> done) {
  auto finish = [done](bool ok) {
    if (done) done(ok);
  };
  Store& s = store();
  if (s.uploading.exchange(true)) {
    Log::info(kArea, "an upload is already running");
    finish(false);
    return;
  }
  // Held by the exchange: however it ends (answered, cancelled, refused), the next upload may
  // start once it has.
  struct Running {
    ~Running() { store().uploading = false; }
  };
  auto running = std::make_shared<Running>();
  const double threshold = since.value_or(0);
  auto file = onStore(std::optional<UploadFile>{},
                      [&](KLSQLiteDatabase& db) { return writeUploadFile(db, threshold); });
  if (!file) {
    running.reset();
    finish(false);
    return;
  }
  // The upload is of this home: its settings are taken now, and once the home has been
  // replaced the exchange is no longer wanted.
  const std::filesystem::path home = FileManager::homeDirectory();
  auto settings = SettingsStore::standard();
  // The file goes under its own name, as part name and as file name.
  const std::string name = file->path.filename().string();
  auto client = HttpClient::shared();
  HttpRequest request;
  request.url =
      HttpClient::baseURL() + std::string(kUploadPath) + HttpClient::urlEncode(deviceIdentifier());
  request.file = HttpFilePart{name, name, file->text, "text/plain; charset=utf-8"};
  request.timeoutSeconds = client->timeout();
  request.maxBodyBytes = kMaxUploadReplyBytes;
  request.wanted = [home] { return FileManager::homeDirectory() == home; };
  const bool sent = client->sendAsync(
      std::move(request),
      [file = *file, finish, home, settings, running](const HttpResponse& reply) {
        // Only a completed exchange with a 2xx status counts as delivered, and only in the
        // home it was made from: another home's settings are not this upload's.
        const bool sameHome = FileManager::homeDirectory() == home;
        const bool ok = reply.ok() && sameHome;
        if (!sameHome) {
          Log::info(kArea, "learned-word upload dropped: its home has gone");
        } else if (ok) {
          Log::info(kArea, Log::escape(reply.body));
          FileManager::removeItem(file.path);
          settings->setDate(file.date, kUpdateKey);
          settings->synchronize();
        } else if (reply.error == platform::kHttpTooLarge) {
          Log::warning(kArea, "learned-word upload: the reply is longer than " +
                                  std::to_string(kMaxUploadReplyBytes) + " bytes; not read");
        } else if (!reply.error.empty()) {
          // No server reached (offline): the upload waits for the next start.
          Log::info(kArea, "learned-word upload skipped: " + reply.error);
        } else {
          Log::warning(kArea, "error: status " + std::to_string(reply.statusCode));
        }
        finish(ok);
      },
      work);
  if (!sent) {
    Log::info(kArea, "learned-word upload not started: its owner has stopped");
    running.reset();
    finish(false);
  }
}

std::string KLUserDictOperate::deviceIdentifier() {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  auto settings = SettingsStore::standard();
  if (auto known = settings->stringForKey(kDeviceIdentifierKey); known && !known->empty()) {
    return *known;
  }
  // A random version-4 identifier: nothing about the device or the user goes into it.
  std::random_device random;
  unsigned char bytes[16];
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
  std::string id;
  char hex[3];
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
    std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
    id += hex;
  }
  settings->setString(id, kDeviceIdentifierKey);
  settings->synchronize();
  return id;
}

}  // namespace pavona
