/*
 * Builds a tree of syllable segmentations of a digit string, in which each node holds one syllable
 * and the digits still unread. Children are created depth-first as soon as a syllable matches the
 * start of those digits, and only the longest matching syllables branch. A single trailing digit
 * ends a path with one of its key's letters, and branching stops once the tree is five syllables
 * high. Leaves carry the apostrophe-joined path from the root, which the readers collect, filter
 * to paths that use every digit, and slice by syllable position. Syllables come from the resource
 * manager's table and keypad letters.
 */
#include "keyboard/data/KLNineKeyPinyinTreeNode.h"

#include <algorithm>
#include <functional>

#include "keyboard/data/KLNineKeyWord.h"
#include "keyboard/data/KLPinyin.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/data/Separator.h"

namespace pavona {
namespace {

// Once a path is this many syllables high, no node gains a second child.
constexpr std::uint64_t kBranchingHeight = 5;

// Counts letters only, ignoring the apostrophes between syllables: "ab'cd" counts 4.
std::size_t letterCount(std::string_view s) {
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return c != '\''; }));
}

// Any non-digit maps to -1, which the keypad lookups then search for like any other key.
int digitValue(char c) { return (c >= '0' && c <= '9') ? c - '0' : -1; }

}  // namespace

// Nodes are made only here, so each is owned by a shared_ptr, which the weak_from_this calls
// during child creation need.
KLNineKeyPinyinTreeNode::Ptr KLNineKeyPinyinTreeNode::create() {
  return std::make_shared<KLNineKeyPinyinTreeNode>(PrivateTag{});
}

void KLNineKeyPinyinTreeNode::setRemainNumberString(std::optional<std::string> digits) {
  remainNumberString_ = std::move(digits);
}

const std::vector<KLNineKeyPinyinTreeNode::Ptr>& KLNineKeyPinyinTreeNode::childNodes() const {
  static const std::vector<Ptr> kNone;
  // A node with no children list, such as a leaf or an unbuilt node, reports an empty list through
  // one shared static.
  return childNodes_ ? *childNodes_ : kNone;
}

// ---- syllable table and keypad letters ----

std::vector<std::string> KLNineKeyPinyinTreeNode::possibleInitialsForNumber(int digit) {
  const auto& keys = KLResourceManager::numberChars();
  const auto letters = keys.find(digit);
  // A key missing from the map gives an empty list.
  return letters == keys.end() ? std::vector<std::string>() : letters->second;
}

std::vector<KLSyllableDigits> KLNineKeyPinyinTreeNode::filterPossibleLetter(
    char firstDigit, std::string_view digits) {
  std::vector<KLSyllableDigits> entries;
  // Without a loaded table nothing is offered. Example: for three digits, entries needing four or
  // more digits are dropped; whether an entry's digits actually match the string is left to the
  // caller.
  const auto table = KLResourceManager::sharedManager()->pinyinNumbers();
  if (!table) return entries;
  for (const std::string& letter : possibleInitialsForNumber(digitValue(firstDigit))) {
    const auto syllables = table->find(letter);
    if (syllables == table->end()) continue;
    for (const auto& entry : syllables->second) {
      if (entry.digits.size() <= digits.size()) entries.push_back(entry);
    }
  }
  return entries;
}

// Unlike the resource manager's own test, this one consults the syllable table.
bool KLNineKeyPinyinTreeNode::isAPinyin(std::string_view s) {
  if (s.empty()) return false;
  const auto table = KLResourceManager::sharedManager()->pinyinNumbers();
  if (!table) return false;
  // The table is keyed by a syllable's first letter, so only that letter's entries are searched
  // for an exact match.
  const auto syllables = table->find(s.substr(0, 1));
  if (syllables == table->end()) return false;
  return std::any_of(syllables->second.begin(), syllables->second.end(),
                     [s](const KLSyllableDigits& entry) { return entry.syllable == s; });
}

bool KLNineKeyPinyinTreeNode::isLastFullPinyin(std::string_view reading) {
  // Tests the part after the last apostrophe, or the whole string when there is none: for "ab'cd"
  // only "cd" is checked.
  const std::size_t cut = reading.rfind('\'');
  return isAPinyin(cut == std::string_view::npos ? reading : reading.substr(cut + 1));
}

std::string KLNineKeyPinyinTreeNode::letterPerDigitReading(std::string_view digits) {
  std::string reading;
  // Takes the first letter each digit's key lists, joined with apostrophes; a digit with no
  // letters is skipped without leaving a separator.
  for (char digit : digits) {
    const auto letters = possibleInitialsForNumber(digitValue(digit));
    if (letters.empty()) continue;
    if (!reading.empty()) reading += '\'';
    reading += letters.front();
  }
  return reading;
}

std::string KLNineKeyPinyinTreeNode::fastMatchPinyin() const {
  return letterPerDigitReading(remainNumberString_.value_or(std::string()));
}

std::vector<std::string> KLNineKeyPinyinTreeNode::currentNodePotentialPinyin() const {
  std::vector<std::string> syllables;
  // Syllables of existing children come first, then the letters of the next digit's key that are
  // not already among them.
  for (const auto& child : childNodes()) {
    if (child->word_ && child->word_->pinyin()) syllables.push_back(*child->word_->pinyin());
  }
  if (remainNumberString_ && !remainNumberString_->empty()) {
    for (const auto& letter : possibleInitialsForNumber(digitValue(remainNumberString_->front()))) {
      if (std::find(syllables.begin(), syllables.end(), letter) == syllables.end()) {
        syllables.push_back(letter);
      }
    }
  }
  return syllables;
}

// ---- building ----

void KLNineKeyPinyinTreeNode::buildChildNode() {
  built_ = true;
  buildChildNodeWithMaxLength();
}

void KLNineKeyPinyinTreeNode::buildChildNodeWithMaxLength() {
  if (!remainNumberString_ || remainNumberString_->empty()) return;
  const std::string remain = *remainNumberString_;  // children are built while we iterate

  // A single digit makes leaf children, one per key letter, because no remainder is passed on.
  if (remain.size() == 1) {
    // A last single digit ends the path with one of its key's letters.
    for (const auto& letter : possibleInitialsForNumber(digitValue(remain[0]))) {
      createChildrenNodeWithParent(letter, remain, 0, 1, std::nullopt);
    }
  } else {
    std::vector<KLSyllableDigits> candidates;
    std::size_t longest = 0;
    for (auto& entry : filterPossibleLetter(remain[0], remain)) {
      // Only entries of two or more digits that are a prefix count, and of those only the ones
      // with the longest spelling become children. Example: if two- and four-letter syllables both
      // match, only the four-letter ones branch, so the shorter splits are not explored.
      if (entry.digits.size() >= 2 && remain.compare(0, entry.digits.size(), entry.digits) == 0) {
        longest = std::max(longest, entry.syllable.size());
        candidates.push_back(std::move(entry));
      }
    }
    for (const auto& candidate : candidates) {
      if (candidate.syllable.size() == longest) {
        createChildrenNodeWithParent(candidate.syllable, candidate.digits, 0,
                                     candidate.digits.size(), remain);
      }
    }
  }

  // A root whose first key starts no syllable still reads its first digit as a letter.
  if (!childNodes_ && parentNode_.expired() && !word_) {
    // Only the root falls back to a single letter. A deeper node with no matching syllable stays a
    // leaf with digits unread, and its path is later filtered out for having too few letters.
    for (const auto& letter : possibleInitialsForNumber(digitValue(remain[0]))) {
      createChildrenNodeWithParent(letter, remain.substr(0, 1), 0, 1, remain);
    }
  }
}

void KLNineKeyPinyinTreeNode::createChildrenNodeWithParent(
    const std::string& pinyin, const std::string& number, std::size_t location, std::size_t length,
    const std::optional<std::string>& remained) {
  // Below a single letter only the first reading is followed.
  if (word_ && word_->pinyin() && letterCount(*word_->pinyin()) == 1 && hasChildren()) return;

  // Each child records this node's root, or this node itself when it is the root. Its path extends
  // this node's path only when this node has a parent, so children of the root start with their
  // own syllable.
  auto child = create();
  child->word_ = KLNineKeyWord::wordWithPinyin(pinyin, number);
  child->parentNode_ = weak_from_this();
  const Ptr root = rootNode_.lock();
  child->rootNode_ = root ? std::weak_ptr<KLNineKeyPinyinTreeNode>(root) : weak_from_this();
  child->fullPathPinyin_ =
      (!parentNode_.expired() && fullPathPinyin_) ? *fullPathPinyin_ + "'" + pinyin : pinyin;

  if (!childNodes_) childNodes_.emplace();
  const KLNineKeyPinyinTreeNode* top = root ? root.get() : this;
  // The height is recomputed from the root on every creation, and the tree grows depth-first, so
  // it includes descendants already built. Once that height reaches five, a node that already has
  // a child takes no more.
  if (depthOfNode(top) >= kBranchingHeight && hasChildren()) return;
  childNodes_->push_back(child);

  // Callers always pass location 0. The child reads the digits after its own syllable, and an
  // absent or too short remainder leaves it a leaf.
  if (!remained || remained->size() < location + length) return;  // a leaf with no digits left
  child->remainNumberString_ = remained->substr(location + length);
  child->buildChildNodeWithMaxLength();
}

// ---- reading the tree ----

std::uint64_t KLNineKeyPinyinTreeNode::depthOfNode(const KLNineKeyPinyinTreeNode* node) {
  // Height in edges: a leaf is 0, and a node whose children are all leaves is 1.
  if (node == nullptr || !node->hasChildren()) return 0;
  std::uint64_t highest = 0;
  for (const auto& child : *node->childNodes_)
    highest = std::max(highest, depthOfNode(child.get()));
  return highest + 1;
}

std::uint64_t KLNineKeyPinyinTreeNode::depth() {
  // Cached on the first non-zero result and never reset, so a tree that grows afterwards keeps the
  // old value; a 0 is recomputed on each call.
  if (cachedDepth_ == 0) cachedDepth_ = depthOfNode(this);
  return cachedDepth_;
}

void KLNineKeyPinyinTreeNode::traversNode(const KLNineKeyPinyinTreeNode& node) {
  if (!node.hasChildren()) {
    // Leaves without a path, such as a root that never gained children, add nothing.
    if (node.fullPathPinyin_) pathContents_->push_back(*node.fullPathPinyin_);
    return;
  }
  for (const auto& child : *node.childNodes_) traversNode(*child);
}

std::vector<std::string> KLNineKeyPinyinTreeNode::allChildTreePathContents() {
  // Each call starts a fresh list and then keeps only paths whose letters equal this node's
  // remaining digits, which drops paths that stopped with digits unread. Example: over five
  // digits, a leaf path "ab'c" is dropped.
  pathContents_.emplace();
  depth();
  traversNode(*this);
  const std::size_t letters = remainNumberString_ ? remainNumberString_->size() : 0;
  std::erase_if(*pathContents_,
                [letters](const std::string& path) { return letterCount(path) != letters; });
  std::stable_sort(pathContents_->begin(), pathContents_->end(),
                   KLPinyin::pinyinStringComparator());
  return *pathContents_;
}

std::uint64_t KLNineKeyPinyinTreeNode::minDepth() {
  // Reuses the last collected paths when any exist; with no paths the result is 0.
  if (!pathContents_) allChildTreePathContents();
  std::uint64_t fewest = 0;
  for (const auto& path : *pathContents_) {
    const std::uint64_t parts = Separator::segmentCount(std::string_view(path));
    if (fewest == 0 || parts < fewest) fewest = parts;
  }
  return fewest;
}

std::vector<std::string> KLNineKeyPinyinTreeNode::allChildTreePathContentsInRange(
    std::size_t location, std::size_t length) {
  if (!built_) buildChildNode();
  std::vector<std::string> paths = allChildTreePathContents();
  // A range that reaches past the tree's height returns the full paths unsliced.
  if (location + length > depth()) return paths;
  std::vector<std::string> readings;
  // Each path gives its syllables from location up to location + length, clipped at the path's
  // end, with duplicates removed in first-seen order. Example: range (1, 2) on "a'bc'd" gives
  // "bc'd", and a path shorter than location gives an empty reading.
  for (const auto& path : paths) {
    const auto parts = Separator::segments(path);
    const std::size_t end = std::min(location + length, parts.size());
    std::string reading;
    for (std::size_t i = location; i < end; ++i) {
      if (i > location) reading += '\'';
      reading += parts[i];
    }
    if (std::find(readings.begin(), readings.end(), reading) == readings.end()) {
      readings.push_back(std::move(reading));
    }
  }
  return readings;
}

}  // namespace pavona
