#pragma once
// What the key panels ask of the engine. The nine-key panel searches digits (with the
// syllables already fixed), the syllables a digit string may spell and several spellings at
// once; the QWERTY panel searches letters and chooses among what they found. Each panel
// reaches the engine only through this object, injected by its owner, so that a test or a
// scene can script the engine's answers and watch the panel alone. A scripted stand-in
// overrides only what its panel asks: the rest finds nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "keyboard/data/KLCandidateList.h"
#include "keyboard/data/KLDataOperate.h"

namespace pavona {

class KLSearching {
 public:
  virtual ~KLSearching() = default;

  // ---- Digits (the nine-key panel) --------------------------------------------------------

  /// Candidate words for the digits after the fixed syllables (joined by "'"), each
  /// carrying its own pinyin; an empty list when nothing is found.
  virtual KLCandidateListRef searchNineKey(const std::optional<std::string>& digits,
                                           const std::optional<std::string>& fixedPinyin);
  /// The syllables the engine reports for the digits.
  virtual std::optional<std::vector<std::string>> getCurrentPinyin(
      const std::optional<std::string>& digits);
  /// Candidate words for several spellings with their weights.
  virtual KLCandidateListRef searchMultipleObjectPinyin(const std::vector<std::string>& pinyins,
                                                        const std::vector<int64_t>& weights);
  /// Forgets the digit search.
  virtual void resetSearch() {}
  /// Loads what the first digit search needs (the decoder, the syllable and English word
  /// tables, the user word store); any thread, at most once in effect. Nothing by default.
  virtual void warmUp() {}

  // ---- Letters (the QWERTY panel); any thread --------------------------------------------

  /// The letters' candidates, syllable starts and covered length (KLDataOperate::searchUnit).
  virtual KLDataOperate::SearchResult searchLetters(const std::string& letters);
  /// Fixes candidate `index` of the last letter search (KLDataOperate::chooseUnit).
  virtual KLDataOperate::ChooseResult chooseCandidate(int32_t index,
                                                      const std::optional<std::string>& text);
  /// Forgets the letter search.
  virtual void resetLetterSearch() {}
  /// The work that loads what the first letter search needs (the decoder, the English words
  /// and the user word store), to be run off the main thread; none by default, and then nothing is
  /// queued.
  virtual std::function<void()> letterWarmUp() { return nullptr; }
  /// The work that makes the first letter search as quick as later ones, to be run after
  /// letterWarmUp on the same thread (KLDataOperate::warmUpSearch); none by default.
  virtual std::function<void()> letterSearchWarmUp() { return nullptr; }

  /// The engine itself: the nine-key search pool's main search for digits, the shared
  /// KLDataOperate for letters. Each is reached at its first use, so that a decoder is only
  /// opened when a panel first searches.
  static std::shared_ptr<KLSearching> engine();
};

}  // namespace pavona
