#pragma once
// Builders of the keyboard's shipped data files, each a pure function of its
// committed inputs (same input, same bytes):
//   pinyin_number.plist   initial letter -> [{syllable: keypad digits}] from the
//                         engine's syllable table, bare initials left out
//   en_word.plist         keypad digits -> [{word: frequency}] in display order
//   number_frequency.db   py_number_freq: digit string -> reading/weight pairs
//   first_letter_cache    keypad digit -> the most frequent single characters
//   hanzi_pinyin.txt      the hanzi-to-pinyin converter's tables

#include <cstdint>
#include <filesystem>
#include <istream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/PlistValue.h"

namespace pavona::tools {

struct LexiconWord {
  std::string word;
  std::string pinyin;  // syllables joined by "'"
  int64_t count = 0;
};

/// Lines "word<TAB>syllables<TAB>count"; malformed lines are skipped and counted.
std::vector<LexiconWord> readLexiconWords(std::istream& in, size_t* skipped = nullptr);

/// `lexicon` with the count of each word that `counts` lists (same word and pinyin) taken
/// from there.
std::vector<LexiconWord> withCounts(std::vector<LexiconWord> lexicon,
                                    const std::vector<LexiconWord>& counts);

/// Keypad digits of the letters a-z (others add nothing).
std::string keypadDigits(std::string_view letters);

platform::PlistValue buildPinyinNumbers();

/// Lines "word<TAB>frequency"; words other than ASCII letters are left out. Each key
/// lists its words by falling frequency, ties in input order.
platform::PlistValue buildEnglishWords(std::istream& words);

/// Digit string -> its readings with weights, heaviest first (at most `perKey`).
/// A reading weighs the counts of the words of up to `maxSyllables` syllables
/// that read so (single syllables only through single characters), plus the
/// estimated count of the runs of words that spell it (好 then 的 for hao'de):
/// each word at its share of the lexicon as if words followed one another
/// independently, every boundary at kRunWeight, and only runs estimated at
/// kMinRunCount or more, which keeps the table near the size of its words.
using NumberFrequencyRows = std::map<std::string, std::vector<std::pair<std::string, int64_t>>>;
NumberFrequencyRows buildNumberFrequencyRows(const std::vector<LexiconWord>& lexicon,
                                             size_t maxSyllables = 4, size_t perKey = 16,
                                             int64_t minCount = 1);

/// Weight of a word boundary in a run, as the syllable frequencies weigh pairs
/// across words: at full weight the independence guess buries the readings of
/// longer words under runs of the commonest characters.
inline constexpr double kRunWeight = 0.2;
/// Runs estimated below this count are left out.
inline constexpr double kMinRunCount = 20.0;

/// Pairs per database row; a key with more readings takes several rows.
inline constexpr size_t kPairsPerRow = 8;
/// Writes a fresh database at `path` (replacing it). False on failure (message in `error`).
bool writeNumberFrequencyDb(const std::filesystem::path& path, const NumberFrequencyRows& rows,
                            std::string* error);

/// Digit "2" ... "9" -> up to `perDigit` single characters whose reading starts with a
/// letter of that key, most frequent first.
platform::PlistValue buildFirstLetterCache(const std::vector<LexiconWord>& lexicon,
                                           size_t perDigit = 32);

/// The converter's table text from customary readings ("char<TAB>reading"), all readings
/// ("char<TAB>r1 r2 ...") and phrases ("phrase<TAB>syl'syl").
std::string buildHanziTables(std::istream& customary, std::istream& readings,
                             std::istream& phrases);

}  // namespace pavona::tools
