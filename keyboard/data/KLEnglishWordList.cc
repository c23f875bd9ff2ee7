#include "keyboard/data/KLEnglishWordList.h"

#include <algorithm>
#include <limits>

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

std::size_t KLEnglishWordList::byteSize() const {
  return text_.capacity() + keys_.capacity() * sizeof(Key) + words_.capacity() * sizeof(Entry);
}

}  // namespace pavona
