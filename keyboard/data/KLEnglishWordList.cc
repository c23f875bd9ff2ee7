#include "keyboard/data/KLEnglishWordList.h"

#include <algorithm>
#include <limits>

#include "platform/PropertyList.h"

namespace pavona {

KLEnglishWordList::Span KLEnglishWordList::append(std::string_view text) {
  Span span{static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(text.size())};
  text_.append(text);
  return span;
}

KLEnglishWordList KLEnglishWordList::fromPropertyList(
    const platform::PlistValue::Dictionary& root) {
  KLEnglishWordList list;
  // Two passes: sizes first, so that each block is allocated once at its final size.
  std::size_t textBytes = 0;
  std::size_t words = 0;
  for (const auto& [digits, entries] : root) {
    const auto* array = entries.array();
    if (array == nullptr) continue;
    textBytes += digits.size();
    for (const auto& entry : *array) {
      const auto* pair = entry.dictionary();
      if (pair == nullptr) continue;
      for (const auto& [word, frequency] : *pair) {
        textBytes += word.size();
        ++words;
      }
    }
  }
  // Offsets are 32-bit: a list beyond that is no word list.
  if (textBytes > std::numeric_limits<uint32_t>::max()) return list;
  list.text_.reserve(textBytes);
  list.words_.reserve(words);
  list.keys_.reserve(root.size());
  for (const auto& [digits, entries] : root) {
    const auto* array = entries.array();
    if (array == nullptr) continue;
    Key key;
    key.digits = list.append(digits);
    key.firstWord = static_cast<uint32_t>(list.words_.size());
    for (const auto& entry : *array) {
      const auto* pair = entry.dictionary();
      if (pair == nullptr) continue;
      for (const auto& [word, frequency] : *pair)
        list.words_.push_back({list.append(word), frequency.asInteger()});
    }
    key.wordCount = static_cast<uint32_t>(list.words_.size()) - key.firstWord;
    list.keys_.push_back(key);
  }
  // The parsed dictionary is ordered already; sorting keeps lookups right whatever the source.
  std::stable_sort(list.keys_.begin(), list.keys_.end(), [&list](const Key& a, const Key& b) {
    return list.view(a.digits) < list.view(b.digits);
  });
  return list;
}

namespace {

// The binary property list as the data tool writes the word list: the root a dictionary of
// ASCII digit keys in ascending order, each an array of one-entry dictionaries of an ASCII word
// and an integer frequency. Anything else is left to the general reader.
class BinaryWordList {
 public:
  explicit BinaryWordList(std::string_view bytes) : bytes_(bytes) {}

  // Calls key(digits) for each key, then word(text, frequency) for each of its words; false
  // when the bytes are not of that shape.
  template <typename Key, typename Word>
  bool read(Key&& key, Word&& word) {
    if (bytes_.size() < 40 || bytes_.substr(0, 8) != "bplist00") return false;
    const std::size_t trailer = bytes_.size() - 32;
    offsetSize_ = byteAt(trailer + 6);
    refSize_ = byteAt(trailer + 7);
    const std::uint64_t count = bigEndian(trailer + 8, 8);
    const std::uint64_t top = bigEndian(trailer + 16, 8);
    const std::uint64_t table = bigEndian(trailer + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return false;
    if (count == 0 || top >= count || table < 8 || table > trailer) return false;
    if (count > (trailer - table) / offsetSize_) return false;
    // Far below what the general reader builds at most, so that it would have read the same.
    if (count > (std::uint64_t{1} << 20) || bytes_.size() > (std::size_t{16} << 20)) return false;
    table_ = static_cast<std::size_t>(table);
    count_ = static_cast<std::size_t>(count);
    std::size_t at = 0, keys = 0;
    if (!container(static_cast<std::size_t>(top), 0xD, at, keys)) return false;
    std::string_view previous;
    for (std::size_t i = 0; i < keys; ++i) {
      std::string_view digits;
      std::size_t list = 0, entries = 0;
      if (!ascii(ref(at, i), digits) || (i > 0 && digits <= previous)) return false;
      if (!container(ref(at, keys + i), 0xA, list, entries)) return false;
      previous = digits;
      key(digits);
      for (std::size_t e = 0; e < entries; ++e) {
        std::size_t pair = 0, one = 0;
        std::string_view text;
        std::int64_t frequency = 0;
        if (!container(ref(list, e), 0xD, pair, one) || one != 1) return false;
        if (!ascii(ref(pair, 0), text) || !integer(ref(pair, 1), frequency)) return false;
        word(text, frequency);
      }
    }
    return true;
  }

 private:
  std::uint8_t byteAt(std::size_t at) const { return static_cast<std::uint8_t>(bytes_[at]); }
  std::uint64_t bigEndian(std::size_t at, std::size_t size) const {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < size; ++i) v = (v << 8) | byteAt(at + i);
    return v;
  }
  bool inObjects(std::size_t at, std::uint64_t size) const {
    return at <= table_ && size <= table_ - at;
  }
  // The object a reference of the container at `at` points to (checked when it is read).
  std::size_t ref(std::size_t at, std::size_t index) const {
    return static_cast<std::size_t>(bigEndian(at + index * refSize_, refSize_));
  }
  bool offsetOf(std::size_t object, std::size_t& offset) const {
    if (object >= count_) return false;
    const std::uint64_t v = bigEndian(table_ + object * offsetSize_, offsetSize_);
    if (v < 8 || v >= table_) return false;
    offset = static_cast<std::size_t>(v);
    return true;
  }
  // The length in the marker's low nibble or the integer after it; `at` moves past them.
  bool length(std::size_t& at, std::uint64_t& out) const {
    const std::uint8_t marker = byteAt(at++);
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
  // An array (0xA) or dictionary (0xD): where its references start and how many entries.
  bool container(std::size_t object, std::uint8_t kind, std::size_t& at, std::size_t& n) const {
    std::uint64_t size = 0;
    if (!offsetOf(object, at) || byteAt(at) >> 4 != kind || !length(at, size)) return false;
    const std::uint64_t refs = kind == 0xD ? 2 * size : size;
    if (size > table_ || !inObjects(at, refs * refSize_)) return false;
    n = static_cast<std::size_t>(size);
    return true;
  }
  bool ascii(std::size_t object, std::string_view& out) const {
    std::size_t at = 0;
    std::uint64_t size = 0;
    if (!offsetOf(object, at) || byteAt(at) >> 4 != 0x5 || !length(at, size)) return false;
    if (!inObjects(at, size)) return false;
    out = bytes_.substr(at, static_cast<std::size_t>(size));
    return true;
  }
  // 1, 2 and 4 bytes unsigned, 8 signed, as the general reader takes them.
  bool integer(std::size_t object, std::int64_t& out) const {
    std::size_t at = 0;
    if (!offsetOf(object, at) || byteAt(at) >> 4 != 0x1) return false;
    const std::uint8_t info = byteAt(at) & 0x0F;
    if (info > 3) return false;
    const std::size_t size = std::size_t{1} << info;
    if (!inObjects(at + 1, size)) return false;
    out = static_cast<std::int64_t>(bigEndian(at + 1, size));
    return true;
  }

  std::string_view bytes_;
  std::size_t offsetSize_ = 0, refSize_ = 0, table_ = 0, count_ = 0;
};

}  // namespace

std::optional<KLEnglishWordList> KLEnglishWordList::fromBinaryWordList(std::string_view bytes) {
  KLEnglishWordList list;
  // Two passes, as from the parsed tree: sizes first, then each block filled at its size.
  std::size_t textBytes = 0, keys = 0, words = 0;
  BinaryWordList reader(bytes);
  if (!reader.read(
          [&](std::string_view digits) {
            textBytes += digits.size();
            ++keys;
          },
          [&](std::string_view text, std::int64_t) {
            textBytes += text.size();
            ++words;
          }))
    return std::nullopt;
  if (textBytes > std::numeric_limits<uint32_t>::max()) return KLEnglishWordList();
  list.text_.reserve(textBytes);
  list.words_.reserve(words);
  list.keys_.reserve(keys);
  reader.read(
      [&](std::string_view digits) {
        if (!list.keys_.empty())
          list.keys_.back().wordCount =
              static_cast<uint32_t>(list.words_.size()) - list.keys_.back().firstWord;
        list.keys_.push_back({list.append(digits), static_cast<uint32_t>(list.words_.size()), 0});
      },
      [&](std::string_view text, std::int64_t frequency) {
        list.words_.push_back({list.append(text), frequency});
      });
  if (!list.keys_.empty())
    list.keys_.back().wordCount =
        static_cast<uint32_t>(list.words_.size()) - list.keys_.back().firstWord;
  return list;
}

std::optional<KLEnglishWordList> KLEnglishWordList::fromPropertyListBytes(std::string_view bytes) {
  if (auto list = fromBinaryWordList(bytes)) return list;
  auto root = platform::PropertyList::parse(bytes);
  if (!root || !root->dictionary()) return std::nullopt;
  return fromPropertyList(*root->dictionary());
}

std::vector<KLEnglishWordList::Word> KLEnglishWordList::wordsForDigits(
    std::string_view digits) const {
  auto it = std::lower_bound(
      keys_.begin(), keys_.end(), digits,
      [this](const Key& key, std::string_view wanted) { return view(key.digits) < wanted; });
  std::vector<Word> out;
  if (it == keys_.end() || view(it->digits) != digits) return out;
  out.reserve(it->wordCount);
  for (uint32_t i = 0; i < it->wordCount; ++i) {
    const Entry& entry = words_[it->firstWord + i];
    out.push_back({view(entry.text), entry.frequency});
  }
  return out;
}

std::vector<std::string_view> KLEnglishWordList::keys() const {
  std::vector<std::string_view> out;
  out.reserve(keys_.size());
  for (const Key& key : keys_) out.push_back(view(key.digits));
  return out;
}

std::size_t KLEnglishWordList::byteSize() const {
  return text_.capacity() + keys_.capacity() * sizeof(Key) + words_.capacity() * sizeof(Entry);
}

}  // namespace pavona
