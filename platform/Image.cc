/*
 * Finds bundle PNG images for the screen's scale, or wraps PNG bytes held in memory, and reads
 * each image's pixel size from the PNG header alone. named() checks a process-wide cache keyed by
 * name and whole-number screen scale, searches the bundle on a miss, and stores only hits. The
 * cache lock is released while files are read, so the search itself runs unlocked.
 * resizableWithCapInsets() returns a new image and leaves the original unchanged.
 */
#include "platform/Image.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/Bundle.h"
#include "platform/Screen.h"

namespace pavona::platform {
namespace {

// Pixel size from a PNG's header chunk; nothing for anything else.
std::optional<std::pair<uint32_t, uint32_t>> pngSize(std::string_view head) {
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Needs the 8-byte signature, the chunk type at offset 12 and the width and height at offsets 16
  // and 20, so anything under 24 bytes is refused.
  if (head.size() < 24 ||
      !std::equal(std::begin(kSignature), std::end(kSignature),
                  reinterpret_cast<const unsigned char*>(head.data())) ||
      head.substr(12, 4) != "IHDR")
    return std::nullopt;
  auto be32 = [&](size_t at) {
    auto b = [&](size_t i) { return uint32_t(static_cast<unsigned char>(head[at + i])); };
    // Big-endian: the bytes 00 00 01 F4 give 500.
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
  };
  uint32_t w = be32(16), h = be32(20);
  if (w == 0 || h == 0) return std::nullopt;
  return std::pair{w, h};
}

std::optional<std::pair<uint32_t, uint32_t>> pngFileSize(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string head(24, '\0');
  // A file shorter than 24 bytes fails the read and gives nothing.
  if (!in.read(head.data(), 24)) return std::nullopt;
  return pngSize(head);
}

struct Cache {
  std::mutex mutex;
  // The key is the name exactly as passed, so "icon" and "icon.png" get separate entries.
  std::map<std::pair<std::string, int>, std::shared_ptr<const Image>> images;  // (name, scale)
};

Cache& cache() {
  static Cache c;
  return c;
}

}  // namespace

Image::Image(std::string name, Size size, double scale)
    : name_(std::move(name)), size_(size), scale_(scale) {}

std::shared_ptr<const Image> Image::named(std::string_view name) {
  if (name.empty()) return nullptr;
  // Truncated to a whole number, so a scale of 2.6 searches as 2.
  int preferred = static_cast<int>(Screen::main().scale());
  std::string key(name);
  {
    std::lock_guard lock(cache().mutex);
    auto it = cache().images.find({key, preferred});
    if (it != cache().images.end()) return it->second;
  }
  std::string base(name);
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".png") == 0)
    base.resize(base.size() - 4);
  // Order traced: preferred 2 gives {2, 3, 3, 1}, and 3 gives {3, 2, 2, 1}.
  std::array<int, 4> scales = {preferred, preferred == 3 ? 2 : 3, preferred == 2 ? 3 : 2, 1};
  if (preferred < 2) scales = {1, 2, 3, 1};
  auto bundle = Bundle::main();
  std::shared_ptr<Image> found;
  for (int scale : scales) {
    std::string file = base;
    // Scale 1 takes the bare name with no "@1x".
    if (scale > 1) file += "@" + std::to_string(scale) + "x";
    auto path = bundle->pathForResource(file, "png");
    if (!path) continue;
    auto px = pngFileSize(*path);
    // A file that exists but is not a PNG ends the search at once; no other scale is tried and
    // nothing is cached.
    if (!px) return nullptr;
    found = std::make_shared<Image>(
        base, Size{double(px->first) / scale, double(px->second) / scale}, scale);
    found->file_ = *path;
    break;
  }
  // Misses are not cached, so each later call for the name searches the bundle again.
  if (!found) return nullptr;
  std::lock_guard lock(cache().mutex);
  cache().images[{key, preferred}] = found;
  return found;
}

std::shared_ptr<const Image> Image::fromPngData(std::string name, std::string bytes, double scale) {
  auto px = pngSize(bytes);
  // A non-positive scale is refused because it would divide the pixel size by zero or give a
  // negative size. These images never enter the cache.
  if (!px || scale <= 0) return nullptr;
  auto img =
      std::make_shared<Image>(std::move(name), Size{px->first / scale, px->second / scale}, scale);
  img->pngData_ = std::move(bytes);
  return img;
}

void Image::clearCache() {
  std::lock_guard lock(cache().mutex);
  // Callers that still hold shared pointers keep their images.
  cache().images.clear();
}

std::shared_ptr<const Image> Image::resizableWithCapInsets(EdgeInsets insets) const {
  auto copy = std::make_shared<Image>(*this);
  copy->capInsets_ = insets;
  return copy;
}

}  // namespace pavona::platform
