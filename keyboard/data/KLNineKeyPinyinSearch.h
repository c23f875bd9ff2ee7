#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "keyboard/data/KLNineKeyPinyinTreeNode.h"
#include "keyboard/data/KLPinyin.h"

namespace pavona {

class KLNumberFrequencyDB;

/// Turns a nine-key digit string (digits 2 to 9) into ranked pinyin readings.
/// It answers from, in order: its per-digit-string cache, the key letters of a
/// single digit, the nine-key frequency database, the best reading of a
/// segmentation tree scored against the database, the longest cached prefix
/// joined with a search of the rest, and last the tree's first complete
/// segmentation or the letter-per-digit reading.
///
/// Main thread only: it takes no locks. Records handed out are shared with the
/// cache and must not be changed; the lists themselves are fresh copies.
class KLNineKeyPinyinSearch {
 public:
  /// Opens the frequency database at `databasePath` read-only; a missing file
  /// leaves every lookup of two or more digits empty.
  explicit KLNineKeyPinyinSearch(const std::string& databasePath);
  ~KLNineKeyPinyinSearch();
  KLNineKeyPinyinSearch(const KLNineKeyPinyinSearch&) = delete;
  KLNineKeyPinyinSearch& operator=(const KLNineKeyPinyinSearch&) = delete;

  /// The process-wide search over the installed "number_frequency.db", made on
  /// the first call (safe under concurrent first calls).
  static KLNineKeyPinyinSearch& defautSearch();

  /// The readings of the digits, best first; may be empty, never fails.
  KLPinyinList searchPinyin(const std::string& digits);
  /// The syllables that can begin the digits: for one digit, every syllable of
  /// its key in table order; for more, those of two or more keys whose digits
  /// are a prefix, longest first. Empty for an empty string.
  std::vector<std::string> firstAvailablePinyins(std::string_view digits) const;
  /// Drops the tree and the cache.
  void resetSearch();

  /// Root of the tree built by the latest tree step; null after resetSearch.
  const KLNineKeyPinyinTreeNode::Ptr& currentSearchNode() const { return currentSearchNode_; }
  KLNineKeyPinyinTreeNode::Ptr fixedNode() const { return fixedNode_.lock(); }

  // The steps of the search, exposed for tests.

  /// Cached or database readings of the digits, merged, ranked and normalised;
  /// the key letters for a single digit.
  KLPinyinList searchPinyinNumberWithDBSort(std::string_view digits);
  /// Gives every record |frequency| / total as its possibility; for a two-digit
  /// string then drops the multi-syllable readings.
  static KLPinyinList normalizeFrequency(KLPinyinList records, std::string_view numberString);
  /// The database records of exactly these readings.
  KLPinyinList searchPinyinFreqs(const std::vector<std::string>& readings);
  /// The record with the highest positive possibility; the first among equals.
  static KLPinyinPtr highestFreqOfPinyinArray(const KLPinyinList& records);
  /// Best pair a'b of the two lists by the mean of their possibilities.
  static KLPinyinPtr highestFreqOfTwoCombine(const KLPinyinList& first, const KLPinyinList& second);
  /// As above, only pairs that spell as many letters as the digits; when none
  /// does, the pair of first elements with possibility 0.
  static KLPinyinPtr highestFreqOfTwoCombine(const KLPinyinList& first, const KLPinyinList& second,
                                             std::string_view numberString);
  /// Whether some record has exactly `depth` syllables.
  static bool hasSatisfriedPinyin(const KLPinyinList& records, std::size_t depth);
  /// The best reading of the current tree (built over `digits`), or null.
  KLPinyinPtr mostLikelyPinyin(std::string_view digits);
  KLPinyinPtr highestFreqOfTwoDepthNodes(KLNineKeyPinyinTreeNode& root);
  KLPinyinPtr highestFreqOfTreeDepthNodes(KLNineKeyPinyinTreeNode& root);
  KLPinyinPtr highestFreqOfFoureDepthNodes(KLNineKeyPinyinTreeNode& root);
  KLPinyinPtr highestFreqOfFiveDepthNodes(KLNineKeyPinyinTreeNode& root);
  /// The cached list of the longest cached prefix whose first reading ends in a
  /// whole syllable (else of the longest cached prefix), with that prefix.
  std::optional<KLPinyinList> mostLikelyPinyins(std::string_view digits, std::string& prefix) const;

 private:
  KLPinyinPtr highestFreqOfDepthNodes(KLNineKeyPinyinTreeNode& root, std::size_t depth);

  std::unique_ptr<KLNumberFrequencyDB> database_;
  std::unordered_map<std::string, KLPinyinList> cache_;
  KLNineKeyPinyinTreeNode::Ptr currentSearchNode_;
  std::weak_ptr<KLNineKeyPinyinTreeNode> fixedNode_;
};

}  // namespace pavona
