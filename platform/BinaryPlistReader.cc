/*
 * Reads the binary property-list format into a PlistValue tree. Objects::open checks the
 * "bplist00" header and the 32-byte trailer, and keeps the offset table's position, the object
 * count and the top object's index. Objects::object turns one object's marker into a kind, a
 * length and the position of its contents, after bounds checks. Reader walks from the top object
 * down, charging a Budget for each value and for the bytes it will build. It stops at the first
 * malformed object, at nesting that is too deep, or when the budget runs out, and read logs only
 * the budget case.
 */
#include "platform/BinaryPlistReader.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/Log.h"
#include "platform/Utf.h"

namespace pavona::platform {
namespace {

// Seconds between the property-list epoch (2001-01-01) and the Unix epoch.
constexpr double kEpochOffset = 978307200.0;
constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kTrailerSize = 32;
// The top object is depth 0 and each container's children are one deeper, so nesting beyond 512
// fails.
constexpr int kMaxDepth = 512;
using Budget = BinaryPlistReader::Budget;

using Objects = BinaryPlistReader::Objects;
using Kind = Objects::Kind;

class Reader {
 public:
  explicit Reader(const Objects& objects) : objects_(objects) {}

  // False with overBound() when the value would pass the bounds.
  bool read(PlistValue& root) {
    return charge(sizeof(PlistValue)) && readObject(objects_.top(), 0, root);
  }
  bool overBound() const { return budget_.over(); }

 private:
  bool charge(std::uint64_t n) { return budget_.bytes(n); }

  bool readObject(std::size_t index, int depth, PlistValue& out) {
    if (depth > kMaxDepth) return false;
    // Every object read, dictionary keys included, counts as one value against the budget.
    if (!budget_.value()) return false;
    Objects::Object object;
    if (!objects_.object(index, object)) return false;
    switch (object.kind) {
      case Kind::Simple:
        // 0x8 reads as false and 0x9 as true. 0x0 gives an empty PlistValue, and any other low
        // nibble is rejected.
        if (object.info == 0x8 || object.info == 0x9) {
          out = PlistValue(object.info == 0x9);
          return true;
        }
        out = PlistValue();
        return object.info == 0x0;
      case Kind::Integer:
      case Kind::Uid:  // read as its number
        out = PlistValue(static_cast<long long>(objects_.integer(object)));
        return true;
      case Kind::Real:
        // A 4-byte real is read as a float and widened to double. The 8-byte form is taken
        // directly as a double's bits.
        out =
            PlistValue(object.length == 4 ? static_cast<double>(std::bit_cast<float>(
                                                static_cast<std::uint32_t>(objects_.bits(object))))
                                          : std::bit_cast<double>(objects_.bits(object)));
        return true;
      case Kind::Date: {
        // Files keep whole seconds; drop the fraction as the XML form would.
        const double since2001 = std::bit_cast<double>(objects_.bits(object));
        if (!std::isfinite(since2001)) return false;
        // Example: 1.9 seconds becomes 1 + kEpochOffset. A NaN or infinite value was rejected
        // above.
        out = PlistValue(PlistValue::Date{std::floor(since2001) + kEpochOffset});
        return true;
      }
      case Kind::Data: {
        if (!charge(object.length)) return false;
        const std::string_view bytes = objects_.bytes(object);
        const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
        out = PlistValue(PlistValue::Data(p, p + bytes.size()));
        return true;
      }
      case Kind::Ascii:
      case Kind::Utf8:
        if (!charge(object.length)) return false;
        out = PlistValue(std::string(objects_.bytes(object)));
        return true;
      case Kind::Utf16: {
        if (!charge(object.length * 5)) return false;  // the UTF-16 text and up to 3 bytes a unit
        std::u16string text(static_cast<std::size_t>(object.length), u'\0');
        for (std::size_t i = 0; i < text.size(); ++i) text[i] = objects_.unit(object, i);
        out = PlistValue(Utf::toUtf8(text));
        return true;
      }
      case Kind::Array: {
        // Charged before the items vector is allocated, so a huge count fails without building it.
        if (!charge(object.length * sizeof(PlistValue))) return false;
        PlistValue::Array items(static_cast<std::size_t>(object.length));
        for (std::size_t i = 0; i < items.size(); ++i)
          if (!readObject(objects_.ref(object, i), depth + 1, items[i])) return false;
        out = PlistValue(std::move(items));
        return true;
      }
      case Kind::Dictionary: {
        PlistValue::Dictionary dict;
        const auto n = static_cast<std::size_t>(object.length);
        for (std::size_t i = 0; i < n; ++i) {
          // Each entry is charged a fixed amount before its key and value are read.
          if (!charge(Budget::kEntryBytes)) return false;
          PlistValue key;
          if (!readObject(objects_.ref(object, i), depth + 1, key)) return false;
          if (key.string() == nullptr) return false;  // keys are strings
          PlistValue value;
          // Value references follow all n key references, so entry i's value is reference n + i.
          if (!readObject(objects_.ref(object, n + i), depth + 1, value)) return false;
          // Writers store the keys in order: placed at the end, each goes in without a search.
          dict.insert_or_assign(dict.end(), *key.string(), std::move(value));
        }
        out = PlistValue(std::move(dict));
        return true;
      }
      case Kind::Set:  // no PlistValue holds a set
        return false;
    }
    return false;
  }

  const Objects& objects_;
  Budget budget_;
};

}  // namespace

std::optional<BinaryPlistReader::Objects> BinaryPlistReader::Objects::open(std::string_view bytes) {
  // The file must hold at least the 8-byte header and the 32-byte trailer.
  if (bytes.size() < kHeaderSize + kTrailerSize || bytes.substr(0, 8) != "bplist00")
    return std::nullopt;
  Objects objects(bytes);
  const std::size_t trailer = bytes.size() - kTrailerSize;
  // In the trailer, byte 6 gives the size of each offset and byte 7 the size of each reference.
  // The object count, the top index and the table start follow as 8-byte big-endian numbers.
  objects.offsetSize_ = objects.byteAt(trailer + 6);
  objects.refSize_ = objects.byteAt(trailer + 7);
  const std::uint64_t count = objects.bigEndian(trailer + 8, 8);
  const std::uint64_t top = objects.bigEndian(trailer + 16, 8);
  const std::uint64_t table = objects.bigEndian(trailer + 24, 8);
  const std::size_t offsetSize = objects.offsetSize_, refSize = objects.refSize_;
  if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8) return std::nullopt;
  if (count == 0 || top >= count || table < kHeaderSize || table > trailer) return std::nullopt;
  // Divides instead of multiplying, so count * offsetSize cannot overflow. Example: 40 bytes
  // between table and trailer with 2-byte offsets allow at most 20 objects.
  if (count > (trailer - table) / offsetSize) return std::nullopt;
  objects.table_ = static_cast<std::size_t>(table);
  objects.count_ = static_cast<std::size_t>(count);
  objects.top_ = static_cast<std::size_t>(top);
  return objects;
}

// Reads the integer object at `at` that holds a length too long for its marker's low nibble,
// and moves `at` past it.
bool BinaryPlistReader::Objects::longLength(std::size_t& at, std::uint64_t& out) const {
  if (!inObjects(at, 1)) return false;
  const std::uint8_t intMarker = byteAt(at);
  // Only an integer marker for 1, 2, 4 or 8 bytes may hold a length.
  if ((intMarker & 0xF0) != 0x10 || (intMarker & 0x0F) > 3) return false;
  const std::size_t size = std::size_t{1} << (intMarker & 0x0F);
  if (!inObjects(at + 1, size)) return false;
  out = bigEndian(at + 1, size);
  at += 1 + size;
  return true;
}

bool BinaryPlistReader::Objects::object(std::size_t index, Object& out) const {
  if (index >= count_) return false;
  const std::uint64_t offset = bigEndian(table_ + index * offsetSize_, offsetSize_);
  // An offset must point past the header and before the offset table.
  if (offset < kHeaderSize || offset >= table_) return false;
  const std::uint8_t marker = byteAt(static_cast<std::size_t>(offset));
  const std::uint8_t info = marker & 0x0F;
  std::size_t at = static_cast<std::size_t>(offset) + 1;
  // Text, data and containers have their length in the low nibble, or in an integer object
  // after the marker when the nibble is 0xF.
  std::uint64_t length = info;
  // Used only by kinds that carry a length. A long length moves at past its integer object.
  auto counted = [&] { return info != 0x0F || longLength(at, length); };
  std::uint64_t size = 0;  // bytes of the contents
  switch (marker >> 4) {
    case 0x0:
      length = 0;
      break;
    case 0x1:  // 1 to 16 bytes
      // Integers of 1, 2, 4, 8 or 16 bytes; integer() keeps only the low 8 bytes of a 16-byte one.
      if (info > 4) return false;
      length = size = std::uint64_t{1} << info;
      break;
    case 0x2:  // 4 or 8 bytes
      if (info != 2 && info != 3) return false;
      length = size = std::uint64_t{1} << info;
      break;
    case 0x3:
      // In this kind only the marker 0x33 is accepted, with 8 content bytes.
      if (marker != 0x33) return false;
      length = size = 8;
      break;
    case 0x8:
      if (info > 7) return false;
      // A low nibble n gives n + 1 content bytes, from 1 to 8.
      length = size = info + 1u;
      break;
    case 0x4:
    case 0x5:
    case 0x7:
      if (!counted()) return false;
      size = length;
      break;
    case 0x6:
      // The length counts 2-byte units. Capping it at table_ keeps the size products small enough
      // not to overflow before inObjects checks them.
      if (!counted() || length > table_) return false;
      size = 2 * length;
      break;
    case 0xA:
    case 0xC:
      if (!counted() || length > table_) return false;
      size = length * refSize_;
      break;
    case 0xD:
      if (!counted() || length > table_) return false;
      size = 2 * length * refSize_;
      break;
    default:
      return false;
  }
  // The contents must pass inObjects before the object is handed out, so readers use at and length
  // without checking again.
  if (!inObjects(at, size)) return false;
  out.kind = static_cast<Kind>(marker >> 4);
  out.info = info;
  out.at = at;
  out.length = length;
  return true;
}

std::int64_t BinaryPlistReader::Objects::integer(const Object& object) const {
  const auto size = static_cast<std::size_t>(object.length);
  // Example: a 16-byte integer is read from its last 8 bytes, which start at at + 8.
  const std::size_t low = size > 8 ? 8 : size;
  return static_cast<std::int64_t>(bigEndian(object.at + size - low, low));
}

std::optional<PlistValue> BinaryPlistReader::read(std::string_view bytes) {
  const auto objects = Objects::open(bytes);
  if (!objects) return std::nullopt;
  Reader reader(*objects);
  PlistValue root;
  if (!reader.read(root)) {
    // Only a budget failure is logged. Malformed files fail without a message.
    if (reader.overBound()) logOverBudget(bytes.size());
    return std::nullopt;
  }
  return root;
}

void BinaryPlistReader::logOverBudget(std::size_t fileBytes) {
  Log::warning("plist", "a binary property list of " + std::to_string(fileBytes) +
                            " bytes would build more than the bound; not read");
}

}  // namespace pavona::platform
