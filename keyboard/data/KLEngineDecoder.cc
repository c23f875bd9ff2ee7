#include "keyboard/data/KLEngineDecoder.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "engine/im.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/data/KLUserDictOperate.h"
#include "platform/Bundle.h"
#include "platform/DispatchQueue.h"
#include "platform/FileManager.h"
#include "platform/FileWriter.h"
#include "platform/HomeLock.h"
#include "platform/Log.h"
#include "platform/SaveSteps.h"
#include "platform/Termination.h"
#include "platform/Utf.h"

namespace pavona {
namespace {

namespace fs = std::filesystem;

struct FileSignature {
  std::uintmax_t size = 0;
  fs::file_time_type modified;
  bool operator==(const FileSignature&) const = default;
};

std::optional<FileSignature> signatureOf(const std::string& path) {
  std::error_code ec;
  FileSignature signature;
  signature.size = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  signature.modified = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return signature;
}

constexpr std::string_view kDecoderArea = "engine";

// Guarded by the engine lock, like the decoder they describe.
bool decoderOpen = false;  // the engine holds a decoder, ready or not
bool decoderReady = false;
std::optional<FileSignature> lastFailedDictionary;
// Read without the lock: once set, the engine's process-wide state may already be gone.
std::atomic<bool> shutDown{false};

// The user dictionary takes the home's lock and writes through the home's writer, as every
// other file of the home does.
const engine::UserDictFiles& homeFiles() {
  static const engine::UserDictFiles files{
      [](const std::string& lockPath, int* state) {
        auto lock = std::make_shared<platform::HomeLock>(lockPath);
        *state = lock->locked() ? 1 : lock->heldElsewhere() ? 0 : -1;
        return std::shared_ptr<void>(std::move(lock));
      },
      [](const std::string& path, const std::vector<uint8_t>& bytes,
         const std::function<bool()>& unchanged, std::string* error) {
        platform::FileWriter writer(path, path + ".tmp");
        writer.write(bytes.data(), bytes.size());
        if (writer.commitIf(unchanged)) return 1;
        if (writer.targetChanged()) return 0;
        *error = writer.error();
        return -1;
      },
      [](const char* step) { platform::SaveSteps::reach("usr_dict.dat", step); }};
  return files;
}

// Opens the engine's decoder. The first open registers the shutdown at exit: the engine's
// statics exist by then, and a handler registered after a static is made runs before that
// static is destroyed. Callers hold the engine lock.
bool openEngine(const char* systemDict, const char* userDict) {
  const bool ready = im_open_decoder(systemDict, userDict, homeFiles());
  decoderOpen = true;
  static const bool registered = std::atexit([] { KLEngineDecoder::shutdown(); }) == 0;
  (void)registered;
  // A save of the user dictionary that wrote nothing keeps what was learned in memory: each
  // cause is said once, until a save goes through again.
  static const bool reporting = [] {
    im_set_user_dict_save_report([](const std::string& failure) {
      static std::set<std::string>* said = new std::set<std::string>;
      if (failure.empty()) {
        said->clear();
      } else if (said->insert(failure).second) {
        platform::Log::warning(kDecoderArea, "usr_dict.dat not saved: " + failure);
      }
    });
    return true;
  }();
  (void)reporting;
  return ready;
}

// Teaches the engine a learned word again as the keyboard taught it: its letters searched,
// then its characters chosen from the front, the longest candidate that goes on with them
// each time, until the sentence is complete. False when the engine does not spell it so.
// Engine lock held.
bool learnAgain(const KLUserWordRow& word) {
  const std::u16string wanted = platform::Utf::toUtf16(word.hanzi);
  if (wanted.empty() || word.pingyin.empty() || !KLEngineText::isAscii(word.pingyin)) return false;
  im_reset_search();
  size_t count = im_search(word.pingyin.c_str(), word.pingyin.size());
  std::u16string fixed;
  char16_t text[64];
  while (count > 0 && fixed.size() < wanted.size()) {
    // Candidate 0, the whole sentence, when it is the word already (the rest of a sentence
    // is offered there only, not again as a candidate of its own).
    if (im_get_candidate_iOS(0, text, std::size(text)) != nullptr && wanted == text) {
      im_choose(0);
      return true;
    }
    size_t best = 0;
    size_t bestLength = 0;
    for (size_t i = 1; i < count; ++i) {
      if (im_get_candidate_iOS(i, text, std::size(text)) == nullptr) continue;
      const std::u16string_view candidate(text);
      if (candidate.size() > bestLength && wanted.substr(fixed.size()).starts_with(candidate)) {
        best = i;
        bestLength = candidate.size();
      }
    }
    if (best == 0) break;
    im_get_candidate_iOS(best, text, std::size(text));
    fixed += text;
    count = im_choose(best);
  }
  return fixed == wanted;
}

// The user dictionary cannot be used as it is (damaged, or something else stands in its
// place): it is kept aside, a fresh one starts and the words the 26-key panel learned, which
// the word store holds too, are learned into it again. The store never waits for the engine,
// so reading it here, under the engine lock, cannot deadlock. `judged` is the file as it was
// judged; `why` says what is wrong with it. Engine lock held.
bool startUserDictAfresh(const std::string& systemDict, const std::string& userDict,
                         const std::optional<platform::FileIdentity>& judged,
                         const std::string& why) {
  if (decoderOpen) im_close_decoder();
  decoderOpen = false;
  const auto aside = judged ? KLResourceManager::setAside(userDict, *judged) : std::nullopt;
  if (!aside && KLResourceManager::installRunning(fs::path(userDict).parent_path())) {
    // Another program installs (or is stopped while it does): the file is kept aside at a
    // later start, and the words learned meanwhile, which the word store holds, are learned
    // again then. The engine runs without it now.
    platform::Log::warning(kDecoderArea, userDict + " " + why +
                                             "; an install runs, so it is kept aside later and "
                                             "what is learned meanwhile is kept for then");
    return openEngine(systemDict.c_str(), "");
  }
  if (!aside) {
    // Left where it is: the engine runs without it and nothing it holds is lost.
    platform::Log::warning(kDecoderArea, userDict + " " + why +
                                             " and cannot be kept aside; learning is off until "
                                             "it is moved away");
    return openEngine(systemDict.c_str(), "");
  }
  if (!openEngine(systemDict.c_str(), userDict.c_str())) return false;
  const std::vector<KLUserWordRow> words = KLUserDictOperate::learnedWords(0);
  size_t learned = 0;
  for (const KLUserWordRow& word : words) learned += learnAgain(word);
  im_reset_search();
  // Written now: what was learned again must not wait for the decoder to close.
  im_close_decoder();
  const bool ready = openEngine(systemDict.c_str(), userDict.c_str());
  const std::string relearned = words.empty() ? std::string()
                                              : ", with " + std::to_string(learned) + " of " +
                                                    std::to_string(words.size()) +
                                                    " words of user_word.sqlite learned again";
  platform::Log::warning(kDecoderArea, "usr_dict.dat " + why + ": kept aside as " +
                                           aside->filename().string() + "; a fresh one starts" +
                                           relearned);
  return ready;
}

// The user dictionary the engine is given: none when the file may not be read (said once for
// each such file; it is left as it is, and nothing is learned). One that reads but may not be
// written is given all the same (what it learned is offered): `readOnly` gets the line that
// says so, said once the load shows it is a dictionary. Engine lock held.
std::string usableUserDict(const std::string& userDict, std::optional<std::string>* readOnly) {
  static std::optional<std::optional<platform::FileIdentity>> saidOf;
  if (platform::FileManager::kindOf(userDict) != platform::FileKind::File &&
      platform::FileManager::kindOf(userDict) != platform::FileKind::Unreachable) {
    return userDict;
  }
  // Saved through a temporary beside it: the folder must take one too.
  const std::string folder = fs::path(userDict).parent_path().string();
  if (::access(userDict.c_str(), R_OK | W_OK) == 0 && ::access(folder.c_str(), W_OK) == 0) {
    return userDict;
  }
  const int error = errno;
  const bool readable = ::access(userDict.c_str(), R_OK) == 0;
  const auto identity = platform::FileManager::identityOf(userDict);
  const bool fresh = saidOf != identity;
  saidOf = identity;
  if (readable) {
    if (fresh) {
      *readOnly = userDict + " is read-only (" + std::strerror(error) +
                  "): what it learned is offered, nothing new is kept; the file is left as it is";
    }
    return userDict;
  }
  if (fresh) {
    platform::Log::warning(kDecoderArea, userDict + " cannot be read (" + std::strerror(error) +
                                             "): learning is off; the file is left as it is");
  }
  return "";
}

// The engine saves the user dictionary under a lock on a file of its own beside it
// (".usr_dict.dat.lock"), never through a link: what stands there that is no file is kept
// aside, said in one line, so that saves are locked again. Engine lock held.
void keepLockFileUsable(const std::string& userDict) {
  const fs::path file = fs::path(userDict);
  const fs::path lock = file.parent_path() / ("." + file.filename().string() + ".lock");
  const platform::FileKind kind = platform::FileManager::kindOf(lock);
  if (kind == platform::FileKind::Missing || kind == platform::FileKind::File ||
      kind == platform::FileKind::Unreachable) {
    return;
  }
  const auto identity = platform::FileManager::identityOf(lock);
  const auto aside = identity ? KLResourceManager::setAside(lock, *identity) : std::nullopt;
  if (aside) {
    platform::Log::warning(kDecoderArea, lock.filename().string() + " was " +
                                             std::string(platform::FileManager::describe(kind)) +
                                             ": kept aside as " + aside->filename().string());
  }
}

// In a home where the system dictionary cannot be installed again (read only), the bundle's
// own copy is read in place; so it is, without a line of its own, while another program's
// install holds the lock (that was said). Engine lock held.
bool openBundleDictionary(const std::string& systemDict, const std::string& userDict,
                          bool quiet = false) {
  const auto shipped = platform::Bundle::main()->pathForResource("dict_pinyin", "dat");
  if (!shipped || !openEngine(shipped->c_str(), userDict.c_str())) return false;
  if (quiet) return true;
  platform::Log::warning(kDecoderArea, systemDict +
                                           " does not load and cannot be installed again: the "
                                           "bundle's copy is read in place");
  return true;
}

}  // namespace

bool KLEngineDecoder::open() {
  if (shutDown) return false;
  engine::ImLock lock;
  auto manager = KLResourceManager::sharedManager();
  const std::string userDictPath = manager->userDictPath();
  // One that may not be read is left as it is: the bundle's copy is read in its place.
  const auto unreadable = KLResourceManager::bundleCopyForUnreadable("dict_pinyin.dat");
  const std::string systemDict = unreadable ? unreadable->string() : manager->pinyinDictPath();
  // What stands in its place and is no file (a link to a file outside the home too) is not
  // read: it is kept aside and the file installed again, said in one line.
  if (!unreadable) {
    const platform::FileKind systemKind = platform::FileManager::kindOf(systemDict);
    if (systemKind == platform::FileKind::Directory || systemKind == platform::FileKind::Link ||
        systemKind == platform::FileKind::Other) {
      manager->installAgain("dict_pinyin.dat");
    }
  }
  // Whatever stands in the user dictionary's place that is not a file is kept aside first.
  const platform::FileKind kind = platform::FileManager::kindOf(userDictPath);
  if (kind == platform::FileKind::Directory || kind == platform::FileKind::Link ||
      kind == platform::FileKind::Other) {
    startUserDictAfresh(
        systemDict, userDictPath, platform::FileManager::identityOf(userDictPath),
        "was " + std::string(platform::FileManager::describe(kind)) + ", not a dictionary");
  }
  keepLockFileUsable(userDictPath);
  std::optional<std::string> readOnly;
  const std::string userDict = usableUserDict(userDictPath, &readOnly);
  const auto judged = platform::FileManager::identityOf(userDictPath);
  decoderReady = openEngine(systemDict.c_str(), userDict.c_str());
  const std::optional<FileSignature> failed = decoderReady ? std::nullopt : signatureOf(systemDict);
  // A system dictionary that does not load is installed again from the bundle, once for each
  // file that fails; when that fails too, one line says so.
  if (!decoderReady && (!failed || failed != lastFailedDictionary)) {
    const fs::path documents = fs::path(systemDict).parent_path();
    const std::optional<bool> installed = manager->installAgain("dict_pinyin.dat");
    if (installed == true) decoderReady = openEngine(systemDict.c_str(), userDict.c_str());
    if (installed == false) decoderReady = openBundleDictionary(systemDict, userDict);
    // Another program's install holds the lock and may stay stopped: the bundle's copy now.
    if (!installed && manager->installDeferred()) {
      decoderReady = openBundleDictionary(systemDict, userDict, true);
    }
    // While an install runs the file may still come: the next search tries again. A home
    // that went away meanwhile (its folder is gone) says nothing of the bundle either.
    std::error_code ec;
    // Nor does a program asked to end, whose install stopped where it was.
    if (!decoderReady && installed && fs::is_directory(documents, ec) &&
        !platform::Termination::requested() && !platform::DispatchQueue::ending()) {
      platform::Log::error(kDecoderArea, "Chinese input is off: " + systemDict +
                                             " does not load and the bundle's datfile.zip cannot "
                                             "replace it; install pavona again");
    }
  }
  if (decoderReady && !userDict.empty() && im_user_dict_damaged()) {
    decoderReady = startUserDictAfresh(systemDict, userDict, judged, "was damaged");
  } else if (readOnly) {
    platform::Log::warning(kDecoderArea, *readOnly);
  }
  lastFailedDictionary = decoderReady ? std::nullopt : signatureOf(systemDict);
  return decoderReady;
}

std::optional<bool> KLEngineDecoder::retryOpen() {
  if (shutDown) return std::nullopt;
  engine::ImLock lock;
  if (decoderReady) return std::nullopt;
  auto now = signatureOf(KLResourceManager::sharedManager()->pinyinDictPath());
  if (!now || now == lastFailedDictionary) return std::nullopt;
  return open();
}

bool KLEngineDecoder::checkSystemDictionary(const std::string& path) {
  if (shutDown) return false;
  engine::ImLock lock;
  // The engine has one decoder: the check borrows it. An empty user dictionary name opens
  // none, so nothing the user learned is read or written by the trial.
  const bool loads = openEngine(path.c_str(), "");
  im_close_decoder();
  decoderOpen = false;
  if (decoderReady) open();
  return loads;
}

bool KLEngineDecoder::saveLearned() {
  if (shutDown) return false;
  engine::ImLock lock;
  if (!decoderReady) return open();
  im_flush_user_dict();
  return true;
}

void KLEngineDecoder::close() {
  if (shutDown) return;
  engine::ImLock lock;
  if (decoderOpen) im_close_decoder();
  decoderOpen = false;
  decoderReady = false;
  lastFailedDictionary.reset();
}

void KLEngineDecoder::shutdown() {
  if (shutDown) return;
  engine::ImLock lock;
  close();
  shutDown = true;
}

bool KLEngineDecoder::isShutDown() { return shutDown; }

bool KLEngineDecoder::isReady() {
  if (shutDown) return false;
  engine::ImLock lock;
  return decoderReady;
}

bool KLEngineDecoder::learnPhrase(const std::string& hanzi, const std::string& pinyin) {
  if (shutDown) return false;
  engine::ImLock lock;
  if (!decoderReady) return false;
  KLUserWordRow word;
  word.hanzi = hanzi;
  word.pingyin = pinyin;
  const bool learned = learnAgain(word);
  im_reset_search();
  return learned;
}

std::vector<int32_t> KLEngineDecoder::splStartPositions() {
  if (shutDown) return {};
  engine::ImLock lock;  // the positions live in the decoder until its next change
  const uint16_t* starts = nullptr;
  const std::size_t count = im_get_spl_start_pos(starts);
  std::vector<int32_t> out;
  if (starts == nullptr) return out;
  out.reserve(count + 1);
  for (std::size_t i = 0; i <= count; ++i) out.push_back(starts[i]);
  return out;
}

namespace KLEngineText {

std::size_t unistrlen(const char16_t* units) {
  if (units == nullptr) return 0;
  std::size_t length = 0;
  while (units[length] != 0) ++length;
  return length;
}

std::optional<std::string> toUtf8(const char16_t* units) {
  if (units == nullptr) return std::nullopt;
  // The platform conversion would mend a lone surrogate; here it marks a broken candidate.
  const std::size_t length = unistrlen(units);
  for (std::size_t i = 0; i < length; ++i) {
    const char16_t unit = units[i];
    if (unit >= 0xDC00 && unit <= 0xDFFF) return std::nullopt;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const char16_t low = units[i + 1];
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      ++i;
    }
  }
  return platform::Utf::toUtf8(std::u16string_view(units, length));
}

bool isAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

}  // namespace KLEngineText

}  // namespace pavona
