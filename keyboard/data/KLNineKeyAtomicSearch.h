#pragma once
// The nine-key panel's way into the engine: runs the engine's digit search (optionally
// after pinyin the user has fixed) and wraps every result in a candidate word that
// carries its own pinyin, and lists the syllables that can begin a digit string.
// Main thread; each search and the reading of its candidates hold the engine lock as
// one unit, so no 26-key search changes the list in between.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keyboard/data/KLCandidateList.h"

namespace pavona {

class KLNineKeyAtomicSearch {
 public:
  /// Candidate words a multiple-pinyin search hands out at most.
  static constexpr std::size_t kMaxMultipleResults = 200;
  /// Pinyin strings the engine's nine-key search takes at most.
  static constexpr std::size_t kMaxPinyinStrings = 20;

  /// Opens the decoder (closing one that is open, which writes its user dictionary back)
  /// and loads the bundle's "pinyin_freq.dat" into the digit converter, logging
  /// "digit load data successfully" or "digit load data failed".
  KLNineKeyAtomicSearch();
  /// Leaves the decoder open: it is shared and owned by `KLEngineDecoder`, which closes it
  /// once (a pool let go at exit would otherwise close it after the engine is gone).
  ~KLNineKeyAtomicSearch();
  KLNineKeyAtomicSearch(const KLNineKeyAtomicSearch&) = delete;
  KLNineKeyAtomicSearch& operator=(const KLNineKeyAtomicSearch&) = delete;

  /// The engine's candidates for the digits (keys 2 to 9) after the fixed pinyin (syllables
  /// joined by "'"), in engine order (without fixed pinyin, the words of the first candidate's
  /// first syllables alone among them): hanzi, lower-case pinyin (the fixed syllables in
  /// front), position the engine index, fullPinyin. Empty when nothing is found, for
  /// absent digits and for text that is not ASCII. When no decoder is ready it is first
  /// opened again if the dictionary now exists. When the input goes on past what the
  /// engine decodes, candidate 0 (its sentence) stops after its last whole word, pinyin
  /// and all (KLSentenceCut), so that choosing it leaves the digits after that word.
  KLCandidateListRef searchNineKey(const std::optional<std::string>& digits,
                                   const std::optional<std::string>& fixedPinyin);

  /// The syllables that can begin the digits, as the digit converter lists them, empty
  /// pieces left out; nothing for absent digits, empty for "" and for non-ASCII text.
  std::optional<std::vector<std::string>> getCurrentPinyin(
      const std::optional<std::string>& digits);

  /// Clears the engine's search.
  void resetSearch();

  /// The engine's nine-key candidates for the given spellings, at most 200 words. Only the
  /// first 20 ASCII strings are searched, each cut to the engine's slot; a missing
  /// weight counts as 1. Empty when nothing is found.
  KLCandidateListRef searchMultipleObjectPinyin(const std::vector<std::string>& pinyins,
                                                const std::vector<int64_t>& weights);

  /// Syllable starts of the engine's decoded pinyin, then its end; empty without a decoder.
  std::vector<int32_t> getSplArray();
  void closeDataOperate();

  /// Whether a nine-key candidate covers the whole typed input. Candidate 0 always does;
  /// otherwise, with L the last reference, not when its letters are fewer than L's; with
  /// one reference, when it has at least as many syllables as L; with several, always.
  static bool isFullPinyin(int32_t index, std::string_view pinyin,
                           const std::vector<std::string>& references);

  /// Set while the pool lends this object out.
  bool searching() const { return searching_; }
  void setSearching(bool searching) { searching_ = searching; }

 private:
  void cutFirstWord(const KLCandidateListRef& list, std::size_t digits,
                    const std::optional<std::string>& fixedPinyin);
  std::shared_ptr<KLNineKeyWord> wordForIndex(int32_t index,
                                              const std::vector<std::string>& references);

  bool searching_ = false;
};

}  // namespace pavona
