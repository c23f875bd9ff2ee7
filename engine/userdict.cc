#include "engine/userdict.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/lpicache.h"
#include "engine/spellingtrie.h"

namespace pavona::engine {
namespace {

// Guards the file across every user dictionary object of the process.
std::mutex g_file_mutex;
// Freshness is a generation, not a time: the wall clock can step backwards.
std::atomic<uint64_t> g_generation{0};
std::atomic<uint64_t> g_last_write_generation{0};

// What objects of this process could not write when they closed (a full disk, a file that
// could not be replaced), by file: the next object that loads the file takes it in as its own
// changes, so that a decoder closed and opened again within the program keeps what it learned.
std::mutex g_unsaved_mutex;
std::map<std::string, std::vector<std::vector<uint8_t>>>& unsaved_at_close() {
  static auto* unsaved = new std::map<std::string, std::vector<std::vector<uint8_t>>>;
  return *unsaved;
}

uint16_t get_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t get_u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void put_u16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put_words(std::vector<uint8_t>& out, const std::vector<uint32_t>& words) {
  for (uint32_t w : words) put_u32(out, w);
}

size_t record_bytes(size_t len) { return 2 + 4 * len; }

char signature_letter(const uint32_t signature[2], size_t i) {
  return static_cast<char>(signature[i / 4] >> (8 * (i % 4)));
}

int64_t nanoseconds(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Reads a whole file, without following a link at its name. False when it exists but cannot
// be read; a missing file reads as empty with *missing set. *read_only: the file may only be
// read (a read-only folder or file).
bool read_file(const std::string& path, std::vector<uint8_t>* bytes, bool* missing, bool* read_only,
               struct stat* st) {
  *missing = false;
  *read_only = false;
  bytes->clear();
  int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    *read_only = fd >= 0;
  }
  if (fd < 0) {
    *missing = errno == ENOENT;
    return *missing;
  }
  bool ok = ::fstat(fd, st) == 0;
  uint8_t chunk[1 << 16];
  while (ok) {
    const ssize_t got = ::read(fd, chunk, sizeof(chunk));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    bytes->insert(bytes->end(), chunk, chunk + got);
  }
  ::close(fd);
  return ok;
}

// Writes bytes into a temporary beside path, created afresh, and syncs it; its name goes to
// *tmp. "<path>.tmp" first: what stands there (a killed save's leftover, a link) is removed
// first, not followed. Where that name cannot be had (a folder planted there), a name of this
// process's own ("<path>.tmp.<pid>.<n>"), so that nothing planted stops the saves. False with
// *error set (the temporary removed) on any failure; *st: the temporary as written.
bool write_temporary(const std::string& path, const std::vector<uint8_t>& bytes, std::string* tmp,
                     struct stat* st, std::string* error) {
  static std::atomic<unsigned> sequence{0};
  int fd = -1;
  for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
    *tmp = path + ".tmp";
    if (attempt > 0) {
      *tmp += "." + std::to_string(::getpid()) + "." + std::to_string(++sequence);
    }
    ::unlink(tmp->c_str());
    fd = ::open(tmp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST && errno != EISDIR && errno != ELOOP) break;
  }
  if (fd < 0) {
    *error = "cannot create " + *tmp + ": " + std::strerror(errno);
    return false;
  }
  const uint8_t* p = bytes.data();
  size_t left = bytes.size();
  int failed = 0;
  while (failed == 0 && left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed = n < 0 ? errno : ENOSPC;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (failed == 0 && ::fsync(fd) != 0) failed = errno;
  if (failed == 0 && ::fstat(fd, st) != 0) failed = errno;
  if (::close(fd) != 0 && failed == 0) failed = errno;
  if (failed != 0) {
    *error = "cannot write " + *tmp + ": " + std::strerror(failed);
    ::unlink(tmp->c_str());
    return false;
  }
  return true;
}

// Removes the temporaries of this file that saves of processes no longer running left
// ("<name>.tmp.<pid>.<n>"). Called under the save lock, when no live save writes one.
void clear_dead_temporaries(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp.";
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const struct dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    if (pid <= 0 || pid == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) continue;  // still running
    ::unlinkat(::dirfd(dir), name.c_str(), 0);
  }
  ::closedir(dir);
}

// The journals of this file ("<name>.pending.<pid>.<n>" beside it): what programs that
// could not save at their end kept for the next save.
std::vector<std::string> journals_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  const std::string prefix =
      (slash == std::string::npos ? path : path.substr(slash + 1)) + ".pending.";
  std::vector<std::string> found;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return found;
  while (const struct dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // A journal's own temporary is no journal yet.
    if (name.compare(0, prefix.size(), prefix) != 0 || name.find(".tmp") != std::string::npos) {
      continue;
    }
    found.push_back(folder + "/" + name);
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end());
  return found;
}

// Whether another program held the save lock past the wait: later saves of this process then
// try once and do not wait again until the lock is taken, so that a stopped holder costs one
// wait.
std::atomic<bool> g_lock_held_elsewhere{false};

UserDictFiles& given_files() {
  static auto* files = new UserDictFiles;  // saves may run while statics go
  return *files;
}

// The lock every process takes to save the dictionary: an advisory lock on a file of its
// own beside it (".usr_dict.dat.lock"), held while the object lives, through the lock given by
// set_files() where there is one. A lock file that cannot be had (a read-only folder, a link at
// its name) leaves the save to go on with its conditional rename alone; a lock another program
// holds past two seconds (stopped or hung) is `held_elsewhere()`: the save then does not write
// at all.
class SaveLock {
 public:
  explicit SaveLock(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string lock = folder + "." + name + ".lock";
    if (const UserDictFiles& files = given_files(); files.lock) {
      int state = -1;
      hold_ = files.lock(lock, &state);
      locked_ = state == 1;
      held_elsewhere_ = state == 0;
      return;
    }
    fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ < 0) return;
    const int tries = g_lock_held_elsewhere.load() ? 1 : 200;  // 2 s
    for (int i = 0; i < tries; ++i) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        g_lock_held_elsewhere.store(false);
        locked_ = true;
        return;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) break;
      held_elsewhere_ = true;
      if (i + 1 < tries) ::usleep(10000);
    }
    if (held_elsewhere_) g_lock_held_elsewhere.store(true);
    ::close(fd_);
    fd_ = -1;
  }
  ~SaveLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;

  bool locked() const { return locked_; }
  bool held_elsewhere() const { return held_elsewhere_; }

 private:
  std::shared_ptr<void> hold_;
  int fd_ = -1;
  bool locked_ = false;
  bool held_elsewhere_ = false;
};

}  // namespace

void UserDict::set_files(UserDictFiles files) { given_files() = std::move(files); }

const UserDictFiles& UserDict::files() { return given_files(); }

int UserDict::commit_bytes(const std::vector<uint8_t>& bytes, const Stamp& expected,
                           Stamp* written) {
  if (const UserDictFiles& files = given_files(); files.commit_if) {
    std::string error;
    const int result = files.commit_if(
        path_, bytes,
        [&] {
          save_step("written");
          return stamp_of(path_) == expected;
        },
        &error);
    if (result < 0) save_failure_ = error;
    // Under the lock: the file now is the one just written.
    if (result > 0) *written = stamp_of(path_);
    return result;
  }
  std::string tmp;
  std::string error;
  struct stat st {};
  if (!write_temporary(path_, bytes, &tmp, &st, &error)) {
    save_failure_ = error;
    return -1;
  }
  save_step("written");
  bool changed = false;
  if (commit_temporary(tmp, expected, &changed)) {
    *written = Stamp{st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim)};
    return 1;
  }
  return changed ? 0 : -1;
}

UserDict::UserDict() : clock_([] { return static_cast<int64_t>(std::time(nullptr)); }) {}

UserDict::~UserDict() { close_dict(); }

uint16_t UserDict::lemma_splid(uint32_t offset, size_t i) const {
  return get_u16(&lemmas_[offset + 2 + 2 * i]);
}

char16_t UserDict::lemma_char(uint32_t offset, size_t i) const {
  return static_cast<char16_t>(get_u16(&lemmas_[offset + 2 + 2 * lemma_len_at(offset) + 2 * i]));
}

char UserDict::lemma_letter(uint32_t offset, size_t i) const {
  const uint16_t id = lemma_splid(offset, i);
  return id < first_letter_.size() ? first_letter_[id] : 0;
}

void UserDict::raise_state(State state) {
  if (state > state_) state_ = state;
}

bool UserDict::is_stale() const { return generation_ < g_last_write_generation.load(); }

// ---- loading -------------------------------------------------------------

bool UserDict::load_dict(const char* file_name, LemmaIdType start_id, LemmaIdType end_id) {
  if (state_ != kStateNone) close_dict();
  damaged_ = false;
  if (file_name == nullptr || file_name[0] == '\0' || start_id == 0 || end_id < start_id) {
    return false;
  }
  // Stored spelling ids are checked against the trie; without one every file
  // would look bad and be moved aside.
  const SpellingTrie& trie = SpellingTrie::get_cpinstance();
  const size_t spellings = trie.get_spelling_num();
  if (spellings == 0) return false;
  first_letter_.assign(kFullSplIdStart + spellings, 0);
  for (size_t id = 1; id < first_letter_.size(); ++id) {
    const char* text = trie.get_spelling_str(static_cast<uint16_t>(id));
    if (text != nullptr) first_letter_[id] = text[0];
  }
  path_ = file_name;
  start_id_ = start_id;
  end_id_ = end_id;

  std::unique_lock<std::mutex> lock(g_file_mutex, std::try_to_lock);
  if (!lock.owns_lock()) return false;

  std::vector<uint8_t> bytes;
  bool missing = false;
  struct stat st {};
  if (!read_file(path_, &bytes, &missing, &read_only_, &st)) return false;
  stamp_ = missing ? Stamp{} : Stamp{st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim)};
  if (missing || !validate_and_read(bytes)) {
    // What the user learned may still be in there: only a file that holds nothing is replaced.
    if (!missing && !bytes.empty()) {
      damaged_ = true;
      return false;
    }
    if (!reset_file()) return false;
  }
  take_base();
  spare_lemmas_ = kSpareLemmas;
  spare_bytes_ = kSpareBytes;
  lemmas_.reserve(lemmas_.size() + spare_bytes_);
  load_seconds_ = clock_();
  generation_ = ++g_generation;
  clear_caches();
  state_ = kStateSynced;
  std::vector<std::vector<uint8_t>> unsaved;
  {
    std::lock_guard<std::mutex> kept(g_unsaved_mutex);
    if (auto found = unsaved_at_close().find(path_); found != unsaved_at_close().end()) {
      unsaved = std::move(found->second);
      unsaved_at_close().erase(found);
    }
  }
  for (const std::vector<uint8_t>& bytes : unsaved) merge_saved(bytes, true);
  return true;
}

std::vector<uint8_t> UserDict::empty_file() {
  std::vector<uint8_t> empty(kEmptyFileBytes, 0);
  for (size_t i = 0; i < 4; ++i) empty[i] = static_cast<uint8_t>(kVersion >> (8 * i));
  return empty;
}

bool UserDict::reset_file() {
  const std::vector<uint8_t> empty = empty_file();
  SaveLock lock(path_);
  for (int attempt = 0; attempt < kSaveAttempts; ++attempt) {
    // Another process may have made (and filled) it meanwhile: that one is read instead.
    std::vector<uint8_t> bytes;
    bool missing = false;
    struct stat st {};
    if (!read_file(path_, &bytes, &missing, &read_only_, &st)) return false;
    if (!missing && !bytes.empty()) {
      stamp_ = Stamp{st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim)};
      return validate_and_read(bytes);
    }
    const Stamp found =
        missing ? Stamp{} : Stamp{st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim)};
    const int committed = commit_bytes(empty, found, &stamp_);
    if (committed > 0) return validate_and_read(empty);
    if (committed < 0) return false;
  }
  return false;
}

bool UserDict::commit_temporary(const std::string& tmp, const Stamp& expected, bool* changed) {
  *changed = false;
  int renamed = -1;
  if (expected == Stamp{}) {
    // Made only where nothing stands yet: a file another process made meanwhile is merged.
    renamed = ::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE);
    *changed = renamed != 0 && errno == EEXIST;
  } else if (stamp_of(path_) != expected) {
    *changed = true;
  } else {
    renamed = std::rename(tmp.c_str(), path_.c_str());
  }
  if (renamed == 0) return true;
  if (!*changed) save_failure_ = "cannot replace " + path_ + ": " + std::strerror(errno);
  ::unlink(tmp.c_str());
  return false;
}

UserDict::Stamp UserDict::stamp_of(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return Stamp{};
  return Stamp{st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim)};
}

void UserDict::take_base() {
  base_scores_.assign(offsets_by_id_.size(), 0);
  for (size_t i = 0; i < ids_.size(); ++i) base_scores_[ids_[i] - start_id_] = scores_[i];
  base_total_nfreq_ = info_.total_nfreq;
}

void UserDict::set_base_score(uint32_t id_index, uint32_t score) {
  if (id_index >= base_scores_.size()) base_scores_.resize(id_index + 1, 0);
  base_scores_[id_index] = score;
}

void UserDict::merge_saved(const std::vector<uint8_t>& bytes, bool journal) {
  UserDict saved;
  saved.first_letter_ = first_letter_;
  saved.start_id_ = start_id_;
  saved.end_id_ = end_id_;
  // A file that is no dictionary (any more) has nothing to merge: this one's replaces it.
  if (!saved.validate_and_read(bytes)) return;
  const size_t spare_lemmas = spare_lemmas_;
  const size_t spare_bytes = spare_bytes_;
  const int64_t now = clock_();
  int64_t total = journal ? info_.total_nfreq
                          : saved.info_.total_nfreq + (info_.total_nfreq - base_total_nfreq_);
  for (size_t i = 0; i < saved.offsets_.size(); ++i) {
    const uint32_t offset = saved.offsets_[i] & kOffsetMask;
    const uint16_t len = saved.lemma_len_at(offset);
    uint16_t splids[kMaxLemmaSize];
    char16_t chars[kMaxLemmaSize];
    for (size_t k = 0; k < len; ++k) {
      splids[k] = saved.lemma_splid(offset, k);
      chars[k] = saved.lemma_char(offset, k);
    }
    const bool removed = (saved.offsets_[i] & kRemovedBit) != 0;
    const uint32_t theirs = saved.scores_[i];
    // A live record of the lemma first: one removed here may have been learned again.
    int64_t at = locate(chars, splids, len);
    if (at < 0) at = locate(chars, splids, len, true);
    if (at < 0) {
      if (removed) continue;
      if (offsets_.size() >= uint64_t{end_id_} - start_id_ + 1) break;  // user ids used up
      spare_lemmas_ = spare_bytes_ = SIZE_MAX / 2;
      const int32_t before = info_.total_nfreq;
      const LemmaIdType id = append_a_lemma(chars, splids, len, 1, now);
      info_.total_nfreq = before;
      if (id == 0) break;  // no room left: what this one holds is kept
      const int64_t added = index_of_id(id);
      if (added >= 0) scores_[static_cast<size_t>(added)] = theirs;
      if (!journal) set_base_score(id - start_id_, theirs);
      queue_sync(offsets_by_id_[id - start_id_]);
      continue;
    }
    const size_t index = static_cast<size_t>(at);
    if (journal) {
      // What a program kept for the next save: taken as this one's own changes, the larger
      // count, nothing removed.
      if (removed || (offsets_[index] & kRemovedBit)) continue;
      const uint32_t count = std::max(scores_[index] & 0xFFFF, theirs & 0xFFFF);
      const uint32_t week = std::max(scores_[index] >> 16, theirs >> 16);
      scores_[index] = week << 16 | count;
      continue;
    }
    if (removed) {
      if (!(offsets_[index] & kRemovedBit)) remove_lemma(ids_[index]);
      continue;
    }
    // Their count, with what this one added since its base on top; the later week.
    const uint32_t id_index = ids_[index] - start_id_;
    const uint32_t base = id_index < base_scores_.size() ? base_scores_[id_index] : 0;
    const int32_t ours_added =
        static_cast<int32_t>(scores_[index] & 0xFFFF) - static_cast<int32_t>(base & 0xFFFF);
    const int32_t count = std::clamp<int32_t>(
        static_cast<int32_t>(theirs & 0xFFFF) + std::max(ours_added, 0), 0, 0xFFFF);
    const uint32_t week = std::max(scores_[index] >> 16, theirs >> 16);
    scores_[index] = week << 16 | static_cast<uint32_t>(count);
    // What this one added counts from theirs now: a merge again (the file changed once more
    // before the rename) adds it once, not twice.
    set_base_score(id_index, theirs);
  }
  spare_lemmas_ = spare_lemmas;
  spare_bytes_ = spare_bytes;
  info_.total_nfreq = static_cast<int32_t>(std::clamp<int64_t>(total, 0, INT32_MAX));
  if (!journal) base_total_nfreq_ = saved.info_.total_nfreq;
  info_.free_count = 0;
  info_.free_size = 0;
  for (uint32_t word : offsets_) {
    if (!(word & kRemovedBit)) continue;
    info_.free_count += 1;
    info_.free_size += static_cast<uint32_t>(record_bytes(lemma_len_at(word & kOffsetMask)));
  }
  clear_caches();
  raise_state(kStateLemmasAdded);
}

bool UserDict::validate_and_read(const std::vector<uint8_t>& bytes) {
  free_all();
  if (bytes.size() < kEmptyFileBytes || get_u32(bytes.data()) != kVersion) return false;
  const uint8_t* info = bytes.data() + bytes.size() - kInfoBytes;
  Info in;
  in.reclaim_ratio = get_u32(info);
  in.limit_lemma_count = get_u32(info + 4);
  in.limit_lemma_size = get_u32(info + 8);
  in.lemma_count = get_u32(info + 12);
  in.lemma_size = get_u32(info + 16);
  in.free_count = get_u32(info + 20);
  in.free_size = get_u32(info + 24);
  in.sync_count = get_u32(info + 28);
  in.total_nfreq = static_cast<int32_t>(get_u32(info + 32));
  const uint64_t n = in.lemma_count;
  const uint64_t l = in.lemma_size;
  const uint64_t s = in.sync_count;
  if (uint64_t{bytes.size()} != kEmptyFileBytes + l + 12 * n + 4 * s) return false;
  // Ids beyond the user range would be taken for other dictionaries' lemmas.
  if (n > uint64_t{end_id_} - start_id_ + 1) return false;
  if (l > kOffsetMask) return false;

  const uint8_t* area = bytes.data() + 4;
  const SpellingTrie& trie = SpellingTrie::get_cpinstance();
  // Records lie back to back; offsets may point only at their starts.
  std::vector<uint8_t> is_start(l, 0);
  uint64_t records = 0;
  for (uint64_t pos = 0; pos < l;) {
    if (pos + 2 > l) return false;
    const size_t len = area[pos + 1];
    if (len < 1 || len > kMaxLemmaSize || pos + record_bytes(len) > l) return false;
    for (size_t i = 0; i < len; ++i) {
      if (!trie.is_full_id(get_u16(area + pos + 2 + 2 * i))) return false;
    }
    is_start[pos] = 1;
    pos += record_bytes(len);
    ++records;
  }
  if (records != n) return false;

  auto read_words = [&](uint64_t at, uint64_t count, std::vector<uint32_t>* out) {
    out->resize(count);
    for (uint64_t i = 0; i < count; ++i) (*out)[i] = get_u32(bytes.data() + at + 4 * i);
  };
  // Each record is listed exactly once in both orders.
  auto is_permutation_of_records = [&](const std::vector<uint32_t>& words) {
    std::vector<uint8_t> seen(l, 0);
    for (uint32_t w : words) {
      const uint32_t off = w & kOffsetMask;
      if (off >= l || !is_start[off] || seen[off]) return false;
      seen[off] = 1;
    }
    return true;
  };
  const uint64_t offsets_at = 4 + l;
  read_words(offsets_at, n, &offsets_);
  read_words(offsets_at + 4 * n, n, &predicts_);
  read_words(offsets_at + 8 * n, n, &scores_);
  read_words(offsets_at + 12 * n, s, &syncs_);
  bool ok = is_permutation_of_records(offsets_) && is_permutation_of_records(predicts_);
  for (size_t i = 0; ok && i < syncs_.size(); ++i) {
    const uint32_t off = syncs_[i] & kOffsetMask;
    ok = off < l && is_start[off];
  }
  if (ok) lemmas_.assign(area, area + l);
  // The binary searches need both orders as stored.
  for (size_t i = 1; ok && i < n; ++i) {
    ok = compare_lemmas_fuzzy(offsets_[i - 1] & kOffsetMask, offsets_[i] & kOffsetMask) <= 0 &&
         compare_lemmas_by_chars(predicts_[i - 1] & kOffsetMask, predicts_[i] & kOffsetMask) <= 0;
  }
  if (!ok) {
    free_all();
    return false;
  }
  ids_.resize(n);
  offsets_by_id_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    ids_[i] = static_cast<uint32_t>(start_id_ + i);
    offsets_by_id_[i] = offsets_[i] & kOffsetMask;
  }
  info_ = in;
  return true;
}

void UserDict::free_all() {
  lemmas_.clear();
  offsets_.clear();
  predicts_.clear();
  scores_.clear();
  ids_.clear();
  offsets_by_id_.clear();
  syncs_.clear();
  info_ = Info{};
  spare_lemmas_ = 0;
  spare_bytes_ = 0;
}

// ---- writing ---------------------------------------------------------------

std::vector<uint8_t> UserDict::file_bytes() {
  info_.lemma_count = static_cast<uint32_t>(offsets_.size());
  info_.lemma_size = static_cast<uint32_t>(lemmas_.size());
  info_.sync_count = static_cast<uint32_t>(syncs_.size());
  std::vector<uint8_t> out;
  out.reserve(kEmptyFileBytes + lemmas_.size() + 12 * offsets_.size() + 4 * syncs_.size());
  put_u32(out, kVersion);
  out.insert(out.end(), lemmas_.begin(), lemmas_.end());
  put_words(out, offsets_);
  put_words(out, predicts_);
  put_words(out, scores_);
  put_words(out, syncs_);
  for (uint32_t w : {info_.reclaim_ratio, info_.limit_lemma_count, info_.limit_lemma_size,
                     info_.lemma_count, info_.lemma_size, info_.free_count, info_.free_size,
                     info_.sync_count, static_cast<uint32_t>(info_.total_nfreq)}) {
    put_u32(out, w);
  }
  return out;
}

void UserDict::set_save_step_hook(SaveStepHook hook) { save_step_hook() = std::move(hook); }

UserDict::SaveStepHook& UserDict::save_step_hook() {
  static auto* hook = new SaveStepHook;  // saves may run while statics go
  return *hook;
}

void UserDict::save_step(const char* step) {
  if (save_step_hook()) save_step_hook()(step);
  if (const UserDictFiles& files = given_files(); files.step) files.step(step);
}

bool UserDict::write_journal() {
  static std::atomic<unsigned> sequence{0};
  const std::string journal =
      path_ + ".pending." + std::to_string(::getpid()) + "." + std::to_string(++sequence);
  std::string tmp;
  std::string error;
  struct stat st {};
  bool written = false;
  if (const UserDictFiles& files = given_files(); files.commit_if) {
    written = files.commit_if(
                  journal, file_bytes(), [] { return true; }, &error) > 0;
  } else {
    written = write_temporary(journal, file_bytes(), &tmp, &st, &error) &&
              std::rename(tmp.c_str(), journal.c_str()) == 0;
  }
  if (written) {
    save_failure_ = "another program holds its lock: what was learned is kept in " +
                    journal.substr(journal.find_last_of('/') + 1) + " for the next save";
  } else {
    if (!tmp.empty()) ::unlink(tmp.c_str());
    save_failure_ = "another program holds its lock, and " + error;
  }
  if (save_report()) save_report()(save_failure_);
  return written;
}

void UserDict::set_save_report(SaveReport report) { save_report() = std::move(report); }

UserDict::SaveReport& UserDict::save_report() {
  static auto* report = new SaveReport;
  return *report;
}

bool UserDict::save() {
  const bool saved = save_merged();
  if (save_report()) save_report()(save_failure_);
  return saved;
}

bool UserDict::save_merged() {
  save_failure_.clear();
  held_ = false;
  if (read_only_) return false;
  SaveLock lock(path_);
  // Its holder (stopped, or slow) may rename what it merged at any moment: a write now would
  // be lost then, or lose what it holds. The changes stay in memory for a later save.
  if (lock.held_elsewhere()) {
    held_ = true;
    save_failure_ = "another program holds its lock: what was learned is kept until it is free";
    return false;
  }
  std::vector<std::string> journals;
  if (lock.locked()) {
    clear_dead_temporaries(path_);
    journals = journals_of(path_);
  }
  for (int attempt = 0; attempt < kSaveAttempts; ++attempt) {
    // Another object (of this process or another) saved since this one read or wrote the
    // file: what it saved is merged in first.
    const Stamp now = stamp_of(path_);
    if (now != stamp_) {
      std::vector<uint8_t> bytes;
      bool missing = false;
      bool read_only = false;
      struct stat st {};
      if (!read_file(path_, &bytes, &missing, &read_only, &st)) {
        save_failure_ = "cannot read " + path_ + ": " + std::strerror(errno);
        return false;
      }
      save_step("read");
      if (missing) {
        stamp_ = Stamp{};
      } else {
        merge_saved(bytes);
        stamp_ = Stamp{st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim)};
      }
    } else {
      save_step("read");
    }
    // Taken in once, as this one's own changes: a merge again keeps them.
    for (const std::string& journal : attempt == 0 ? journals : std::vector<std::string>{}) {
      std::vector<uint8_t> bytes;
      bool missing = false;
      bool read_only = false;
      struct stat st {};
      if (read_file(journal, &bytes, &missing, &read_only, &st) && !missing) {
        merge_saved(bytes, true);
      }
    }
    save_step("merged");
    // Renamed only over the file it merged, compared right before: one another writer put
    // there meanwhile (one that went on without the lock) is merged again first.
    const int committed = commit_bytes(file_bytes(), stamp_, &stamp_);
    if (committed > 0) {
      take_base();
      generation_ = ++g_generation;
      g_last_write_generation.store(generation_);
      state_ = kStateSynced;
      for (const std::string& journal : journals) ::unlink(journal.c_str());
      save_step("renamed");
      return true;
    }
    if (committed < 0) return false;
  }
  save_failure_ = "cannot save " + path_ + ": other programs kept replacing it";
  return false;
}

bool UserDict::write_back() {
  if (state_ == kStateNone) return false;
  std::lock_guard<std::mutex> lock(g_file_mutex);
  return save();
}

bool UserDict::close_dict() {
  if (state_ == kStateNone) return true;
  if (state_ > kStateSynced && !write_back() && !read_only_) {
    // Kept for this program's next load of the file too: a journal is taken in only by the
    // next save, and none can be written on a full disk.
    if (held_) write_journal();
    std::lock_guard<std::mutex> kept(g_unsaved_mutex);
    unsaved_at_close()[path_].push_back(file_bytes());
  }
  free_all();
  clear_caches();
  state_ = kStateNone;
  return true;
}

void UserDict::flush_cache() {
  if (state_ == kStateNone) return;
  if (state_ > kStateSynced) {
    std::unique_lock<std::mutex> lock(g_file_mutex);
    // A failed write keeps the changes in memory; reloading would lose them.
    if (!save()) return;
  }
  const std::string path = path_;
  free_all();
  state_ = kStateNone;
  load_dict(path.c_str(), start_id_, end_id_);
  clear_caches();
}

bool UserDict::make_room() {
  if (is_stale()) {
    flush_cache();
    return state_ != kStateNone;
  }
  // Written back but not reloaded: reloading would renumber every lemma while
  // the decoder still holds their ids. A failed write stays pending.
  write_back();
  spare_lemmas_ = kSpareLemmas;
  spare_bytes_ = kSpareBytes;
  lemmas_.reserve(lemmas_.size() + spare_bytes_);
  return true;
}

// ---- keys and orders ---------------------------------------------------------

bool UserDict::build_key(const uint16_t* splids, uint16_t len, UserDictSearchable* key) const {
  if (splids == nullptr || len == 0 || len > kMaxLemmaSize) return false;
  const SpellingTrie& trie = SpellingTrie::get_cpinstance();
  *key = UserDictSearchable{};
  key->splids_len = len;
  for (size_t i = 0; i < len; ++i) {
    const uint16_t id = splids[i];
    if (SpellingTrie::is_half_id(id)) {
      uint16_t start = 0;
      const uint16_t count = trie.half_to_full(id, &start);
      if (count == 0) return false;
      key->splid_start[i] = start;
      key->splid_count[i] = count;
    } else if (trie.is_full_id(id)) {
      key->splid_start[i] = id;
      key->splid_count[i] = 1;
    } else {
      return false;
    }
    if (id >= first_letter_.size()) return false;
    key->signature[i / 4] |= static_cast<uint32_t>(static_cast<uint8_t>(first_letter_[id]))
                             << (8 * (i % 4));
  }
  return true;
}

int UserDict::fuzzy_compare(uint32_t offset, const UserDictSearchable& key) const {
  const size_t len = lemma_len_at(offset);
  if (len != key.splids_len) return len < key.splids_len ? -1 : 1;
  for (size_t i = 0; i < len; ++i) {
    const auto a = static_cast<uint8_t>(lemma_letter(offset, i));
    const auto b = static_cast<uint8_t>(signature_letter(key.signature, i));
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}

bool UserDict::is_fuzzy_prefix(uint32_t offset, const UserDictSearchable& key) const {
  const size_t len = lemma_len_at(offset);
  if (len < key.splids_len) return false;
  for (size_t i = 0; i < key.splids_len; ++i) {
    if (lemma_letter(offset, i) != signature_letter(key.signature, i)) return false;
  }
  return true;
}

bool UserDict::ids_in_ranges(uint32_t offset, const UserDictSearchable& key,
                             uint16_t positions) const {
  if (lemma_len_at(offset) < positions) return false;
  for (size_t i = 0; i < positions; ++i) {
    const uint16_t id = lemma_splid(offset, i);
    if (id < key.splid_start[i] || id >= key.splid_start[i] + key.splid_count[i]) return false;
  }
  return true;
}

size_t UserDict::fuzzy_lower_bound(uint16_t len, const uint32_t signature[2]) const {
  UserDictSearchable probe;
  probe.splids_len = len;
  probe.signature[0] = signature[0];
  probe.signature[1] = signature[1];
  auto it = std::partition_point(offsets_.begin(), offsets_.end(), [&](uint32_t word) {
    return fuzzy_compare(word & kOffsetMask, probe) < 0;
  });
  return static_cast<size_t>(it - offsets_.begin());
}

int UserDict::compare_lemmas_fuzzy(uint32_t a, uint32_t b) const {
  const size_t len_a = lemma_len_at(a);
  const size_t len_b = lemma_len_at(b);
  if (len_a != len_b) return len_a < len_b ? -1 : 1;
  for (size_t i = 0; i < len_a; ++i) {
    const auto x = static_cast<uint8_t>(lemma_letter(a, i));
    const auto y = static_cast<uint8_t>(lemma_letter(b, i));
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

int UserDict::compare_lemmas_by_chars(uint32_t a, uint32_t b) const {
  char16_t chars[kMaxLemmaSize];
  const size_t len = lemma_len_at(b);
  for (size_t i = 0; i < len; ++i) chars[i] = lemma_char(b, i);
  return predict_compare(a, chars, static_cast<uint16_t>(len));
}

int UserDict::predict_compare(uint32_t offset, const char16_t* chars, uint16_t len) const {
  const size_t n = lemma_len_at(offset);
  for (size_t i = 0; i < n && i < len; ++i) {
    const char16_t a = lemma_char(offset, i);
    if (a != chars[i]) return a < chars[i] ? -1 : 1;
  }
  if (n == len) return 0;
  return n < len ? -1 : 1;
}

int64_t UserDict::locate(const char16_t* chars, const uint16_t* splids, uint16_t len,
                         bool with_removed) const {
  UserDictSearchable key;
  if (chars == nullptr || !build_key(splids, len, &key)) return -1;
  for (size_t i = fuzzy_lower_bound(len, key.signature); i < offsets_.size(); ++i) {
    if ((offsets_[i] & kRemovedBit) && !with_removed) continue;
    const uint32_t offset = offsets_[i] & kOffsetMask;
    if (fuzzy_compare(offset, key) != 0) break;
    if (!ids_in_ranges(offset, key, len)) continue;
    bool same = true;
    for (size_t k = 0; k < len && same; ++k) same = lemma_char(offset, k) == chars[k];
    if (same) return static_cast<int64_t>(i);
  }
  return -1;
}

int64_t UserDict::index_of_id(LemmaIdType id) const {
  if (state_ == kStateNone || id < start_id_ || id - start_id_ >= offsets_by_id_.size()) return -1;
  const uint32_t offset = offsets_by_id_[id - start_id_];
  const uint16_t len = lemma_len_at(offset);
  uint32_t signature[2] = {0, 0};
  for (size_t i = 0; i < len; ++i) {
    signature[i / 4] |= static_cast<uint32_t>(static_cast<uint8_t>(lemma_letter(offset, i)))
                        << (8 * (i % 4));
  }
  for (size_t i = fuzzy_lower_bound(len, signature); i < offsets_.size(); ++i) {
    if (ids_[i] == id) return static_cast<int64_t>(i);
    UserDictSearchable probe;
    probe.splids_len = len;
    probe.signature[0] = signature[0];
    probe.signature[1] = signature[1];
    if (fuzzy_compare(offsets_[i] & kOffsetMask, probe) != 0) break;
  }
  return -1;
}

// ---- scores ------------------------------------------------------------------

uint16_t UserDict::week_of(int64_t seconds) const {
  return static_cast<uint16_t>((seconds - kWeekEpoch) / kSecondsPerWeek);
}

uint16_t UserDict::translate_score(uint32_t score_word) const {
  uint32_t count = score_word & 0xFFFF;
  if (count == 0) count = 1;  // ln(0) has no score
  const int weeks = static_cast<int>(week_of(load_seconds_)) - static_cast<int>(score_word >> 16);
  const double factor = weeks > 4 ? 16.0 : 80.0 - 16.0 * weeks;
  uint32_t total = static_cast<uint32_t>(info_.total_nfreq) + total_other_nfreq_;
  if (total == 0) total = 1;
  const double score = std::log(count * factor / total) * -800.0;
  if (!(score > 0)) return 0;
  if (score >= 65535.0) return 65535;
  return static_cast<uint16_t>(score);
}

// ---- lookup ------------------------------------------------------------------

size_t UserDict::lookup(const uint16_t* splids, uint16_t len, LmaPsbItem* items, size_t capacity,
                        bool* longer_may_match) {
  if (longer_may_match != nullptr) *longer_may_match = false;
  if (state_ == kStateNone || items == nullptr || capacity == 0) return 0;
  {
    std::unique_lock<std::mutex> lock(g_file_mutex, std::try_to_lock);
    if (lock.owns_lock() && is_stale()) {
      lock.unlock();
      flush_cache();
      if (state_ == kStateNone) return 0;
    }
  }
  UserDictSearchable key;
  if (!build_key(splids, len, &key)) return 0;
  if (cache_miss(len, key.signature)) return 0;

  uint32_t first = 0;
  uint32_t count = 0;
  const bool cached = cache_hit(len, key.signature, &first, &count);
  size_t end = offsets_.size();
  if (cached) {
    end = std::min<size_t>(end, size_t{first} + count);
  } else {
    // The first lemma, in the fuzzy order, of at least len spellings whose
    // first len letters are the key's: lengths come first in that order.
    size_t found = offsets_.size();
    for (uint16_t n = len; n <= kMaxLemmaSize && found == offsets_.size(); ++n) {
      const size_t at = fuzzy_lower_bound(n, key.signature);
      if (at < offsets_.size() && lemma_len_at(offsets_[at] & kOffsetMask) == n &&
          is_fuzzy_prefix(offsets_[at] & kOffsetMask, key)) {
        found = at;
      }
    }
    if (found == offsets_.size()) {
      save_miss(len, key.signature);
      return 0;
    }
    first = static_cast<uint32_t>(found);
  }

  size_t produced = 0;
  bool longer = false;
  bool ended_on_mismatch = false;
  size_t i = first;
  for (; i < end && produced < capacity && produced <= kMaxLookupItems; ++i) {
    if (offsets_[i] & kRemovedBit) continue;
    const uint32_t offset = offsets_[i] & kOffsetMask;
    const bool last = (!cached && fuzzy_compare(offset, key) != 0) || !is_fuzzy_prefix(offset, key);
    if (ids_in_ranges(offset, key, len)) {
      longer = true;
      if (lemma_len_at(offset) == len) {
        LmaPsbItem& item = items[produced++];
        item = LmaPsbItem{};
        item.id = ids_[i];
        item.lma_len = len;
        item.psb = translate_score(scores_[i]);
        item.hanzi = len == 1 ? lemma_char(offset, 0) : u'\0';
        item.pinyin = nullptr;
      }
    }
    if (last) {
      ended_on_mismatch = true;
      ++i;
      break;
    }
  }
  // Only a walk that saw its whole range describes the range; one cut short
  // by the capacity or the item cap does not.
  if (!cached && (ended_on_mismatch || i >= end)) {
    save_hit(len, key.signature, first, static_cast<uint32_t>(i - first));
  }
  if (longer_may_match != nullptr) *longer_may_match = longer || longer_lemma_matches(key);
  return produced;
}

bool UserDict::longer_lemma_matches(const UserDictSearchable& key) const {
  // Longer lemmas sharing the key's first letters lie in one run per length;
  // the first of a run may carry other spellings of the same letters (ni and
  // nin), so the whole run is looked at, not its first lemma only.
  for (uint16_t n = key.splids_len + 1; n <= kMaxLemmaSize; ++n) {
    for (size_t i = fuzzy_lower_bound(n, key.signature); i < offsets_.size(); ++i) {
      const uint32_t offset = offsets_[i] & kOffsetMask;
      if (lemma_len_at(offset) != n || !is_fuzzy_prefix(offset, key)) break;
      if (!(offsets_[i] & kRemovedBit) && ids_in_ranges(offset, key, key.splids_len)) return true;
    }
  }
  return false;
}

size_t UserDict::get_lpis(const uint16_t* splid_str, uint16_t splid_str_len, LmaPsbItem* lpi_items,
                          size_t lpi_max) {
  return lookup(splid_str, splid_str_len, lpi_items, lpi_max, nullptr);
}

MileStoneHandle UserDict::extend_dict(MileStoneHandle, const DictExtPara* dep,
                                      LmaPsbItem* lpi_items, size_t lpi_max, size_t* lpi_num) {
  if (lpi_num != nullptr) *lpi_num = 0;
  if (state_ == kStateNone || dep == nullptr) return 0;
  const size_t len = size_t{dep->splids_extended} + 1;
  if (len > kMaxLemmaSize) return 0;
  bool longer = false;
  const size_t found = lookup(dep->splids, static_cast<uint16_t>(len), lpi_items, lpi_max, &longer);
  if (lpi_num != nullptr) *lpi_num = found;
  return (found > 0 || longer) ? 1 : 0;
}

void UserDict::reset_milestones(uint16_t, MileStoneHandle) {}

size_t UserDict::number_of_lemmas() { return offsets_.size(); }

// ---- lemma access ----------------------------------------------------------------

uint16_t UserDict::get_lemma_str(LemmaIdType id_lemma, char16_t* str_buf, uint16_t str_max) {
  if (state_ == kStateNone || str_buf == nullptr || str_max == 0) return 0;
  if (id_lemma < start_id_ || id_lemma - start_id_ >= offsets_by_id_.size()) return 0;
  const uint32_t offset = offsets_by_id_[id_lemma - start_id_];
  const uint16_t n = std::min<uint16_t>(lemma_len_at(offset), str_max - 1);
  for (uint16_t i = 0; i < n; ++i) str_buf[i] = lemma_char(offset, i);
  str_buf[n] = u'\0';
  return n;
}

uint16_t UserDict::get_lemma_splids(LemmaIdType id_lemma, uint16_t* splids, uint16_t splid_max,
                                    bool) {
  if (state_ == kStateNone || splids == nullptr) return 0;
  if (id_lemma < start_id_ || id_lemma - start_id_ >= offsets_by_id_.size()) return 0;
  const uint32_t offset = offsets_by_id_[id_lemma - start_id_];
  const uint16_t n = std::min<uint16_t>(lemma_len_at(offset), splid_max);
  for (uint16_t i = 0; i < n; ++i) splids[i] = lemma_splid(offset, i);
  return n;
}

LemmaIdType UserDict::get_lemma_id(const char16_t* lemma_str, const uint16_t* splids,
                                   uint16_t lemma_len) {
  if (state_ == kStateNone) return 0;
  const int64_t at = locate(lemma_str, splids, lemma_len);
  return at < 0 ? 0 : ids_[static_cast<size_t>(at)];
}

LmaScoreType UserDict::get_lemma_score(LemmaIdType lemma_id) {
  const int64_t at = index_of_id(lemma_id);
  return at < 0 ? 0 : translate_score(scores_[static_cast<size_t>(at)]);
}

LmaScoreType UserDict::get_lemma_score(const char16_t* lemma_str, const uint16_t* splids,
                                       uint16_t lemma_len) {
  if (state_ == kStateNone) return 0;
  const int64_t at = locate(lemma_str, splids, lemma_len);
  return at < 0 ? 0 : translate_score(scores_[static_cast<size_t>(at)]);
}

size_t UserDict::predict(const char16_t* last_hzs, uint16_t hzs_len, NPredictItem* npre_items,
                         size_t npre_max, size_t) {
  if (state_ == kStateNone || last_hzs == nullptr || npre_items == nullptr || hzs_len == 0 ||
      hzs_len > kMaxPredictSize) {
    return 0;
  }
  auto it = std::partition_point(predicts_.begin(), predicts_.end(), [&](uint32_t word) {
    return predict_compare(word & kOffsetMask, last_hzs, hzs_len) < 0;
  });
  size_t produced = 0;
  for (; it != predicts_.end() && produced < npre_max; ++it) {
    const uint32_t offset = *it & kOffsetMask;
    const size_t n = lemma_len_at(offset);
    bool prefix = n >= hzs_len;
    for (size_t i = 0; prefix && i < hzs_len; ++i) prefix = lemma_char(offset, i) == last_hzs[i];
    if (!prefix) break;
    if ((*it & kRemovedBit) || n <= hzs_len) continue;
    // The score sits with the lemma's entry in the offsets order.
    uint16_t splids[kMaxLemmaSize];
    char16_t chars[kMaxLemmaSize];
    for (size_t i = 0; i < n; ++i) {
      splids[i] = lemma_splid(offset, i);
      chars[i] = lemma_char(offset, i);
    }
    const int64_t at = locate(chars, splids, static_cast<uint16_t>(n));
    NPredictItem& item = npre_items[produced++];
    item = NPredictItem{};
    item.psb =
        at < 0 ? 0.0f : static_cast<float>(translate_score(scores_[static_cast<size_t>(at)]));
    item.his_len = hzs_len;
    for (size_t i = hzs_len, k = 0; i < n && k < kMaxPredictSize; ++i, ++k) {
      item.pre_hzs[k] = chars[i];
    }
  }
  return produced;
}

size_t UserDict::get_total_lemma_count() {
  return static_cast<size_t>(static_cast<uint32_t>(info_.total_nfreq));
}

void UserDict::set_total_lemma_count_of_others(size_t count) {
  total_other_nfreq_ = static_cast<uint32_t>(count);
}

// ---- learning ------------------------------------------------------------------------

LemmaIdType UserDict::put_lemma(const char16_t* lemma_str, const uint16_t* splids,
                                uint16_t lemma_len, uint16_t count) {
  if (state_ == kStateNone || lemma_str == nullptr || splids == nullptr || lemma_len == 0 ||
      lemma_len > kMaxLemmaSize) {
    return 0;
  }
  // Only full ids are stored: the file's check at load accepts nothing else.
  const SpellingTrie& trie = SpellingTrie::get_cpinstance();
  for (size_t i = 0; i < lemma_len; ++i) {
    if (!trie.is_full_id(splids[i])) return 0;
  }
  const int64_t now = clock_();
  const int64_t at = locate(lemma_str, splids, lemma_len);
  if (at >= 0) {
    uint32_t& score = scores_[static_cast<size_t>(at)];
    info_.total_nfreq += static_cast<int32_t>(count) - static_cast<int32_t>(score & 0xFFFF);
    score = static_cast<uint32_t>(week_of(now)) << 16 | count;
    raise_state(kStateScoresChanged);
    return ids_[static_cast<size_t>(at)];
  }
  const size_t bytes = record_bytes(lemma_len);
  if (offsets_.size() >= uint64_t{end_id_} - start_id_ + 1) return 0;  // user ids used up
  if (info_.limit_lemma_count > 0 && offsets_.size() >= info_.limit_lemma_count) return 0;
  if (info_.limit_lemma_size > 0 && lemmas_.size() + bytes > info_.limit_lemma_size) return 0;
  if (spare_lemmas_ == 0 || spare_bytes_ < bytes) {
    if (!make_room()) return 0;
  }
  const LemmaIdType id = append_a_lemma(lemma_str, splids, lemma_len, count, now);
  if (id != 0) queue_sync(offsets_by_id_[id - start_id_]);
  return id;
}

LemmaIdType UserDict::append_a_lemma(const char16_t* chars, const uint16_t* splids, uint16_t len,
                                     uint16_t count, int64_t now) {
  const size_t offset = lemmas_.size();
  if (offset + record_bytes(len) > kOffsetMask) return 0;
  lemmas_.push_back(0);
  lemmas_.push_back(static_cast<uint8_t>(len));
  for (size_t i = 0; i < len; ++i) put_u16(lemmas_, splids[i]);
  for (size_t i = 0; i < len; ++i) put_u16(lemmas_, static_cast<uint16_t>(chars[i]));

  const auto off = static_cast<uint32_t>(offset);
  const auto id = static_cast<LemmaIdType>(start_id_ + offsets_.size());
  UserDictSearchable key;
  build_key(splids, len, &key);
  // Newest first among equal keys: insert before the first that is not lower.
  const size_t pos = fuzzy_lower_bound(len, key.signature);
  offsets_.insert(offsets_.begin() + static_cast<std::ptrdiff_t>(pos), off);
  scores_.insert(scores_.begin() + static_cast<std::ptrdiff_t>(pos),
                 static_cast<uint32_t>(week_of(now)) << 16 | count);
  ids_.insert(ids_.begin() + static_cast<std::ptrdiff_t>(pos), id);
  offsets_by_id_.push_back(off);
  auto ppos = std::partition_point(predicts_.begin(), predicts_.end(), [&](uint32_t word) {
    return predict_compare(word & kOffsetMask, chars, len) < 0;
  });
  predicts_.insert(ppos, off);

  spare_lemmas_ -= 1;
  spare_bytes_ -= record_bytes(len);
  raise_state(kStateLemmasAdded);
  clear_caches();
  info_.total_nfreq += count;
  return id;
}

LemmaIdType UserDict::update_lemma(LemmaIdType lemma_id, int16_t delta_count, bool selected) {
  const int64_t at = index_of_id(lemma_id);
  if (at < 0) return 0;
  uint32_t& score = scores_[static_cast<size_t>(at)];
  const int32_t old = static_cast<int32_t>(score & 0xFFFF);
  // Counts saturate at both ends.
  const int32_t updated = std::clamp<int32_t>(old + delta_count, 0, 0xFFFF);
  info_.total_nfreq += updated - old;
  uint32_t week = score >> 16;
  if (selected) week = week_of(clock_());
  score = week << 16 | static_cast<uint32_t>(updated);
  raise_state(kStateScoresChanged);
  queue_sync(offsets_[static_cast<size_t>(at)] & kOffsetMask);
  return lemma_id;
}

bool UserDict::remove_lemma(LemmaIdType lemma_id) {
  const int64_t at = index_of_id(lemma_id);
  if (at < 0 || (offsets_[static_cast<size_t>(at)] & kRemovedBit)) return false;
  const uint32_t offset = offsets_[static_cast<size_t>(at)] & kOffsetMask;
  offsets_[static_cast<size_t>(at)] |= kRemovedBit;
  remove_sync(offset);
  for (uint32_t& word : predicts_) {
    if ((word & kOffsetMask) == offset) word |= kRemovedBit;
  }
  info_.free_count += 1;
  info_.free_size += static_cast<uint32_t>(record_bytes(lemma_len_at(offset)));
  raise_state(kStateOffsetsChanged);
  return true;
}

// The sync list grows with every lemma learned or changed, and an entry leaves it only when
// its lemma is removed. That is deliberate: the file keeps the list for a sync that would
// hand it over and empty it; nothing in this product syncs yet, so the list stays.
void UserDict::queue_sync(uint32_t offset) {
  syncs_.push_back(offset);
  raise_state(kStateSyncsChanged);
}

void UserDict::remove_sync(uint32_t offset) {
  for (size_t i = 0; i < syncs_.size(); ++i) {
    if ((syncs_[i] & kOffsetMask) == offset) {
      syncs_[i] = syncs_.back();
      syncs_.pop_back();
      raise_state(kStateSyncsChanged);
      return;
    }
  }
}

// ---- caches ----------------------------------------------------------------------------

bool UserDict::cache_hit(uint16_t len, const uint32_t signature[2], uint32_t* first,
                         uint32_t* count) const {
  const Caches& c = caches_[len - 1];
  for (uint16_t i = c.hit_head; i != c.hit_tail; i = static_cast<uint16_t>((i + 1) % kHitSlots)) {
    if (c.hit[i].signature[0] == signature[0] && c.hit[i].signature[1] == signature[1]) {
      *first = c.hit[i].first;
      *count = c.hit[i].count;
      return true;
    }
  }
  return false;
}

bool UserDict::cache_miss(uint16_t len, const uint32_t signature[2]) const {
  const Caches& c = caches_[len - 1];
  for (uint16_t i = c.miss_head; i != c.miss_tail;
       i = static_cast<uint16_t>((i + 1) % kMissSlots)) {
    if (c.miss[i].signature[0] == signature[0] && c.miss[i].signature[1] == signature[1]) {
      return true;
    }
  }
  return false;
}

void UserDict::save_hit(uint16_t len, const uint32_t signature[2], uint32_t first, uint32_t count) {
  Caches& c = caches_[len - 1];
  c.hit[c.hit_tail] = HitEntry{{signature[0], signature[1]}, first, count};
  c.hit_tail = static_cast<uint16_t>((c.hit_tail + 1) % kHitSlots);
  if (c.hit_tail == c.hit_head) c.hit_head = static_cast<uint16_t>((c.hit_head + 1) % kHitSlots);
}

void UserDict::save_miss(uint16_t len, const uint32_t signature[2]) {
  Caches& c = caches_[len - 1];
  c.miss[c.miss_tail] = MissEntry{{signature[0], signature[1]}};
  c.miss_tail = static_cast<uint16_t>((c.miss_tail + 1) % kMissSlots);
  if (c.miss_tail == c.miss_head) {
    c.miss_head = static_cast<uint16_t>((c.miss_head + 1) % kMissSlots);
  }
}

void UserDict::clear_caches() {
  for (Caches& c : caches_) c = Caches{};
  // Cached lemma lists carry user ids that a (re)load may have renumbered.
  LpiCache::get_instance().clear();
}

}  // namespace pavona::engine
