#pragma once
// The English word list as the keyboard keeps it in memory: every digit key and word in one
// block of text, with sorted fixed-size records pointing into it. Tens of thousands of words
// as separate strings in a tree of vectors cost several times the text itself; this costs
// little more than the text. Read-only once built, so any thread may read it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PlistValue.h"

namespace pavona {

class KLEnglishWordList {
 public:
  struct Word {
    std::string_view text;  // valid while the list lives
    int64_t frequency = 0;
  };

  /// From the parsed "en_word.plist": keypad digits -> [{word: frequency}] in display order.
  /// Entries that are not of that shape are skipped.
  static KLEnglishWordList fromPropertyList(const platform::PlistValue::Dictionary& root);

  /// From the bytes of "en_word.plist", as `fromPropertyList` reads them once parsed; nothing
  /// when they are not a property list whose root is a dictionary. A binary list of the shape
  /// the data tool writes is read straight into the list, without the parsed tree (several
  /// times faster: the first search of a keyboard waits for it).
  static std::optional<KLEnglishWordList> fromPropertyListBytes(std::string_view bytes);

  /// The words under exactly these digits, in display order; empty when there are none.
  std::vector<Word> wordsForDigits(std::string_view digits) const;

  /// Every key, in order.
  std::vector<std::string_view> keys() const;
  std::size_t keyCount() const { return keys_.size(); }
  std::size_t wordCount() const { return words_.size(); }
  /// Bytes held, records and text together.
  std::size_t byteSize() const;

 private:
  struct Span {
    uint32_t offset = 0;
    uint32_t length = 0;
  };
  struct Key {
    Span digits;
    uint32_t firstWord = 0;
    uint32_t wordCount = 0;
  };
  struct Entry {
    Span text;
    int64_t frequency = 0;
  };

  // The list read straight from a binary file of the data tool's shape; neither a list nor
  // refused when the file is of another shape (the general reader then takes it), refused
  // when it would build more than the general reader's bounds allow.
  struct BinaryRead;
  static BinaryRead fromBinaryWordList(std::string_view bytes);
  std::string_view view(Span span) const { return {text_.data() + span.offset, span.length}; }
  Span append(std::string_view text);

  std::string text_;
  std::vector<Key> keys_;  // sorted by digits
  std::vector<Entry> words_;
};

struct KLEnglishWordList::BinaryRead {
  std::optional<KLEnglishWordList> list;
  bool refused = false;
};

}  // namespace pavona
