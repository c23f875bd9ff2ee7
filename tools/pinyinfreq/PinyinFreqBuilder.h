#pragma once
// Builds the syllable frequency file "pinyin_freq.dat" from the lexicon
// (word, syllables joined by "'", count), reading the lexicon as running text:
// its words one after another at their counts. A unigram is the share of words
// that start with the syllable (a typed spelling starts where a word does). A
// pair's value is unigram(a) * P(b | a), where a token of a is followed by the
// next syllable of its word (the pairs seen inside words) or, when it ends its
// word, by the first syllable of the next one, which is guessed from the
// word-initial shares as if words followed one another independently: so
// pairs that meet across words (ku'le, zai'ma) get their share, and a pair
// never seen inside a word backs off to how often words start with b. Every
// syllable of the converter's table gets a head record with a floor count, so
// none is zero.

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace pavona::tools {

struct LexiconEntry {
  std::vector<std::string> syllables;
  double count = 0;
};

struct LexiconReadResult {
  std::vector<LexiconEntry> entries;
  size_t skipped = 0;  // words with a syllable outside the converter's table
  std::string error;   // non-empty when a line could not be read
};

/// Reads lexicon lines "word<TAB>syllables<TAB>count"; empty lines and lines
/// starting with "#" are skipped.
LexiconReadResult readLexicon(std::istream& in);

/// Pairs whose share is at most this are left out: the converter gives any
/// missing pair this value.
inline constexpr double kPairFloor = 1e-8;

/// Smoothing mass given to every table syllable, in word counts. The
/// converter turns a missing pair into 1e-8 divided by the head's unigram, so
/// a syllable the lexicon never uses (the bare initials) must not get a
/// near-zero unigram: with one count its missing pairs came out near 1 and
/// strings through a bare initial outranked real readings.
inline constexpr double kFloorCount = 100.0;

/// Weight of the pairs guessed across word boundaries against the pairs seen
/// inside words. At full weight (1) the independence guess spreads a word-final
/// syllable's followers over the initials of the commonest single characters and
/// buries the pairs inside longer words; measured on the development sets, a
/// fifth of it keeps the words typed on the keypad where they were and finds
/// more phrases that run across words.
inline constexpr double kCrossWordWeight = 0.2;

/// The file image; empty when the lexicon yields no syllable pair.
std::vector<uint8_t> buildPinyinFreq(const std::vector<LexiconEntry>& entries);

}  // namespace pavona::tools
