/*
 * Converts between PlistValue and property-list bytes. Binary input goes to BinaryPlistReader and
 * XML input to libplist, whose node tree fromNode copies into values. Before writing, isStorable
 * checks that every string and key fits an XML file; toNode then builds a libplist tree, which the
 * library writes as XML or binary. The file functions wrap these steps with FileManager and report
 * failures through Log.
 */
#include "platform/PropertyList.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include <plist/plist.h>

#include "platform/BinaryPlistReader.h"
#include "platform/FileManager.h"
#include "platform/Log.h"
#include "platform/Utf.h"

namespace pavona::platform {
namespace {

// Seconds between the property-list epoch (2001-01-01) and the Unix epoch.
constexpr double kEpochOffset = 978307200.0;

// Frees a libplist tree when its owning pointer goes out of scope, so every return path after
// building one releases it.
struct PlistDeleter {
  void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

PlistValue fromNode(plist_t node, int depth) {
  // Nesting deeper than 512 levels reads as null instead of recursing further, which bounds stack
  // use on deeply nested input.
  if (!node || depth > 512) return {};
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return PlistValue(b != 0);
    }
    // Read back through the same bit-preserving cast that toNode writes with, so every int64
    // survives a round trip, while an unsigned value above the int64 maximum comes back negative.
    case PLIST_UINT: {
      uint64_t v = 0;
      plist_get_uint_val(node, &v);
      // libplist keeps integers as 64-bit patterns; negatives come back two's-complement.
      return PlistValue(static_cast<long long>(v));
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      return PlistValue(d);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
      uint64_t len = 0;
      const char* p = plist_get_string_ptr(node, &len);
      // The length is passed on, so bytes after an embedded NUL are kept.
      return PlistValue(std::string(p ? p : "", p ? len : 0));
    }
    case PLIST_DATE: {
      int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      // The library gives seconds and microseconds since 2001, and adding kEpochOffset moves them
      // to 1970: sec 0 with usec 500000 gives 978307200.5.
      return PlistValue(PlistValue::Date{sec + usec / 1e6 + kEpochOffset});
    }
    case PLIST_DATA: {
      uint64_t len = 0;
      const char* p = plist_get_data_ptr(node, &len);
      PlistValue::Data bytes;
      if (p) bytes.assign(p, p + len);
      return PlistValue(std::move(bytes));
    }
    case PLIST_UID: {
      uint64_t v = 0;
      plist_get_uid_val(node, &v);
      // A UID becomes a plain integer, so writing it back produces an integer.
      return PlistValue(static_cast<long long>(v));
    }
    case PLIST_ARRAY: {
      PlistValue::Array items;
      uint32_t n = plist_array_get_size(node);
      items.reserve(n);
      for (uint32_t i = 0; i < n; ++i)
        items.push_back(fromNode(plist_array_get_item(node, i), depth + 1));
      return PlistValue(std::move(items));
    }
    case PLIST_DICT: {
      PlistValue::Dictionary dict;
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      if (!it) return PlistValue(std::move(dict));
      for (;;) {
        char* key = nullptr;
        plist_t val = nullptr;
        // Each call hands over a key the caller must free, and a null value marks the end; for
        // duplicate keys insert_or_assign keeps the last.
        plist_dict_next_item(node, it, &key, &val);
        if (!val) {
          std::free(key);
          break;
        }
        if (key) dict.insert_or_assign(key, fromNode(val, depth + 1));
        std::free(key);
      }
      std::free(it);
      return PlistValue(std::move(dict));
    }
    default:
      return {};
  }
}

plist_t toNode(const PlistValue& v) {
  using T = PlistValue::Type;
  switch (v.type()) {
    case T::Null:
      // A property list has no null, so null is written as an empty dictionary and reads back as
      // one.
      return plist_new_dict();
    case T::Bool:
      return plist_new_bool(v.asBool());
    case T::Integer:
      // The bit pattern is kept, mirroring the cast in fromNode: -1 is stored as
      // 0xFFFFFFFFFFFFFFFF.
      return plist_new_uint(static_cast<uint64_t>(v.asInteger()));
    case T::Real:
      return plist_new_real(v.asReal());
    case T::String:
      // The C string stops at the first NUL, but serialize has already refused strings holding one
      // through isStorable.
      return plist_new_string(v.string()->c_str());
    case T::Date: {
      double since2001 = v.date()->secondsSince1970 - kEpochOffset;
      // The library keeps 32-bit seconds; clamp rather than wrap.
      since2001 = std::clamp(since2001, double(std::numeric_limits<int32_t>::min()),
                             double(std::numeric_limits<int32_t>::max()));
      // floor keeps the microseconds non-negative: -0.25 gives second -1 and 750000 microseconds.
      // The remainder turns a fraction that rounds to a full million into 0.
      double whole = std::floor(since2001);
      return plist_new_date(static_cast<int32_t>(whole),
                            static_cast<int32_t>(std::lround((since2001 - whole) * 1e6) % 1000000));
    }
    case T::Data: {
      const auto& d = *v.data();
      return plist_new_data(reinterpret_cast<const char*>(d.data()), d.size());
    }
    case T::Array: {
      plist_t a = plist_new_array();
      for (const PlistValue& item : *v.array()) plist_array_append_item(a, toNode(item));
      return a;
    }
    case T::Dictionary: {
      plist_t d = plist_new_dict();
      for (const auto& [key, item] : *v.dictionary())
        plist_dict_set_item(d, key.c_str(), toNode(item));
      return d;
    }
  }
  return plist_new_dict();
}

}  // namespace

std::optional<PlistValue> PropertyList::parse(std::string_view bytes) {
  // Empty input, and input longer than the library's 32-bit length can express, are refused before
  // any parsing.
  if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  plist_t root = nullptr;
  auto length = static_cast<uint32_t>(bytes.size());
  // Binary files (the shipped word lists among them) are read by our own reader: it builds
  // the values directly, where the library would build its own tree of nodes first.
  if (plist_is_binary(bytes.data(), length)) return BinaryPlistReader::read(bytes);
  plist_from_xml(bytes.data(), length, &root);
  if (!root) return std::nullopt;
  // fromNode copies every string and byte it needs, so the tree can be freed as soon as it
  // returns.
  PlistPtr owner(root);
  return fromNode(root, 0);
}

namespace {

// Whether an XML file can hold the text: well-formed UTF-8 without the control characters
// that XML 1.0 forbids (all below space but tab, newline and return) and without U+FFFE and
// U+FFFF. NUL is among them: the writer would cut the text there.
bool fitsXml(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') return false;
    // U+FFFE and U+FFFF are EF BF BE and EF BF BF in UTF-8; masking the last byte with 0xfe
    // matches both.
    if (byte == 0xef && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xbf &&
        (static_cast<unsigned char>(text[i + 2]) & 0xfe) == 0xbe) {
      return false;
    }
  }
  // The byte checks run first; the encoding as a whole is then left to Utf::isValidUtf8.
  return Utf::isValidUtf8(text);
}

}  // namespace

bool PropertyList::isStorable(const PlistValue& value) {
  // Iterative: a value made from JSON may be nested deeper than the stack would like.
  std::vector<const PlistValue*> todo{&value};
  while (!todo.empty()) {
    const PlistValue* v = todo.back();
    todo.pop_back();
    // Only strings and dictionary keys are checked; numbers, dates and data always pass. The
    // pointers stay valid because nothing changes the value during the walk.
    if (const std::string* s = v->string(); s && !fitsXml(*s)) return false;
    if (const PlistValue::Array* a = v->array()) {
      for (const PlistValue& item : *a) todo.push_back(&item);
    }
    if (const PlistValue::Dictionary* d = v->dictionary()) {
      for (const auto& [key, item] : *d) {
        if (!fitsXml(key)) return false;
        todo.push_back(&item);
      }
    }
  }
  return true;
}

std::string PropertyList::serialize(const PlistValue& value, Format format) {
  // An empty string stands for failure, whether the text cannot be stored or the library produced
  // nothing. The check applies to binary output as well.
  if (!isStorable(value)) return {};
  PlistPtr root(toNode(value));
  char* out = nullptr;
  uint32_t length = 0;
  std::string result;
  if (format == Format::Binary) {
    plist_to_bin(root.get(), &out, &length);
    if (out) result.assign(out, length);
    plist_to_bin_free(out);
  } else {
    plist_to_xml(root.get(), &out, &length);
    if (out) result.assign(out, length);
    plist_to_xml_free(out);
  }
  return result;
}

std::optional<PlistValue> PropertyList::readFile(const std::filesystem::path& path) {
  // A file that cannot be read returns nothing and logs nothing here; only contents that do not
  // parse are logged.
  std::optional<std::string> bytes = FileManager::contentsAtPath(path);
  if (!bytes) return std::nullopt;
  std::optional<PlistValue> value = parse(*bytes);
  if (!value) Log::warning("plist", "unreadable property list: " + path.string());
  return value;
}

bool PropertyList::writeFile(const std::filesystem::path& path, const PlistValue& value,
                             Format format) {
  std::string bytes = serialize(value, format);
  if (bytes.empty()) {
    // isStorable runs again only to say why; when it passes, the library produced no bytes.
    Log::error("plist", "cannot serialise property list for " + path.string() +
                            (isStorable(value) ? "" : " (a text holds a character it cannot)"));
    return false;
  }
  return FileManager::writeAtomically(path, bytes);
}

}  // namespace pavona::platform
