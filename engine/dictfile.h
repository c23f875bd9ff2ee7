#pragma once
// Little-endian reads from an open dictionary file, each checked against the
// bytes that are left, so that no count in a damaged file can make a loader
// allocate or read past the end.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace pavona::engine {

class DictFileReader {
 public:
  /// Reads from fp's current position to the end of the file.
  explicit DictFileReader(FILE* fp);

  bool ok() const { return ok_; }
  /// Bytes left between the position and the end of the file.
  size_t remaining() const { return ok_ ? remaining_ : 0; }
  /// True when at least count items of item_size bytes are left.
  bool has(size_t count, size_t item_size) const;

  bool read_u8(uint8_t* value);
  bool read_u16(uint16_t* value);
  bool read_u32(uint32_t* value);
  bool read_f32(float* value);
  bool read_bytes(void* dst, size_t size);
  bool skip(size_t size);
  /// Reads count 16-bit values after checking they are all there.
  bool read_u16_array(std::vector<uint16_t>* values, size_t count);

 private:
  FILE* fp_;
  size_t remaining_ = 0;
  bool ok_ = false;
};

}  // namespace pavona::engine
