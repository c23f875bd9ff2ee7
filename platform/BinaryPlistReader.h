#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/PlistValue.h"

namespace pavona::platform {

/// Reads a binary property list ("bplist00") straight into PlistValues, without building the
/// library's node tree first: big files (word lists) read several times faster and with far
/// fewer short-lived allocations. Damaged input gives std::nullopt, never a crash.
class BinaryPlistReader {
 public:
  static std::optional<PlistValue> read(std::string_view bytes);

  /// What one read may build. Objects may be shared (a writer stores equal values once) and
  /// each reference to a shared object builds its own copy, so a few kilobytes of nested
  /// shared arrays could ask for gigabytes. Every copy counts against both bounds; the largest
  /// list we ship (the English words, 1.1 MB) builds about 120,000 values and 7 to 8 MB. A
  /// reader of its own (the English word list) charges what the tree would cost, so that both
  /// read the same files.
  class Budget {
   public:
    static constexpr std::size_t kMaxValues = std::size_t{1} << 22;
    static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;
    /// What a dictionary entry costs beyond its key's and value's own storage: the tree node.
    static constexpr std::size_t kEntryBytes =
        sizeof(std::string) + sizeof(PlistValue) + 4 * sizeof(void*);

    /// One more value read; false once that passes the bound.
    bool value() {
      if (++values_ <= kMaxValues) return true;
      over_ = true;
      return false;
    }
    /// `n` more bytes built; false once that passes the bound. Callers charge before they
    /// allocate, so a refused read never holds more than the bound.
    bool bytes(std::uint64_t n) {
      if (n > kMaxBytes - built_) {
        over_ = true;
        return false;
      }
      built_ += static_cast<std::size_t>(n);
      return true;
    }
    /// A bound was passed.
    bool over() const { return over_; }

   private:
    std::size_t values_ = 0;
    std::size_t built_ = 0;
    bool over_ = false;
  };
  /// The one line a read refused by its budget logs.
  static void logOverBudget(std::size_t fileBytes);

  /// The file's objects read in place, for a caller that builds its own structure from a list
  /// of a shape it knows (the English word list) without any PlistValue. `read` is built on it,
  /// so both take the format alike. Whatever it hands out lies inside the file's objects.
  class Objects {
   public:
    /// An object's kind: the high nibble of its marker.
    enum class Kind : std::uint8_t {
      Simple = 0x0,  // null, false, true
      Integer = 0x1,
      Real = 0x2,
      Date = 0x3,
      Data = 0x4,
      Ascii = 0x5,
      Utf16 = 0x6,  // big-endian
      Utf8 = 0x7,
      Uid = 0x8,
      Array = 0xA,
      Set = 0xC,
      Dictionary = 0xD,
    };
    struct Object {
      Kind kind = Kind::Simple;
      std::uint8_t info = 0;  // the marker's low nibble
      // Where its contents start (past the marker and any length that follows it) and their
      // length: bytes of data, text and fixed-size values, UTF-16 units, or a container's
      // entries (a dictionary's keys come first, then its values).
      std::size_t at = 0;
      std::uint64_t length = 0;
    };

    /// The header and trailer checked; nothing when the bytes are no binary property list.
    static std::optional<Objects> open(std::string_view bytes);

    std::size_t count() const { return count_; }
    std::size_t top() const { return top_; }

    /// Object `index`; false when there is none, its marker is unknown or its contents run
    /// past the objects.
    bool object(std::size_t index, Object& out) const;

    /// The object reference `i` of a container points to: entry i of an array or set, key i
    /// of a dictionary, its value at `length + i`; `i` lies below the container's references.
    /// The object index it gives is checked when that object is read.
    std::size_t ref(const Object& container, std::size_t i) const {
      return static_cast<std::size_t>(bigEndian(container.at + i * refSize_, refSize_));
    }
    /// The bytes of data or of ASCII or UTF-8 text.
    std::string_view bytes(const Object& object) const {
      return bytes_.substr(object.at, static_cast<std::size_t>(object.length));
    }
    /// An integer (1, 2 and 4 bytes unsigned, 8 signed, 16 its low half) or a UID.
    std::int64_t integer(const Object& object) const;
    /// UTF-16 unit `i` of a UTF-16 string.
    char16_t unit(const Object& object, std::size_t i) const {
      return static_cast<char16_t>(bigEndian(object.at + 2 * i, 2));
    }
    /// The raw big-endian bits of a real or date, 4 or 8 bytes.
    std::uint64_t bits(const Object& object) const {
      return bigEndian(object.at, static_cast<std::size_t>(object.length));
    }

   private:
    explicit Objects(std::string_view bytes) : bytes_(bytes) {}
    std::uint8_t byteAt(std::size_t at) const { return static_cast<std::uint8_t>(bytes_[at]); }
    // `size` bytes from 1 to 8 at `at`, one load of eight: `at` lies in the objects or the
    // offset table, which the 32-byte trailer follows, or starts a field of the trailer.
    std::uint64_t bigEndian(std::size_t at, std::size_t size) const {
      std::uint64_t v = 0;
      std::memcpy(&v, bytes_.data() + at, sizeof v);
      if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
      return v >> (64 - 8 * size);
    }
    bool inObjects(std::size_t at, std::uint64_t size) const {
      return at <= table_ && size <= table_ - at;
    }
    bool longLength(std::size_t& at, std::uint64_t& out) const;

    std::string_view bytes_;
    std::size_t offsetSize_ = 0;
    std::size_t refSize_ = 0;
    std::size_t table_ = 0;  // where the offset table starts: the objects end there
    std::size_t count_ = 0;
    std::size_t top_ = 0;
  };
};

}  // namespace pavona::platform
