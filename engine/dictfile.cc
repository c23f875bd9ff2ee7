/*
 * Turns an open FILE into a shared block of bytes from its current position to the end, and reads
 * little-endian values from that block. DictFileData::read maps the whole file read-only and
 * points data_ at the position inside the mapping; when mapping is off or fails, read_into_memory
 * copies the rest into one padded buffer. DictFileReader keeps a position and an ok flag, and
 * every read goes through take(), the single bounds check. Once a check fails ok_ stays false, so
 * every later read fails and remaining() reports 0.
 */
#include "engine/dictfile.h"

#include <atomic>
#include <cstring>

#include <sys/mman.h>
#include <sys/stat.h>

namespace pavona::engine {

namespace {

// Process-wide switch read by every call of read(); it is atomic so set_mapping() may run
// alongside loads on other threads.
std::atomic<bool> mapping_enabled{true};

// The file's size and fp's position in it, or false. Only a regular file has a size: a
// folder opened for reading seeks to an end of LONG_MAX.
bool span_of(FILE* fp, long* pos, long* end) {
  if (fp == nullptr) return false;
  struct stat info {};
  if (fstat(fileno(fp), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  *pos = std::ftell(fp);
  *end = static_cast<long>(info.st_size);
  // ftell returns -1 on failure, and a position past the end is refused too, so end - pos is never
  // negative when callers convert it to size_t.
  return *pos >= 0 && *end >= *pos;
}

}  // namespace

std::shared_ptr<const DictFileData> DictFileData::read(FILE* fp, size_t aligned_at) {
  long pos = 0;
  long end = 0;
  if (!span_of(fp, &pos, &end)) return nullptr;
  // When nothing is left (end == pos), mmap is skipped because it refuses a zero length;
  // read_into_memory then yields an empty object instead of failing.
  if (end > pos && mapping_enabled) {
    // The mapping starts at offset 0 because mmap offsets must be page-aligned; the position is
    // added to the pointer instead.
    void* mapping = mmap(nullptr, static_cast<size_t>(end), PROT_READ, MAP_PRIVATE, fileno(fp), 0);
    if (mapping != MAP_FAILED) {
      auto file = std::make_shared<DictFileData>();
      file->mapping_ = mapping;
      file->mapping_size_ = static_cast<size_t>(end);
      // For a 5000-byte file read from position 100: data_ = mapping + 100 and size_ = 4900.
      file->data_ = static_cast<const unsigned char*>(mapping) + pos;
      file->size_ = static_cast<size_t>(end - pos);
      return file;
    }
  }
  return read_into_memory(fp, aligned_at);
}

std::shared_ptr<const DictFileData> DictFileData::read_into_memory(FILE* fp, size_t aligned_at) {
  long pos = 0;
  long end = 0;
  if (!span_of(fp, &pos, &end)) return nullptr;
  auto file = std::make_shared<DictFileData>();
  file->size_ = static_cast<size_t>(end - pos);
  // Pad bytes in front so that byte aligned_at of the data sits at a multiple of 8 from the buffer
  // start. For aligned_at 13: 13 % 8 = 5, shift = 3, and byte 13 lands at offset 16.
  const size_t shift = (8 - aligned_at % 8) % 8;
  // Left uninitialised: every byte is read over at once.
  file->bytes_.reset(new (std::nothrow) unsigned char[file->size_ + shift + 1]);
  if (file->bytes_ == nullptr) return nullptr;
  // A short read from an I/O error or a shrunken file discards the whole object.
  if (std::fread(file->bytes_.get() + shift, 1, file->size_, fp) != file->size_) return nullptr;
  file->data_ = file->bytes_.get() + shift;
  return file;
}

void DictFileData::set_mapping(bool map) { mapping_enabled = map; }

DictFileData::~DictFileData() {
  if (mapping_ != nullptr) munmap(mapping_, mapping_size_);
}

void DictFileData::release_pages() const {
  if (mapping_ != nullptr) madvise(mapping_, mapping_size_, MADV_DONTNEED);
}

DictFileReader::DictFileReader(std::shared_ptr<const DictFileData> file) : file_(std::move(file)) {
  // A null file leaves the reader failed from the start, so every read returns false.
  ok_ = file_ != nullptr;
}

bool DictFileReader::has(size_t count, size_t item_size) const {
  if (!ok_) return false;
  // Division avoids overflowing count * item_size. With 10 bytes left and item_size 4, 10 / 4 = 2,
  // so a count of 3 is refused. An item_size of 0 always passes.
  if (item_size != 0 && count > remaining() / item_size) return false;
  return true;
}

const unsigned char* DictFileReader::take(size_t count, size_t item_size) {
  if (!has(count, item_size)) {
    // The failure is sticky: no later read succeeds on this reader.
    ok_ = false;
    return nullptr;
  }
  const unsigned char* at = file_->data() + pos_;
  pos_ += count * item_size;
  return at;
}

bool DictFileReader::read_bytes(void* dst, size_t size) {
  const unsigned char* at = take(size, 1);
  if (at == nullptr) return false;
  if (size != 0) std::memcpy(dst, at, size);
  return true;
}

bool DictFileReader::skip(size_t size) { return take(size, 1) != nullptr; }

bool DictFileReader::read_u8(uint8_t* value) { return read_bytes(value, 1); }

bool DictFileReader::read_u16(uint16_t* value) {
  unsigned char bytes[2];
  if (!read_bytes(bytes, sizeof(bytes))) return false;
  *value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  return true;
}

bool DictFileReader::read_u32(uint32_t* value) {
  unsigned char bytes[4];
  if (!read_bytes(bytes, sizeof(bytes))) return false;
  *value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
  return true;
}

bool DictFileReader::read_f32(float* value) {
  uint32_t bits = 0;
  if (!read_u32(&bits)) return false;
  std::memcpy(value, &bits, sizeof(bits));
  return true;
}

bool DictFileReader::read_u16_array(std::vector<uint16_t>* values, size_t count) {
  // The whole array is checked once before resize, so a huge count from a damaged file fails
  // without allocating.
  const unsigned char* at = take(count, 2);
  if (at == nullptr) return false;
  values->resize(count);
  for (size_t i = 0; i < count; ++i) {
    (*values)[i] = static_cast<uint16_t>(at[2 * i] | (at[2 * i + 1] << 8));
  }
  return true;
}

}  // namespace pavona::engine
