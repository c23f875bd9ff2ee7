#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pavona {

class KLNineKeyWord;
struct KLSyllableDigits;

/// A node of the nine-key segmentation tree. A root holds a digit string; each
/// node below it stands for one syllable (or, first or last, one letter) that
/// spells a prefix of its parent's remaining digits. Root-to-leaf paths that use
/// up every digit are the complete segmentations.
///
/// The tree is built greedily (only the longest matching syllables at each node)
/// and, once five syllables high, no node gains a second child, so it stays
/// small. Parents own their children; the upward links do not own, so releasing
/// the root releases the tree. Not thread-safe.
class KLNineKeyPinyinTreeNode : public std::enable_shared_from_this<KLNineKeyPinyinTreeNode> {
  struct PrivateTag {};

 public:
  using Ptr = std::shared_ptr<KLNineKeyPinyinTreeNode>;

  /// A new, empty node; give it digits with setRemainNumberString to make a root.
  static Ptr create();
  explicit KLNineKeyPinyinTreeNode(PrivateTag) {}

  /// The node's syllable (pinyin) and the digits it spells (numberChar); null on a root.
  const std::shared_ptr<KLNineKeyWord>& word() const { return word_; }
  /// Syllables from the root's child down to this node, joined by "'"; absent on a root.
  const std::optional<std::string>& fullPathPinyin() const { return fullPathPinyin_; }
  /// Digits still to segment below this node: the whole string on a root, empty
  /// once a syllable used them up, absent on a letter leaf for a last single digit.
  const std::optional<std::string>& remainNumberString() const { return remainNumberString_; }
  void setRemainNumberString(std::optional<std::string> digits);

  /// Children in creation order; empty when there are none.
  const std::vector<Ptr>& childNodes() const;
  Ptr parentNode() const { return parentNode_.lock(); }
  /// The root of this node's tree; null on a root.
  Ptr rootNode() const { return rootNode_.lock(); }

  /// Builds the tree below this node from its remaining digits.
  void buildChildNode();
  void buildChildNodeWithMaxLength();

  /// The complete segmentations ("'"-joined), most syllables first, equal lengths
  /// case-insensitively alphabetical. Recomputed and kept on every call.
  std::vector<std::string> allChildTreePathContents();
  /// The distinct readings made of syllables location..location+length-1 of the
  /// complete segmentations, in segmentation order (a segmentation too short
  /// gives ""); all complete segmentations when the range passes the height.
  /// Builds the tree first when it was never built.
  std::vector<std::string> allChildTreePathContentsInRange(std::size_t location,
                                                           std::size_t length);

  /// Height of the tree below this node, in syllables (cached once non-zero).
  std::uint64_t depth();
  /// Fewest syllables of any complete segmentation; 0 when there is none.
  std::uint64_t minDepth();

  /// First letter of each remaining digit's key, joined by "'" (2345 gives a'd'g'j).
  std::string fastMatchPinyin() const;

  /// The syllables of the children, then the letters of the first remaining
  /// digit's key that are not listed yet.
  std::vector<std::string> currentNodePotentialPinyin() const;

  /// The letters of the key (2 to 9); empty for any other value.
  static std::vector<std::string> possibleInitialsForNumber(int digit);
  /// Whether the string is exactly one syllable of the syllable table.
  static bool isAPinyin(std::string_view s);
  /// Whether the last "'"-separated part of the reading is a syllable.
  static bool isLastFullPinyin(std::string_view reading);
  /// Syllable-table entries under each letter of the first digit's key, in key
  /// and table order, whose digit string is not longer than `digits`; empty
  /// while the table cannot be read.
  static std::vector<KLSyllableDigits> filterPossibleLetter(char firstDigit,
                                                            std::string_view digits);
  /// First letter of each digit's key joined by "'"; digits without letters add nothing.
  static std::string letterPerDigitReading(std::string_view digits);
  /// Height of the node: 0 without children, else 1 + the highest child.
  static std::uint64_t depthOfNode(const KLNineKeyPinyinTreeNode* node);

 private:
  void createChildrenNodeWithParent(const std::string& pinyin, const std::string& number,
                                    std::size_t location, std::size_t length,
                                    const std::optional<std::string>& remained);
  void traversNode(const KLNineKeyPinyinTreeNode& node);
  bool hasChildren() const { return childNodes_.has_value() && !childNodes_->empty(); }

  std::shared_ptr<KLNineKeyWord> word_;
  std::optional<std::string> fullPathPinyin_;
  std::optional<std::string> remainNumberString_;
  std::optional<std::vector<Ptr>> childNodes_;  // absent until the first child
  std::weak_ptr<KLNineKeyPinyinTreeNode> parentNode_;
  std::weak_ptr<KLNineKeyPinyinTreeNode> rootNode_;
  std::optional<std::vector<std::string>> pathContents_;
  std::uint64_t cachedDepth_ = 0;
  bool built_ = false;
};

}  // namespace pavona
