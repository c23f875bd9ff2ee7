#pragma once
// What the nine-key panel asks of the engine: the digit search, the syllables that begin a
// digit string, the search by several spellings and the reset. The panel reaches the
// engine's shared nine-key search through this, so that a test can script the engine's
// answers and watch the panel alone.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "keyboard/data/KLCandidateList.h"

namespace pavona {

class KLNineKeySearching {
 public:
  virtual ~KLNineKeySearching() = default;

  /// Candidate words for the digits after the fixed syllables (joined by "'"), each
  /// carrying its own pinyin; an empty list when nothing is found.
  virtual KLCandidateListRef searchNineKey(const std::optional<std::string>& digits,
                                           const std::optional<std::string>& fixedPinyin) = 0;
  /// The syllables the engine reports for the digits.
  virtual std::optional<std::vector<std::string>> getCurrentPinyin(
      const std::optional<std::string>& digits) = 0;
  /// Candidate words for several spellings with their weights.
  virtual KLCandidateListRef searchMultipleObjectPinyin(const std::vector<std::string>& pinyins,
                                                        const std::vector<int64_t>& weights) = 0;
  virtual void resetSearch() = 0;
  /// Loads what the first search needs (the decoder, the syllable and English word tables,
  /// the user word store); any thread, at most once in effect. Nothing by default.
  virtual void warmUp() {}

  /// The engine's main nine-key search (the search pool's), reached at each call so that
  /// the decoder is opened only when the panel first searches.
  static std::shared_ptr<KLNineKeySearching> engine();
};

}  // namespace pavona
