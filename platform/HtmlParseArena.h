#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace pavona::platform {

/// Memory for one parse of a page, handed out from chunks that are all freed together with the
/// arena. Every block lies inside one chunk the arena owns: a block larger than a chunk gets a
/// chunk of its own, and the chunk being filled goes on being filled after it.
class HtmlParseArena {
 public:
  static constexpr std::size_t kChunk = 1 << 20;

  /// Hands out no more than `maxBytes` of chunks in all.
  explicit HtmlParseArena(std::size_t maxBytes) : maxBytes_(maxBytes) {}

  /// A zeroed block of at least `size` bytes, 16-byte aligned; null once the arena would pass
  /// its bytes or the system has no memory left.
  void* allocate(std::size_t size);
  /// Whether the `size` bytes at `block` lie inside one chunk of this arena.
  bool owns(const void* block, std::size_t size) const;

 private:
  unsigned char* newChunk(std::size_t size);

  struct Free {
    void operator()(unsigned char* chunk) const;
  };
  struct Chunk {
    std::unique_ptr<unsigned char, Free> bytes;
    std::size_t size = 0;
  };
  std::vector<Chunk> chunks_;
  unsigned char* filling_ = nullptr;  // the chunk small blocks come from
  std::size_t used_ = kChunk;         // of the chunk being filled
  std::size_t total_ = 0;
  std::size_t maxBytes_;
};

}  // namespace pavona::platform
