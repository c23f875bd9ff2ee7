#include "platform/HtmlParseArena.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace pavona::platform {

void HtmlParseArena::Free::operator()(unsigned char* chunk) const { std::free(chunk); }

unsigned char* HtmlParseArena::newChunk(std::size_t size) {
  if (size > maxBytes_ - total_) return nullptr;
  // Zeroed: the parse reads a block as a node only once it has been linked in as one. calloc
  // leaves memory fresh from the system as it is (zero), untouched until the parser writes.
  auto* bytes = static_cast<unsigned char*>(std::calloc(1, size));
  if (bytes == nullptr) return nullptr;
  total_ += size;
  chunks_.push_back({std::unique_ptr<unsigned char, Free>(bytes), size});
  return bytes;
}

void* HtmlParseArena::allocate(std::size_t size) {
  if (size > maxBytes_) return nullptr;
  if (size > kChunk) {
    // Its own chunk, exactly its size: the chunk being filled goes on after it.
    return newChunk((size + 15) & ~std::size_t{15});
  }
  // An empty request takes the smallest block too: a block at the end of the chunk being
  // filled (or of none yet) would lie past it.
  size = std::max<std::size_t>(16, (size + 15) & ~std::size_t{15});
  if (size > kChunk - used_) {
    filling_ = newChunk(kChunk);
    if (filling_ == nullptr) return nullptr;
    used_ = 0;
  }
  void* block = filling_ + used_;
  used_ += size;
  return block;
}

bool HtmlParseArena::owns(const void* block, std::size_t size) const {
  const std::less_equal<const void*> atOrBefore;
  const auto* first = static_cast<const unsigned char*>(block);
  for (const Chunk& chunk : chunks_) {
    const unsigned char* start = chunk.bytes.get();
    if (atOrBefore(start, first) && atOrBefore(first, start + chunk.size) &&
        size <= static_cast<std::size_t>(start + chunk.size - first))
      return true;
  }
  return false;
}

}  // namespace pavona::platform
