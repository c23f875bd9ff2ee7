#pragma once
// Builds the syllable frequency file "pinyin_freq.dat" from the lexicon
// (word, syllables joined by "'", count). Unigrams are syllable shares of the
// lexicon's syllable mass; a pair's value is its share of all adjacent
// syllable pairs: pairs inside words weighted by word count, plus pairs across
// word boundaries estimated from word-final and word-initial mass as if words
// followed one another independently. Every syllable of the converter's table
// gets a head record with a floor of one count, so none is zero.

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

/// Weight of the pairs guessed across word boundaries (a word's last
/// syllable times the next word's first, as if independent) against the pairs
/// seen inside words. The guess spreads a syllable's followers over every
/// frequent initial and buries the within-word pairs a keypad user spells,
/// so it counts little; each head's pairs are then scaled back to the
/// syllable's share. Chosen on the nine-key development words.
inline constexpr double kCrossWordWeight = 0.05;

/// The file image; empty when the lexicon yields no syllable pair.
std::vector<uint8_t> buildPinyinFreq(const std::vector<LexiconEntry>& entries);

}  // namespace pavona::tools
