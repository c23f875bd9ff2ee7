#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace pavona::platform {

/// Allocates like std::allocator, but a resize leaves new elements unset: pixels are always
/// written whole right after (painted, copied or unpacked), and filling megabytes with zeros
/// first costs as much again.
template <typename T>
struct UnsetAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnsetAllocator<U>;
  };
  UnsetAllocator() = default;
  template <typename U>
  UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

/// Pixels: premultiplied ARGB in native byte order (cairo's ARGB32), row by row, with no
/// padding between rows. A resize leaves new pixels unset: write them all.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t, UnsetAllocator<std::uint32_t>> pixels;
  std::uint32_t pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

}  // namespace pavona::platform
