#include "engine/dictfile.h"

#include <cstring>

namespace pavona::engine {

std::shared_ptr<const DictFileData> DictFileData::read(FILE* fp, size_t aligned_at) {
  if (fp == nullptr) return nullptr;
  const long pos = std::ftell(fp);
  if (pos < 0 || std::fseek(fp, 0, SEEK_END) != 0) return nullptr;
  const long end = std::ftell(fp);
  if (end < pos || std::fseek(fp, pos, SEEK_SET) != 0) return nullptr;
  auto file = std::make_shared<DictFileData>();
  file->size_ = static_cast<size_t>(end - pos);
  file->shift_ = (8 - aligned_at % 8) % 8;
  // Left uninitialised: every byte is read over at once.
  file->bytes_.reset(new (std::nothrow) unsigned char[file->size_ + file->shift_ + 1]);
  if (file->bytes_ == nullptr) return nullptr;
  if (std::fread(file->bytes_.get() + file->shift_, 1, file->size_, fp) != file->size_) {
    return nullptr;
  }
  return file;
}

DictFileReader::DictFileReader(std::shared_ptr<const DictFileData> file) : file_(std::move(file)) {
  ok_ = file_ != nullptr;
}

bool DictFileReader::has(size_t count, size_t item_size) const {
  if (!ok_) return false;
  if (item_size != 0 && count > remaining() / item_size) return false;
  return true;
}

const unsigned char* DictFileReader::take(size_t count, size_t item_size) {
  if (!has(count, item_size)) {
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
  const unsigned char* at = take(count, 2);
  if (at == nullptr) return false;
  values->resize(count);
  for (size_t i = 0; i < count; ++i) {
    (*values)[i] = static_cast<uint16_t>(at[2 * i] | (at[2 * i + 1] << 8));
  }
  return true;
}

}  // namespace pavona::engine
