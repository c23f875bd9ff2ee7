#include "keyboard/data/KLResourceManager.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/file.h>
#include <unistd.h>

#include "keyboard/data/HanziToPinyin.h"
#include "keyboard/data/KLEngineDecoder.h"
#include "platform/Bundle.h"
#include "platform/DispatchQueue.h"
#include "platform/FileManager.h"
#include "platform/FileWriter.h"
#include "platform/HomeLock.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/Screen.h"
#include "platform/SettingsStore.h"
#include "platform/Shared.h"
#include "platform/Termination.h"

namespace pavona {
namespace {

namespace fs = std::filesystem;
using platform::Bundle;
using platform::FileManager;
using platform::Log;
using platform::SettingsStore;

constexpr std::string_view kArea = "resources";
constexpr std::string_view kDataVersionKey = "dat_vison";
constexpr std::string_view kSystemDictionary = "dict_pinyin.dat";
// Walked in this order; the paths are assigned by position.
constexpr std::array<std::string_view, 4> kDataFiles = {
    "usr_dict.dat", kSystemDictionary, "number_frequency.db", "first_letter_cache"};

platform::Shared<KLResourceManager>& instance() {
  static platform::Shared<KLResourceManager> manager;
  return manager;
}

constexpr std::string_view kTemporarySuffix = ".installing";

// The one temporary of a target, beside it. A killed install leaves at most this file,
// and the next install clears it; one name per target keeps kills from piling up copies.
fs::path temporaryPathFor(const fs::path& target) {
  return target.parent_path() / ("." + target.filename().string() + std::string(kTemporarySuffix));
}

void removeQuietly(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

// Clears what killed installs left in the documents directory: the temporaries of the data
// files, under their fixed names and under the per-process names of earlier versions
// ("." name ".tmp-" pid "-" counter). Run under the install lock, so none is in use.
void removeLeftovers(const fs::path& documents) {
  for (const std::string& entry : FileManager::contentsOfDirectory(documents)) {
    for (std::string_view name : kDataFiles) {
      const std::string hidden = "." + std::string(name);
      if (entry == hidden + std::string(kTemporarySuffix) || entry.starts_with(hidden + ".tmp-")) {
        removeQuietly(documents / entry);
        Log::info(kArea, "removed the leftover " + entry);
      }
    }
  }
}

// One install at a time, since every target has one temporary name: within the process
// (the controller may start an install while another runs) and across processes (an
// advisory lock on the documents directory; closing it releases the lock). An install never
// waits for itself: its own check of what it extracted opens the engine, which may ask for
// an install again on the same thread; that one is refused, as one while another runs is.
class InstallLock {
 public:
  // Waits for an install of another thread, and of another process for `wait` at most: one
  // stopped or hung while it holds the lock must not hold every other program. `busy` then
  // says that another program's install holds it (nothing is held). When the directory
  // cannot be locked at all it installs all the same, in this process alone: `exclusive` says
  // so.
  InstallLock(const fs::path& folder, platform::HomeLock::Wait wait) {
    if (holding()) return;
    inProcess_ = std::unique_lock(mutex());
    lock_.emplace(folder, wait,
                  "another program's install holds " + folder.string() +
                      "; going on with the files in place");
    if (lock_->heldElsewhere()) {
      busy_ = true;
      lock_.reset();
      inProcess_.unlock();
      return;
    }
    holding() = true;
    held_ = true;
    exclusive_ = lock_->locked();  // not: said by the lock, and the install goes on alone
  }
  // Without waiting: refused while any install runs, this thread's own included.
  InstallLock(const fs::path& folder, std::try_to_lock_t) {
    if (holding()) return;
    inProcess_ = std::unique_lock(mutex(), std::try_to_lock);
    if (!inProcess_.owns_lock()) return;
    holding() = true;
    lock_.emplace(folder, platform::HomeLock::Wait::Never);
    held_ = exclusive_ = lock_->locked();
  }
  ~InstallLock() {
    lock_.reset();
    if (inProcess_.owns_lock()) holding() = false;
  }
  InstallLock(const InstallLock&) = delete;
  InstallLock& operator=(const InstallLock&) = delete;
  // Whether this install may go on: no other runs in this process, nor (when exclusive) in
  // another.
  bool held() const { return held_; }
  // Whether other processes are kept out too: only then are temporaries known to be leftovers.
  bool exclusive() const { return exclusive_; }
  // Whether another program's install held the lock for longer than the wait.
  bool busy() const { return busy_; }
  // Whether this thread runs an install: what it does is under the lock already.
  static bool heldByThisThread() { return holding(); }

 private:
  static std::mutex& mutex() {
    static std::mutex installs;
    return installs;
  }
  static bool& holding() {
    thread_local bool installing = false;
    return installing;
  }
  std::unique_lock<std::mutex> inProcess_;
  std::optional<platform::HomeLock> lock_;
  bool held_ = false;
  bool exclusive_ = false;
  bool busy_ = false;
};

// The store of the data version: the keyboard's own settings, in whichever process asks.
// While an application runs the standard store is the application's own file, which would
// know no version and have the data installed again.
std::shared_ptr<SettingsStore> versionStore() {
  auto standard = SettingsStore::standard();
  const fs::path file = SettingsStore::standardFile();
  if (standard->filePath() == file) return standard;
  static std::mutex mutex;
  static std::shared_ptr<SettingsStore> store;
  std::lock_guard lock(mutex);
  if (!store || store->filePath() != file) store = std::make_shared<SettingsStore>(file);
  return store;
}

// Whether the program is asked to end: an install then stops where it is.
bool programEnds() {
  return platform::Termination::requested() || platform::DispatchQueue::ending();
}

// The bundle source of a data file: "name.type" is the resource "name" of type "type";
// any other name is looked up as it is, without a type.
std::optional<fs::path> bundleSourceFor(std::string_view fileName) {
  auto dot = fileName.find('.');
  bool twoParts =
      dot != std::string_view::npos && fileName.find('.', dot + 1) == std::string_view::npos;
  if (twoParts)
    return Bundle::main()->pathForResource(fileName.substr(0, dot), fileName.substr(dot + 1));
  return Bundle::main()->pathForResource(fileName, "");
}

// An entry name as it may go into the log: it comes from the archive, so no control
// character of it reaches a log line.
std::string printable(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return out;
}

struct UnzipCloser {
  void operator()(void* file) const { unzClose(file); }
};
using UnzipHandle = std::unique_ptr<void, UnzipCloser>;

// Writes the current entry through `out`, at most `limit` bytes; `written` gets the size.
bool extractCurrentEntry(unzFile zip, platform::FileWriter& out, std::uintmax_t limit,
                         const std::function<bool()>& stop, std::uintmax_t* written) {
  *written = 0;
  if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
  bool ok = out.ok();
  std::array<char, 64 * 1024> buffer;
  while (ok) {
    if (stop && stop()) {
      ok = false;
      break;
    }
    int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (n < 0) ok = false;
    if (n <= 0) break;
    *written += static_cast<std::uintmax_t>(n);
    // The declared size was checked already; this holds even when it lies.
    if (*written > limit) {
      ok = false;
      break;
    }
    ok = out.write(buffer.data(), static_cast<size_t>(n));
  }
  // Also checks the entry's CRC once it was read to the end.
  if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
  return ok;
}

// An extracted entry is accepted when the caller's check passes; by default a system
// dictionary must load in the engine.
bool accepted(const KLExtractOptions& options, std::string_view name, const fs::path& file) {
  if (options.check) return options.check(name, file);
  if (name == kSystemDictionary) return KLEngineDecoder::checkSystemDictionary(file.string());
  return true;
}

}  // namespace

// ---- Shared instance and paths ----------------------------------------------------------

std::shared_ptr<KLResourceManager> KLResourceManager::sharedManager() {
  return instance().shared();
}

void KLResourceManager::setSharedManager(std::shared_ptr<KLResourceManager> manager) {
  instance().replace(std::move(manager));
}

KLResourceManager::KLResourceManager() { setPathforDbs(); }

void KLResourceManager::setPathforDbs() {
  fs::path documents = FileManager::documentsDirectory();
  setUserDictPath((documents / kDataFiles[0]).string());
  setPinyinDictPath((documents / kDataFiles[1]).string());
  setNumberPinyinDBPath((documents / kDataFiles[2]).string());
  setFirstKeyCachePath((documents / kDataFiles[3]).string());
}

std::string KLResourceManager::userDictPath() const {
  std::lock_guard lock(pathsMutex_);
  return userDictPath_;
}
std::string KLResourceManager::pinyinDictPath() const {
  std::lock_guard lock(pathsMutex_);
  return pinyinDictPath_;
}
std::string KLResourceManager::numberPinyinDBPath() const {
  std::lock_guard lock(pathsMutex_);
  return numberPinyinDBPath_;
}
std::string KLResourceManager::firstKeyCachePath() const {
  std::lock_guard lock(pathsMutex_);
  return firstKeyCachePath_;
}
void KLResourceManager::setUserDictPath(std::string path) {
  std::lock_guard lock(pathsMutex_);
  userDictPath_ = std::move(path);
}
void KLResourceManager::setPinyinDictPath(std::string path) {
  std::lock_guard lock(pathsMutex_);
  pinyinDictPath_ = std::move(path);
}
void KLResourceManager::setNumberPinyinDBPath(std::string path) {
  std::lock_guard lock(pathsMutex_);
  numberPinyinDBPath_ = std::move(path);
}
void KLResourceManager::setFirstKeyCachePath(std::string path) {
  std::lock_guard lock(pathsMutex_);
  firstKeyCachePath_ = std::move(path);
}

// ---- Install ---------------------------------------------------------------------------

bool KLResourceManager::isDateNew() const {
  auto stored = versionStore()->stringForKey(kDataVersionKey);
  if (!stored || *stored != Bundle::main()->shortVersionString()) return false;
  // The system dictionary too: without it Chinese input would stay dead until the next
  // version change, since only a failing answer here brings the install back.
  fs::path documents = FileManager::documentsDirectory();
  if (!FileManager::fileExists(documents / kDataFiles[0]) ||
      !FileManager::fileExists(documents / kSystemDictionary)) {
    return false;
  }
  // An install stopped after the version was stored (killed while it copied the files after
  // the dictionary) is finished by the next one, in silence, not found missing later.
  for (std::string_view name : {kDataFiles[2], kDataFiles[3]}) {
    if (!FileManager::fileExists(documents / name) && bundleSourceFor(name)) return false;
  }
  return true;
}

void KLResourceManager::transferResources(const std::function<bool()>& stop) {
  const fs::path home = FileManager::homeDirectory();
  fs::path documents = FileManager::documentsDirectory();
  // Once another program's install was found holding the lock, it is not waited for again
  // in this process: each appearance would pay the wait.
  const bool deferredBefore = installDeferred_;
  InstallLock lock(documents, deferredBefore ? platform::HomeLock::Wait::Never
                                             : platform::HomeLock::Wait::Bounded);
  installDeferred_ = lock.busy();
  if (lock.busy()) {
    // What is in place is used, and the bundle's copy of a shipped file not there yet is read
    // where it is (the user dictionary starts here and is kept); a later start installs.
    const std::array<std::pair<std::string_view, void (KLResourceManager::*)(std::string)>, 3>
        shipped = {{{kDataFiles[1], &KLResourceManager::setPinyinDictPath},
                    {kDataFiles[2], &KLResourceManager::setNumberPinyinDBPath},
                    {kDataFiles[3], &KLResourceManager::setFirstKeyCachePath}}};
    for (const auto& [name, setter] : shipped) {
      auto source = bundleSourceFor(name);
      if (!FileManager::fileExists(documents / name) && source && FileManager::fileExists(*source))
        (this->*setter)(source->string());
    }
    return;
  }
  if (deferredBefore) setPathforDbs();
  // Called from inside an install (its check opened the engine): that install goes on.
  if (!lock.held()) return;
  // A read-only home (said once, where it was found) keeps what it holds; nothing is tried.
  if (::access(documents.c_str(), W_OK) != 0) {
    Log::info(kArea, "the documents directory cannot be written: nothing is installed");
    return;
  }
  if (lock.exclusive()) removeLeftovers(documents);
  // What an interrupted install leaves (no temporary, no version for a dictionary not in
  // place), which the next start finishes.
  const std::function<bool()> stopAsked = stop ? stop : programEnds;
  const auto stopped = [&documents, &stopAsked] {
    if (!stopAsked()) return false;
    Log::info(kArea,
              "install stopped: the rest of " + documents.string() + " is left to the next start");
    return true;
  };
  std::array<void (KLResourceManager::*)(std::string), 4> setters = {
      &KLResourceManager::setUserDictPath, &KLResourceManager::setPinyinDictPath,
      &KLResourceManager::setNumberPinyinDBPath, &KLResourceManager::setFirstKeyCachePath};
  for (size_t i = 0; i < kDataFiles.size(); ++i) {
    if (stopped()) return;
    std::string_view name = kDataFiles[i];
    fs::path destination = documents / name;
    (this->*setters[i])(destination.string());
    std::string bundleVersion = Bundle::main()->shortVersionString();
    auto storedVersion = versionStore()->stringForKey(kDataVersionKey);
    bool exists = FileManager::fileExists(destination);

    if (name == kSystemDictionary) {
      if (exists && storedVersion == bundleVersion) continue;
      auto archive = Bundle::main()->pathForResource("datfile", "zip");
      if (!archive) {
        Log::warning(kArea, "no datfile.zip in the bundle");
        continue;
      }
      KLExtractOptions options;
      options.stop = stopAsked;
      if (!extractArchive(*archive, documents, options)) {
        if (stopped()) return;
        Log::warning(kArea, "datfile.zip: extraction failed");
        continue;
      }
      // The version belongs to the home that holds the data: never to one put in its place.
      if (FileManager::homeDirectory() != home) return;
      auto settings = versionStore();
      settings->setString(bundleVersion, kDataVersionKey);
      settings->synchronize();
      continue;
    }
    // Only where nothing stands yet: the user dictionary a program saved since the look
    // above (the engine makes it where it is missing) is kept, not replaced by the bundle's.
    if (!exists) seedFile(bundleSourceFor(name).value_or(fs::path()), destination, stopAsked);
  }
}

std::optional<bool> KLResourceManager::installAgain(std::string_view name) {
  // The program ends: an install it stopped is finished by the next start, not here.
  if (programEnds()) return std::nullopt;
  const fs::path documents = FileManager::documentsDirectory();
  // Another thread may hold the install lock while it waits for the engine, whose lock the
  // caller may hold: never wait here.
  InstallLock lock(documents, std::try_to_lock);
  if (!lock.held()) return std::nullopt;
  removeLeftovers(documents);
  const bool shipped = name == kSystemDictionary || name == kDataFiles[2];
  if (!shipped) return false;
  const fs::path target = documents / name;
  // What stands in the file's place and is not a file is kept aside, so that the file can be
  // put there; the line says what it was.
  const platform::FileKind kind = FileManager::kindOf(target);
  std::string why = "did not load";
  if (kind == platform::FileKind::Directory || kind == platform::FileKind::Link ||
      kind == platform::FileKind::Other) {
    const auto identity = FileManager::identityOf(target);
    const auto aside = identity ? FileManager::setAside(target, *identity) : std::nullopt;
    if (!aside) return false;
    why = "was " + std::string(FileManager::describe(kind)) + ": kept aside as " +
          aside->filename().string() + ";";
  } else {
    why += ":";
  }
  bool installed = false;
  if (name == kSystemDictionary) {
    auto archive = Bundle::main()->pathForResource("datfile", "zip");
    KLExtractOptions options;
    options.logFailures = false;
    installed = archive && extractArchive(*archive, documents, options);
  } else {
    auto source = bundleSourceFor(name);
    installed = source && FileManager::fileExists(*source) && copyFile(*source, target, true);
  }
  if (installed) {
    Log::warning(kArea, std::string(name) + " " + why + " installed again from the bundle");
  }
  return installed;
}

std::optional<fs::path> KLResourceManager::bundleCopyForUnreadable(std::string_view name) {
  const fs::path file = FileManager::documentsDirectory() / name;
  const platform::FileKind kind = FileManager::kindOf(file);
  if (kind != platform::FileKind::File && kind != platform::FileKind::Unreachable) {
    return std::nullopt;
  }
  if (::access(file.c_str(), R_OK) == 0) return std::nullopt;
  const int error = errno;
  auto source = bundleSourceFor(name);
  if (!source || FileManager::kindOf(*source) != platform::FileKind::File) return std::nullopt;
  static std::mutex saidMutex;
  static std::map<std::string, std::optional<platform::FileIdentity>> said;
  std::lock_guard lock(saidMutex);
  const auto identity = FileManager::identityOf(file);
  auto [it, added] = said.try_emplace(file.string(), identity);
  if (added || it->second != identity) {
    it->second = identity;
    Log::warning(kArea, file.string() + " cannot be read (" + std::strerror(error) +
                            "): the bundle's copy is read in place; the file is left as it is");
  }
  return source;
}

std::optional<fs::path> KLResourceManager::setAside(const fs::path& path,
                                                    const platform::FileIdentity& judged,
                                                    bool byFile) {
  std::optional<fs::path> aside;
  if (!underInstallLock(path.parent_path(),
                        [&] { aside = FileManager::setAside(path, judged, byFile); })) {
    Log::info(kArea, path.filename().string() + " left in place while an install runs");
  }
  return aside;
}

bool KLResourceManager::underInstallLock(const fs::path& folder,
                                         const std::function<void()>& work) {
  // Never waits for long: an install may wait for the engine, whose lock the caller may hold.
  if (InstallLock::heldByThisThread()) {
    work();
    return true;
  }
  constexpr int kTries = 50;
  for (int i = 0; i < kTries; ++i) {
    InstallLock lock(folder, std::try_to_lock);
    if (lock.held()) {
      work();
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

bool KLResourceManager::installRunning(const fs::path& folder) {
  if (InstallLock::heldByThisThread()) return false;
  InstallLock lock(folder, std::try_to_lock);
  return !lock.held();
}

bool KLResourceManager::copyFile(const fs::path& from, const fs::path& to, bool quiet,
                                 const std::function<bool()>& stop) {
  if (from.empty() || !FileManager::fileExists(from)) {
    Log::warning(kArea, "originURL is NULL");
    return false;
  }
  std::string error;
  if (!platform::FileWriter::copyFile(from, to, temporaryPathFor(to), &error, true, stop)) {
    if (!quiet && !(stop && stop()))
      Log::warning(kArea, "copy of " + to.filename().string() + " failed: " + error);
    return false;
  }
  return true;
}

bool KLResourceManager::seedFile(const fs::path& from, const fs::path& to,
                                 const std::function<bool()>& stop) {
  if (from.empty() || !FileManager::fileExists(from)) {
    Log::warning(kArea, "originURL is NULL");
    return false;
  }
  std::string error;
  if (platform::FileWriter::copyFile(from, to, temporaryPathFor(to), &error, false, stop))
    return true;
  if (error == "exists") return true;
  if (!(stop && stop()))
    Log::warning(kArea, "copy of " + to.filename().string() + " failed: " + error);
  return false;
}

bool KLResourceManager::extractArchive(const fs::path& archive, const fs::path& folder,
                                       const KLExtractOptions& options) {
  auto stopped = [&options] { return options.stop && options.stop(); };
  auto warn = [&options](const std::string& line) {
    if (options.logFailures) {
      Log::warning(kArea, line);
    } else {
      Log::info(kArea, line);
    }
  };
  UnzipHandle zip(unzOpen64(archive.c_str()));
  if (!zip) {
    warn("cannot open archive " + archive.filename().string());
    return false;
  }
  // First the plan: which entries, at which place, and whether they fit.
  struct Entry {
    std::string name;
    unz64_file_pos position;
    std::uintmax_t size;
  };
  std::vector<Entry> entries;
  std::uintmax_t total = 0;
  int status = unzGoToFirstFile(zip.get());
  for (; status == UNZ_OK; status = unzGoToNextFile(zip.get())) {
    std::array<char, 1024> name{};
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip.get(), &info, name.data(), name.size() - 1, nullptr, 0, nullptr,
                                0) != UNZ_OK) {
      warn("unreadable archive directory");
      return false;
    }
    const std::string entry(name.data());
    const bool wanted =
        std::find(options.names.begin(), options.names.end(), entry) != options.names.end();
    const bool repeated = std::any_of(entries.begin(), entries.end(),
                                      [&](const Entry& e) { return e.name == entry; });
    if (!wanted || repeated) {
      warn("archive entry skipped: " + printable(entry));
      continue;
    }
    if (info.uncompressed_size > options.maxEntryBytes) {
      warn("archive entry too big: " + entry + " (" + std::to_string(info.uncompressed_size) +
           " bytes)");
      return false;
    }
    Entry planned{entry, {}, info.uncompressed_size};
    if (unzGetFilePos64(zip.get(), &planned.position) != UNZ_OK) return false;
    total += planned.size;
    entries.push_back(std::move(planned));
  }
  if (status != UNZ_END_OF_LIST_OF_FILE) {
    warn("unreadable archive directory");
    return false;
  }
  if (entries.size() != options.names.size()) {
    warn("the archive lacks a file of the install");
    return false;
  }
  if (total > options.maxTotalBytes) {
    warn("the archive unpacks to " + std::to_string(total) + " bytes: too much");
    return false;
  }
  std::error_code ec;
  const std::uintmax_t free =
      options.freeSpace ? options.freeSpace(folder) : fs::space(folder, ec).available;
  if (!ec && free < total) {
    warn("not enough free space to unpack the archive");
    return false;
  }

  // Then every entry into its temporary, checked; nothing is replaced until all are there.
  // A writer not committed removes its temporary.
  std::vector<std::unique_ptr<platform::FileWriter>> writers;
  std::uintmax_t written = 0;
  for (const Entry& entry : entries) {
    if (stopped()) return false;
    const fs::path temporary = temporaryPathFor(folder / entry.name);
    auto& writer = writers.emplace_back(
        std::make_unique<platform::FileWriter>(folder / entry.name, temporary));
    std::uintmax_t size = 0;
    const std::uintmax_t limit = std::min(
        options.maxEntryBytes, options.maxTotalBytes - std::min(written, options.maxTotalBytes));
    if (unzGoToFilePos64(zip.get(), &entry.position) != UNZ_OK ||
        !extractCurrentEntry(zip.get(), *writer, limit, options.stop, &size)) {
      if (stopped()) return false;
      warn("archive entry failed: " + entry.name +
           (writer->error().empty() ? "" : " (" + writer->error() + ")"));
      return false;
    }
    written += size;
    if (stopped()) return false;
    if (!accepted(options, entry.name, temporary)) {
      if (stopped()) return false;
      warn("archive entry not accepted: " + entry.name);
      return false;
    }
  }
  if (stopped()) return false;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!writers[i]->commit()) {
      warn("cannot put " + entries[i].name + " in place: " + writers[i]->error());
      return false;
    }
  }
  return true;
}

// ---- Pinyin tables ---------------------------------------------------------------------

std::shared_ptr<const KLPinyinNumbers> KLResourceManager::pinyinNumbers() {
  std::lock_guard lock(tablesMutex_);
  if (pinyinNumbers_) return pinyinNumbers_;
  auto path = Bundle::main()->pathForResource("pinyin_number", "plist");
  if (!path) return nullptr;
  auto plist = platform::PropertyList::readFile(*path);
  if (!plist || !plist->dictionary()) {
    Log::warning(kArea, "unreadable pinyin_number.plist");
    return nullptr;
  }
  auto table = std::make_shared<KLPinyinNumbers>();
  for (const auto& [letter, entries] : *plist->dictionary()) {
    auto& list = (*table)[letter];
    if (!entries.array()) continue;
    for (const auto& entry : *entries.array()) {
      if (!entry.dictionary()) continue;
      for (const auto& [syllable, digits] : *entry.dictionary())
        if (digits.string()) list.push_back({syllable, *digits.string()});
    }
  }
  pinyinNumbers_ = std::move(table);
  return pinyinNumbers_;
}

const KLNumberChars& KLResourceManager::numberChars() {
  static const KLNumberChars table = {
      {2, {"a", "b", "c"}}, {3, {"d", "e", "f"}},      {4, {"g", "h", "i"}},
      {5, {"j", "k", "l"}}, {6, {"m", "n", "o"}},      {7, {"p", "q", "r", "s"}},
      {8, {"t", "u", "v"}}, {9, {"w", "x", "y", "z"}},
  };
  return table;
}

std::string KLResourceManager::numberOfPinyin(std::string_view letters) {
  static constexpr std::string_view kDigits = "22233344455566677778889999";
  std::string out;
  out.reserve(letters.size());
  for (char c : letters)
    if (c >= 'a' && c <= 'z') out += kDigits[static_cast<size_t>(c - 'a')];
  return out;
}

std::string KLResourceManager::pinyinOfHanzi(std::string_view word) {
  const auto& corrections = duoyinziWhiteList();
  if (auto it = corrections.find(std::string(word)); it != corrections.end()) return it->second;
  std::string pinyin = HanziToPinyin::shared()->toPinyinString(word, "'");
  if (!pinyin.empty() && pinyin.back() == '\'') pinyin.pop_back();
  return pinyin;
}

std::vector<std::string> KLResourceManager::pinyinArrayOfHanzi(std::string_view word) {
  return HanziToPinyin::shared()->toPinyinArray(word, "'");
}

// ---- Skin images and fonts -------------------------------------------------------------

platform::EdgeInsets KLResourceManager::capInsets(KLCapInsets kind, double width, double height) {
  const double halfWidth = width / 2 - 1, halfHeight = height / 2 - 1;
  switch (kind) {
    case KLCapInsets::None:
      return {};
    case KLCapInsets::HalfMinusOne:
      return {halfHeight, halfWidth, halfHeight, halfWidth};
    case KLCapInsets::LeftRightOnly:
      return {0, halfWidth, 0, halfWidth};
    case KLCapInsets::LandFirst:
      // The vertical caps overlap by half a point; kept as the artwork expects.
      return {40, halfWidth, height - 39.5, halfWidth};
    case KLCapInsets::IPadLogo:
      return {50, halfWidth, 5, halfWidth};
    case KLCapInsets::Four:
      return {4, 4, 4, 4};
  }
  return {};
}

platform::ImagePtr KLResourceManager::image(ImageSlot slot, std::string_view file,
                                            KLCapInsets kind) {
  std::lock_guard lock(imagesMutex_);
  auto& cached = images_[static_cast<size_t>(slot)];
  if (cached) return cached;
  auto loaded = platform::Image::named(file);
  if (!loaded) return nullptr;
  if (kind != KLCapInsets::None)
    loaded = loaded->resizableWithCapInsets(
        capInsets(kind, loaded->size().width, loaded->size().height));
  cached = std::move(loaded);
  return cached;
}

void KLResourceManager::setImage(ImageSlot slot, platform::ImagePtr image) {
  std::lock_guard lock(imagesMutex_);
  images_[static_cast<size_t>(slot)] = std::move(image);
}

#define PAVONA_KL_DEFINE_IMAGE(getter, setter, file, insets)    \
  platform::ImagePtr KLResourceManager::getter() {              \
    return image(ImageSlot::getter, file, KLCapInsets::insets); \
  }                                                             \
  void KLResourceManager::setter(platform::ImagePtr image) {    \
    setImage(ImageSlot::getter, std::move(image));              \
  }
PAVONA_KL_SKIN_IMAGES(PAVONA_KL_DEFINE_IMAGE)
#undef PAVONA_KL_DEFINE_IMAGE

std::shared_ptr<const platform::Font> KLResourceManager::bigFont() {
  std::lock_guard lock(imagesMutex_);
  if (!bigFont_)
    bigFont_ = std::make_shared<platform::Font>(platform::Font::named("HelveticaNeue-Light", 17));
  return bigFont_;
}

std::shared_ptr<const platform::Font> KLResourceManager::smallFont() {
  std::lock_guard lock(imagesMutex_);
  if (!smallFont_)
    smallFont_ = std::make_shared<platform::Font>(platform::Font::named("HelveticaNeue-Light", 16));
  return smallFont_;
}

void KLResourceManager::setBigFont(std::shared_ptr<const platform::Font> font) {
  std::lock_guard lock(imagesMutex_);
  bigFont_ = std::move(font);
}

void KLResourceManager::setSmallFont(std::shared_ptr<const platform::Font> font) {
  std::lock_guard lock(imagesMutex_);
  smallFont_ = std::move(font);
}

// ---- Full access -----------------------------------------------------------------------

bool KLResourceManager::isOpenAccessGranted() { return platform::Environment::fullAccess(); }

}  // namespace pavona
