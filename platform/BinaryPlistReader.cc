#include "platform/BinaryPlistReader.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/Log.h"
#include "platform/Utf.h"

namespace pavona::platform {
namespace {

// Seconds between the property-list epoch (2001-01-01) and the Unix epoch.
constexpr double kEpochOffset = 978307200.0;
constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kTrailerSize = 32;
constexpr int kMaxDepth = 512;
// What one read may build. Objects may be shared (a writer stores equal values once) and each
// reference to a shared object builds its own copy, so a few kilobytes of nested shared
// arrays could ask for gigabytes. Every copy counts against both bounds; the largest list we
// ship (the English words, 1.1 MB) builds about 120,000 values and 7 to 8 MB.
constexpr std::size_t kMaxValues = std::size_t{1} << 22;
constexpr std::size_t kMaxBytes = std::size_t{64} << 20;
// What a dictionary entry costs beyond its key's and value's own storage: the tree node.
constexpr std::size_t kEntryBytes = sizeof(std::string) + sizeof(PlistValue) + 4 * sizeof(void*);

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  std::optional<PlistValue> read() {
    if (bytes_.size() < kHeaderSize + kTrailerSize || bytes_.substr(0, 8) != "bplist00")
      return std::nullopt;
    const std::size_t trailer = bytes_.size() - kTrailerSize;
    offsetSize_ = byteAt(trailer + 6);
    refSize_ = byteAt(trailer + 7);
    const std::uint64_t count = bigEndian(trailer + 8, 8);
    const std::uint64_t top = bigEndian(trailer + 16, 8);
    const std::uint64_t table = bigEndian(trailer + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return std::nullopt;
    if (count == 0 || top >= count || table < kHeaderSize || table > trailer) return std::nullopt;
    if (count > (trailer - table) / offsetSize_) return std::nullopt;
    table_ = static_cast<std::size_t>(table);
    count_ = static_cast<std::size_t>(count);
    if (!charge(sizeof(PlistValue))) return std::nullopt;
    PlistValue root;
    if (!readObject(static_cast<std::size_t>(top), 0, root)) {
      if (overBound_)
        Log::warning("plist", "a binary property list of " + std::to_string(bytes_.size()) +
                                  " bytes would build more than the bound; not read");
      return std::nullopt;
    }
    return root;
  }

 private:
  std::uint8_t byteAt(std::size_t at) const { return static_cast<std::uint8_t>(bytes_[at]); }

  // The caller has checked that [at, at + size) lies inside the file.
  std::uint64_t bigEndian(std::size_t at, std::size_t size) const {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < size; ++i) v = (v << 8) | byteAt(at + i);
    return v;
  }

  // Counts `n` more bytes of what the read builds; false once that passes the bound. Callers
  // charge before they allocate, so a refused read never holds more than the bound.
  bool charge(std::uint64_t n) {
    if (n > kMaxBytes - built_) {
      overBound_ = true;
      return false;
    }
    built_ += static_cast<std::size_t>(n);
    return true;
  }

  bool inObjects(std::size_t at, std::uint64_t size) const {
    return at <= table_ && size <= table_ - at;
  }

  bool offsetOf(std::size_t object, std::size_t& offset) const {
    if (object >= count_) return false;
    const std::uint64_t v = bigEndian(table_ + object * offsetSize_, offsetSize_);
    if (v < kHeaderSize || v >= table_) return false;
    offset = static_cast<std::size_t>(v);
    return true;
  }

  // Reads the length in a marker's low nibble, or the integer object after it when the
  // nibble is 0xF; `at` moves past the marker (and that integer).
  bool length(std::uint8_t marker, std::size_t& at, std::uint64_t& out) const {
    ++at;
    if ((marker & 0x0F) != 0x0F) {
      out = marker & 0x0F;
      return true;
    }
    if (!inObjects(at, 1)) return false;
    const std::uint8_t intMarker = byteAt(at);
    if ((intMarker & 0xF0) != 0x10 || (intMarker & 0x0F) > 3) return false;
    const std::size_t size = std::size_t{1} << (intMarker & 0x0F);
    if (!inObjects(at + 1, size)) return false;
    out = bigEndian(at + 1, size);
    at += 1 + size;
    return true;
  }

  bool readObject(std::size_t object, int depth, PlistValue& out) {
    if (depth > kMaxDepth) return false;
    if (++values_ > kMaxValues) {
      overBound_ = true;
      return false;
    }
    std::size_t at = 0;
    if (!offsetOf(object, at)) return false;
    const std::uint8_t marker = byteAt(at);
    const std::uint8_t info = marker & 0x0F;
    switch (marker >> 4) {
      case 0x0:
        if (marker == 0x08 || marker == 0x09) {
          out = PlistValue(marker == 0x09);
          return true;
        }
        out = PlistValue();
        return marker == 0x00;
      case 0x1: {  // integers: 1, 2 and 4 bytes unsigned, 8 signed, 16 keep their low half
        if (info > 4) return false;
        const std::size_t size = std::size_t{1} << info;
        if (!inObjects(at + 1, size)) return false;
        const std::size_t low = size > 8 ? 8 : size;
        out = PlistValue(static_cast<long long>(bigEndian(at + 1 + size - low, low)));
        return true;
      }
      case 0x2: {
        if (info == 2 && inObjects(at + 1, 4)) {
          out = PlistValue(static_cast<double>(
              std::bit_cast<float>(static_cast<std::uint32_t>(bigEndian(at + 1, 4)))));
          return true;
        }
        if (info == 3 && inObjects(at + 1, 8)) {
          out = PlistValue(std::bit_cast<double>(bigEndian(at + 1, 8)));
          return true;
        }
        return false;
      }
      case 0x3: {
        if (marker != 0x33 || !inObjects(at + 1, 8)) return false;
        // Files keep whole seconds; drop the fraction as the XML form would.
        const double since2001 = std::bit_cast<double>(bigEndian(at + 1, 8));
        if (!std::isfinite(since2001)) return false;
        out = PlistValue(PlistValue::Date{std::floor(since2001) + kEpochOffset});
        return true;
      }
      case 0x4: {
        std::uint64_t size = 0;
        if (!length(marker, at, size) || !inObjects(at, size) || !charge(size)) return false;
        const auto* p = reinterpret_cast<const std::uint8_t*>(bytes_.data() + at);
        out = PlistValue(PlistValue::Data(p, p + size));
        return true;
      }
      case 0x5:    // ASCII
      case 0x7: {  // UTF-8
        std::uint64_t size = 0;
        if (!length(marker, at, size) || !inObjects(at, size) || !charge(size)) return false;
        out = PlistValue(std::string(bytes_.substr(at, static_cast<std::size_t>(size))));
        return true;
      }
      case 0x6: {  // UTF-16, big-endian
        std::uint64_t units = 0;
        if (!length(marker, at, units) || units > table_ || !inObjects(at, units * 2)) return false;
        if (!charge(units * 5)) return false;  // the UTF-16 text and up to 3 bytes a unit
        std::u16string text(static_cast<std::size_t>(units), u'\0');
        for (std::size_t i = 0; i < text.size(); ++i)
          text[i] = static_cast<char16_t>(bigEndian(at + 2 * i, 2));
        out = PlistValue(Utf::toUtf8(text));
        return true;
      }
      case 0x8:  // UID, read as its number
        if (!inObjects(at + 1, info + 1u) || info > 7) return false;
        out = PlistValue(static_cast<long long>(bigEndian(at + 1, info + 1u)));
        return true;
      case 0xA: {
        std::uint64_t n = 0;
        if (!length(marker, at, n) || n > table_ || !inObjects(at, n * refSize_)) return false;
        if (!charge(n * sizeof(PlistValue))) return false;
        PlistValue::Array items(static_cast<std::size_t>(n));
        for (std::size_t i = 0; i < items.size(); ++i) {
          const auto ref = static_cast<std::size_t>(bigEndian(at + i * refSize_, refSize_));
          if (!readObject(ref, depth + 1, items[i])) return false;
        }
        out = PlistValue(std::move(items));
        return true;
      }
      case 0xD: {
        std::uint64_t n = 0;
        if (!length(marker, at, n) || n > table_ || !inObjects(at, 2 * n * refSize_)) return false;
        PlistValue::Dictionary dict;
        const auto values = static_cast<std::size_t>(at + n * refSize_);
        for (std::size_t i = 0; i < n; ++i) {
          const auto keyRef = static_cast<std::size_t>(bigEndian(at + i * refSize_, refSize_));
          const auto valueRef =
              static_cast<std::size_t>(bigEndian(values + i * refSize_, refSize_));
          if (!charge(kEntryBytes)) return false;
          PlistValue key;
          if (!readObject(keyRef, depth + 1, key)) return false;
          if (key.string() == nullptr) return false;  // keys are strings
          PlistValue value;
          if (!readObject(valueRef, depth + 1, value)) return false;
          // Writers store the keys in order: placed at the end, each goes in without a search.
          dict.insert_or_assign(dict.end(), *key.string(), std::move(value));
        }
        out = PlistValue(std::move(dict));
        return true;
      }
      default:  // sets and unknown markers have no PlistValue
        return false;
    }
  }

  std::string_view bytes_;
  std::size_t offsetSize_ = 0;
  std::size_t refSize_ = 0;
  std::size_t table_ = 0;
  std::size_t count_ = 0;
  std::size_t values_ = 0;
  std::size_t built_ = 0;  // bytes
  bool overBound_ = false;
};

}  // namespace

std::optional<PlistValue> BinaryPlistReader::read(std::string_view bytes) {
  return Reader(bytes).read();
}

}  // namespace pavona::platform
