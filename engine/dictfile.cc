#include "engine/dictfile.h"

#include <cstring>

namespace pavona::engine {

DictFileReader::DictFileReader(FILE* fp) : fp_(fp) {
  if (fp_ == nullptr) return;
  const long pos = std::ftell(fp_);
  if (pos < 0 || std::fseek(fp_, 0, SEEK_END) != 0) return;
  const long end = std::ftell(fp_);
  if (end < pos || std::fseek(fp_, pos, SEEK_SET) != 0) return;
  remaining_ = static_cast<size_t>(end - pos);
  ok_ = true;
}

bool DictFileReader::has(size_t count, size_t item_size) const {
  if (!ok_) return false;
  if (item_size != 0 && count > remaining_ / item_size) return false;
  return true;
}

bool DictFileReader::read_bytes(void* dst, size_t size) {
  if (!ok_ || size > remaining_) {
    ok_ = false;
    return false;
  }
  if (size != 0 && std::fread(dst, 1, size, fp_) != size) {
    ok_ = false;
    return false;
  }
  remaining_ -= size;
  return true;
}

bool DictFileReader::skip(size_t size) {
  if (!ok_ || size > remaining_ || std::fseek(fp_, static_cast<long>(size), SEEK_CUR) != 0) {
    ok_ = false;
    return false;
  }
  remaining_ -= size;
  return true;
}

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
  if (!has(count, 2)) {
    ok_ = false;
    return false;
  }
  std::vector<unsigned char> bytes(count * 2);
  if (!read_bytes(bytes.data(), bytes.size())) return false;
  values->resize(count);
  for (size_t i = 0; i < count; ++i) {
    (*values)[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return true;
}

}  // namespace pavona::engine
