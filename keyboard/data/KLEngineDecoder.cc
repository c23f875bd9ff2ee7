#include "keyboard/data/KLEngineDecoder.h"

#include <filesystem>
#include <system_error>

#include "engine/im.h"
#include "keyboard/data/KLResourceManager.h"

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
bool decoderReady = false;
std::optional<FileSignature> lastFailedDictionary;

}  // namespace

bool KLEngineDecoder::open() {
  engine::ImLock lock;
  auto manager = KLResourceManager::sharedManager();
  const std::string systemDict = manager->pinyinDictPath();
  const std::string userDict = manager->userDictPath();
  decoderReady = im_open_decoder(systemDict.c_str(), userDict.c_str());
  lastFailedDictionary = decoderReady ? std::nullopt : signatureOf(systemDict);
  return decoderReady;
}

std::optional<bool> KLEngineDecoder::retryOpen() {
  engine::ImLock lock;
  if (decoderReady) return std::nullopt;
  auto now = signatureOf(KLResourceManager::sharedManager()->pinyinDictPath());
  if (!now || now == lastFailedDictionary) return std::nullopt;
  return open();
}

void KLEngineDecoder::close() {
  engine::ImLock lock;
  im_close_decoder();
  decoderReady = false;
  lastFailedDictionary.reset();
}

bool KLEngineDecoder::isReady() {
  engine::ImLock lock;
  return decoderReady;
}

std::vector<int32_t> KLEngineDecoder::splStartPositions() {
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
  std::string out;
  for (std::size_t i = 0; units[i] != 0; ++i) {
    char32_t cp = units[i];
    if (cp >= 0xDC00 && cp <= 0xDFFF) return std::nullopt;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      const char32_t low = units[i + 1];
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      ++i;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

bool isAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

}  // namespace KLEngineText

}  // namespace pavona
