#pragma once
// The hanzi-to-pinyin converter: readings are toneless, lower case, with "v" for ü.
// Its tables ship in the bundle as "hanzi_pinyin.txt" (built by tools/hanzitables):
//
//   pavona-hanzi-pinyin<TAB>1            tag and version, checked first
//   C<TAB>字<TAB>zi                       a character and its readings, customary first,
//   C<TAB>长<TAB>chang zhang              separated by blanks
//   P<TAB>银行<TAB>yin'hang               a phrase whose reading differs from the
//                                         characters' customary readings
//
// String conversion takes the longest phrase that matches at each place, else the
// customary reading of the character; anything without a reading passes through.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pavona {

class HanziToPinyin {
 public:
  static constexpr std::string_view kTag = "pavona-hanzi-pinyin";
  static constexpr int kVersion = 1;
  /// The array conversion stops after this many combinations (long texts of
  /// polyphones would otherwise multiply without bound).
  static constexpr std::size_t kMaxCombinations = 256;

  /// The process-wide converter; its tables load from the bundle on first use.
  static std::shared_ptr<HanziToPinyin> shared();
  /// Tests: replaces the shared converter (nullptr: a fresh one on the next call).
  static void setShared(std::shared_ptr<HanziToPinyin> converter);

  /// Reads the bundle tables once; later calls do nothing. True when tables are loaded.
  bool loadTables();
  /// Replaces the tables with the parsed text; false (tables emptied) on a wrong tag or
  /// version. Malformed lines are skipped.
  bool parse(std::string_view text);
  bool loaded() const;

  /// Each reading followed by `separator`; characters without a reading as they are.
  std::string toPinyinString(std::string_view text, std::string_view separator);
  /// Every combination of the characters' readings, syllables joined by `separator`,
  /// the string conversion's reading first; at most kMaxCombinations.
  std::vector<std::string> toPinyinArray(std::string_view text, std::string_view separator);

 private:
  // One piece of text: a character (or phrase) and its candidate readings; a piece
  // without readings is passed through as its text.
  struct Piece {
    std::string text;
    std::vector<std::string> readings;  // each a list of syllables joined by "'"
  };
  std::vector<Piece> split(std::string_view text) const;

  // The tables are held as the file's own text and sorted records pointing into it: tens of
  // thousands of entries as separate strings in hash maps cost several times the file.
  struct Record {
    uint32_t key = 0;    // offset of the character or phrase in text_
    uint32_t value = 0;  // offset of its readings
    uint16_t keyLength = 0;
    uint16_t valueLength = 0;
  };
  std::string_view keyOf(const Record& r) const { return {text_.data() + r.key, r.keyLength}; }
  std::string_view valueOf(const Record& r) const {
    return {text_.data() + r.value, r.valueLength};
  }
  /// Readings of a character, in file order over all its lines; empty when it has none.
  std::vector<std::string> characterReadings(std::string_view character) const;
  /// Reading of a phrase (the last line that gives it); empty when it has none.
  std::string_view phraseReading(std::string_view phrase) const;

  mutable std::mutex mutex_;
  bool loaded_ = false;
  std::string text_;
  std::vector<Record> characters_;  // sorted by key, file order among equal keys
  std::vector<Record> phrases_;     // the same
  std::size_t longestPhrase_ = 0;   // in characters
};

}  // namespace pavona
