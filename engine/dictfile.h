#pragma once
// The dictionary file mapped read-only (or, where it cannot be mapped, read into
// one buffer), and little-endian reads from it, each checked against the bytes
// that are left, so that no count in a damaged file can make a loader allocate
// or read past the end. Large sections are used where they lie instead of being
// copied: mapped pages are the file's, shared and clean, and only the pages a
// search touches stay resident.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace pavona::engine {

static_assert(std::endian::native == std::endian::little,
              "dictionary sections are little-endian and used where they lie");

/// The bytes of a dictionary file from a given position to its end.
class DictFileData {
 public:
  /// Maps fp from its position to the end, or reads it when it cannot be
  /// mapped; nullptr when neither works. When read, the byte `aligned_at`
  /// bytes after the position lands on an 8-byte boundary, so that the arrays
  /// behind a header of odd length can be used in place.
  static std::shared_ptr<const DictFileData> read(FILE* fp, size_t aligned_at = 0);
  /// Reads fp into memory, never mapping it.
  static std::shared_ptr<const DictFileData> read_into_memory(FILE* fp, size_t aligned_at = 0);
  /// Whether read() maps files (the default). Tests of damaged files read them
  /// into memory instead, where the sanitizers check every read against the end.
  static void set_mapping(bool map);

  DictFileData() = default;
  DictFileData(const DictFileData&) = delete;
  DictFileData& operator=(const DictFileData&) = delete;
  ~DictFileData();

  const unsigned char* data() const { return data_; }
  size_t size() const { return size_; }
  bool is_mapped() const { return mapping_ != nullptr; }
  /// Lets the system take back the mapped pages read so far; they come back
  /// from the file when next touched. Nothing for a buffer in memory.
  void release_pages() const;

 private:
  std::unique_ptr<unsigned char[]> bytes_;
  void* mapping_ = nullptr;
  size_t mapping_size_ = 0;
  const unsigned char* data_ = nullptr;
  size_t size_ = 0;
};

/// A read-only array of file records: a view into the file's buffer, which it
/// keeps alive, or a copy where the records do not lie on their alignment.
template <class T>
class DictArray {
 public:
  const T* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T& operator[](size_t i) const { return data_[i]; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  void clear() {
    data_ = nullptr;
    size_ = 0;
    copy_.clear();
    file_.reset();
  }
  void assign(std::shared_ptr<const DictFileData> file, const unsigned char* bytes, size_t count) {
    if (file == nullptr || reinterpret_cast<uintptr_t>(bytes) % alignof(T) != 0) {
      copy(bytes, count);
      return;
    }
    clear();
    file_ = std::move(file);
    data_ = reinterpret_cast<const T*>(bytes);
    size_ = count;
  }
  /// Copies count records from bytes, which need not outlive the array.
  void copy(const unsigned char* bytes, size_t count) {
    clear();
    copy_.resize(count);
    if (count != 0) std::memcpy(copy_.data(), bytes, count * sizeof(T));
    data_ = copy_.data();
    size_ = count;
  }

 private:
  std::shared_ptr<const DictFileData> file_;
  std::vector<T> copy_;
  const T* data_ = nullptr;
  size_t size_ = 0;
};

class DictFileReader {
 public:
  explicit DictFileReader(std::shared_ptr<const DictFileData> file);

  bool ok() const { return ok_; }
  /// Bytes left between the position and the end of the file.
  size_t remaining() const { return ok_ ? file_->size() - pos_ : 0; }
  /// Bytes read so far.
  size_t position() const { return pos_; }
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
  /// Takes count records of T (laid out in the file as in memory) as an array.
  template <class T>
  bool read_array(size_t count, DictArray<T>* out) {
    const unsigned char* at = take(count, sizeof(T));
    if (at == nullptr) return false;
    out->assign(file_, at, count);
    return true;
  }

 private:
  // The next count * item_size bytes, or nullptr when they are not all there.
  const unsigned char* take(size_t count, size_t item_size);

  std::shared_ptr<const DictFileData> file_;
  size_t pos_ = 0;
  bool ok_ = false;
};

/// Runs `load` on a reader over fp's remaining bytes and leaves fp after what
/// it read; false when the file cannot be read or `load` fails.
template <class Load>
bool load_from_file(FILE* fp, Load&& load) {
  const long start = fp == nullptr ? -1 : std::ftell(fp);
  if (start < 0) return false;
  auto file = DictFileData::read(fp);
  if (file == nullptr) return false;
  DictFileReader reader(file);
  if (!load(reader)) return false;
  return std::fseek(fp, start + static_cast<long>(reader.position()), SEEK_SET) == 0;
}

}  // namespace pavona::engine
