#include "keyboard/data/KLEnglishWordList.h"

#include <algorithm>
#include <limits>

#include "platform/BinaryPlistReader.h"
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

using platform::BinaryPlistReader;
using platform::PlistValue;
using Budget = BinaryPlistReader::Budget;
using Kind = BinaryPlistReader::Objects::Kind;

// The binary property list as the data tool writes the word list: the root a dictionary of
// ASCII digit keys in ascending order, each an array of one-entry dictionaries of an ASCII word
// and an integer frequency. Anything else is left to the general reader. The objects are read
// in place through the platform reader, which takes the format as it does for the tree.
class BinaryWordList {
 public:
  explicit BinaryWordList(const BinaryPlistReader::Objects& objects) : objects_(objects) {}

  // Calls key(digits) for each key, then word(text, frequency) for each of its words; false
  // when the objects are not of that shape, or when the tree of them would pass `budget`
  // (charged as the general reader charges, so both refuse the same files: a list of shared
  // objects may hold millions of words in a few kilobytes).
  template <typename Key, typename Word>
  bool read(Budget& budget, Key&& key, Word&& word) const {
    Object root;
    if (!budget.bytes(sizeof(PlistValue)) || !budget.value()) return false;
    if (!objects_.object(objects_.top(), root) || root.kind != Kind::Dictionary) return false;
    const auto keys = static_cast<std::size_t>(root.length);
    std::string_view previous;
    for (std::size_t i = 0; i < keys; ++i) {
      std::string_view digits;
      Object list;
      if (!budget.bytes(Budget::kEntryBytes)) return false;
      if (!ascii(budget, objects_.ref(root, i), digits) || (i > 0 && digits <= previous))
        return false;
      if (!budget.value() || !objects_.object(objects_.ref(root, keys + i), list) ||
          list.kind != Kind::Array || !budget.bytes(list.length * sizeof(PlistValue)))
        return false;
      previous = digits;
      key(digits);
      for (std::size_t e = 0; e < list.length; ++e) {
        Object pair, frequency;
        std::string_view text;
        if (!budget.value() || !objects_.object(objects_.ref(list, e), pair) ||
            pair.kind != Kind::Dictionary || pair.length != 1 || !budget.bytes(Budget::kEntryBytes))
          return false;
        if (!ascii(budget, objects_.ref(pair, 0), text) || !budget.value() ||
            !objects_.object(objects_.ref(pair, 1), frequency) || frequency.kind != Kind::Integer)
          return false;
        word(text, objects_.integer(frequency));
      }
    }
    return true;
  }

 private:
  using Object = BinaryPlistReader::Objects::Object;

  bool ascii(Budget& budget, std::size_t index, std::string_view& out) const {
    Object object;
    if (!budget.value() || !objects_.object(index, object) || object.kind != Kind::Ascii ||
        !budget.bytes(object.length))
      return false;
    out = objects_.bytes(object);
    return true;
  }

  const BinaryPlistReader::Objects& objects_;
};

}  // namespace

KLEnglishWordList::BinaryRead KLEnglishWordList::fromBinaryWordList(std::string_view bytes) {
  BinaryRead out;
  // Two passes, as from the parsed tree: sizes first, then each block filled at its size.
  std::size_t textBytes = 0, keys = 0, words = 0;
  const auto objects = platform::BinaryPlistReader::Objects::open(bytes);
  if (!objects) return out;
  const BinaryWordList reader(*objects);
  Budget budget;
  if (!reader.read(
          budget,
          [&](std::string_view digits) {
            textBytes += digits.size();
            ++keys;
          },
          [&](std::string_view text, std::int64_t) {
            textBytes += text.size();
            ++words;
          })) {
    if (budget.over()) {
      BinaryPlistReader::logOverBudget(bytes.size());
      out.refused = true;
    }
    return out;
  }
  KLEnglishWordList& list = out.list.emplace();
  if (textBytes > std::numeric_limits<uint32_t>::max()) return out;
  list.text_.reserve(textBytes);
  list.words_.reserve(words);
  list.keys_.reserve(keys);
  Budget again;  // the same walk: it stays within the bounds as the first did
  reader.read(
      again,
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
  return out;
}

std::optional<KLEnglishWordList> KLEnglishWordList::fromPropertyListBytes(std::string_view bytes) {
  BinaryRead binary = fromBinaryWordList(bytes);
  if (binary.list || binary.refused) return std::move(binary.list);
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
