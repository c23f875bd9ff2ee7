#include "keyboard/data/KLEngineDecoder.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/im.h"
#include "keyboard/data/KLResourceManager.h"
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

// Guarded by the engine lock, like the decoder they describe.
bool decoderOpen = false;  // the engine holds a decoder, ready or not
bool decoderReady = false;
std::optional<FileSignature> lastFailedDictionary;
// Read without the lock: once set, the engine's process-wide state may already be gone.
std::atomic<bool> shutDown{false};

// Opens the engine's decoder. The first open registers the shutdown at exit: the engine's
// statics exist by then, and a handler registered after a static is made runs before that
// static is destroyed. Callers hold the engine lock.
bool openEngine(const char* systemDict, const char* userDict) {
  const bool ready = im_open_decoder(systemDict, userDict);
  decoderOpen = true;
  static const bool registered = std::atexit([] { KLEngineDecoder::shutdown(); }) == 0;
  (void)registered;
  return ready;
}

}  // namespace

bool KLEngineDecoder::open() {
  if (shutDown) return false;
  engine::ImLock lock;
  auto manager = KLResourceManager::sharedManager();
  const std::string systemDict = manager->pinyinDictPath();
  const std::string userDict = manager->userDictPath();
  decoderReady = openEngine(systemDict.c_str(), userDict.c_str());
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
