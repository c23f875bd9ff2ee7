/*
 * Finds a skin image in the bundle by name, trying the screen's scale first, and reads the PNG's
 * pixel size from its header chunk, turning it into points. The screen scale is one process-wide
 * value, read at each lookup. A resizable image is a copy of a plain one with cap insets added.
 */
#include "keyboard/data/KLSkinImage.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <fstream>

#include "platform/Bundle.h"

namespace pavona {
namespace {

// Atomic, so any thread may read or set it.
std::atomic<int> currentScale{2};

// Pixel size from a PNG's header chunk; nothing for anything else.
std::optional<std::pair<uint32_t, uint32_t>> pngSize(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::array<unsigned char, 24> head{};
  // 24 bytes cover the 8-byte signature, the IHDR chunk's length and type, then its width and
  // height; a shorter file gives nothing.
  if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return std::nullopt;
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!std::equal(std::begin(kSignature), std::end(kSignature), head.begin()) ||
      std::string_view(reinterpret_cast<const char*>(head.data() + 12), 4) != "IHDR")
    return std::nullopt;
  // PNG stores numbers big-endian.
  auto be32 = [&](size_t at) {
    return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 | head[at + 3];
  };
  uint32_t w = be32(16), h = be32(20);
  if (w == 0 || h == 0) return std::nullopt;
  return std::pair{w, h};
}

}  // namespace

int KLSkinImage::screenScale() { return currentScale.load(); }

// Anything below 1 becomes 1, e.g. 0 is stored as 1.
void KLSkinImage::setScreenScale(int scale) { currentScale.store(scale < 1 ? 1 : scale); }

KLSkinImage::KLSkinImage(std::string name, std::filesystem::path file, double width, double height, int scale)
    : name_(std::move(name)), file_(std::move(file)), width_(width), height_(height), scale_(scale) {}

std::shared_ptr<const KLSkinImage> KLSkinImage::imageNamed(std::string_view name) {
  int preferred = screenScale();
  // With scale 3 the names tried are "@3x", then "@2x", then the plain name.
  std::array<int, 4> scales = {preferred, preferred == 3 ? 2 : 3, preferred == 2 ? 3 : 2, 1};
  auto bundle = platform::Bundle::main();
  for (int scale : scales) {
    std::string file(name);
    if (scale > 1) file.append("@").append(std::to_string(scale)).append("x");
    auto path = bundle->pathForResource(file, "png");
    if (!path) continue;
    auto size = pngSize(*path);
    // The first file found decides: when it is not a PNG, no other scale is tried.
    if (!size) return nullptr;
    // E.g. a 120 by 88 pixel "@2x" file gives 60 by 44 points.
    return std::make_shared<KLSkinImage>(std::string(name), *path, double(size->first) / scale,
                                         double(size->second) / scale, scale);
  }
  return nullptr;
}

std::shared_ptr<const KLSkinImage> KLSkinImage::resizableImageWithCapInsets(KLEdgeInsets insets) const {
  auto copy = std::make_shared<KLSkinImage>(*this);
  copy->capInsets_ = insets;
  return copy;
}

}  // namespace pavona
