/*
 * Checks how a nine-key tree node turns a digit string into syllable children and how its paths
 * read back as apostrophe-joined pinyin. The built() helper sets the remaining digits on a fresh
 * root and then builds the children; that order matters, because building reads the digits. The
 * fixture's syllable table supplies the spellings. The tests cover which syllables become
 * children, how letters stand in where no syllable fits, the cut-off of sibling branches in deep
 * trees, ranged readings and the static helpers. The last test swaps in an empty bundle and
 * resource manager to show letters still work without a table, and it restores both afterwards.
 */
#include <gtest/gtest.h>

#include "keyboard/data/KLNineKeyPinyinTreeNode.h"
#include "keyboard/data/KLNineKeyWord.h"
#include "tests/keyboard/data/NineKeyFixtures.h"

namespace pavona {
namespace {

using Strings = std::vector<std::string>;

// The fixture's syllable table is held for each test's whole lifetime, so every build in the test
// sees it.
class KLNineKeyPinyinTreeNodeTest : public ::testing::Test {
 protected:
  // Digits must be set before buildChildNode, which splits them.
  static KLNineKeyPinyinTreeNode::Ptr built(const std::string& digits) {
    auto root = KLNineKeyPinyinTreeNode::create();
    root->setRemainNumberString(digits);
    root->buildChildNode();
    return root;
  }
  // Lists only the direct children; "?" marks a child whose word has no pinyin, so the mismatch
  // shows in the comparison.
  static Strings childSyllables(const KLNineKeyPinyinTreeNode& node) {
    Strings syllables;
    for (const auto& child : node.childNodes())
      syllables.push_back(child->word()->pinyin().value_or("?"));
    return syllables;
  }

  test::SyllableTableFixture tables_;
};

// A single digit has no syllable, so the root's children are its letters, each leaf a one-level
// path back to the root.
TEST_F(KLNineKeyPinyinTreeNodeTest, RootOverOneDigitHasItsLetters) {
  auto root = built("9");
  EXPECT_EQ(childSyllables(*root), (Strings{"w", "x", "y", "z"}));
  EXPECT_EQ(root->allChildTreePathContents(), (Strings{"w", "x", "y", "z"}));
  EXPECT_EQ(root->depth(), 1u);
  EXPECT_EQ(root->minDepth(), 1u);
  const auto& leaf = root->childNodes().front();
  EXPECT_EQ(leaf->word()->numberChar(), "9");
  // A letter leaf that uses the last digit has no remaining string at all, unlike a syllable
  // child, which keeps an empty one.
  EXPECT_FALSE(leaf->remainNumberString().has_value());
  EXPECT_EQ(leaf->parentNode(), root);
  EXPECT_EQ(leaf->rootNode(), root);
}

TEST_F(KLNineKeyPinyinTreeNodeTest, OnlyTheLongestSyllablesBecomeChildren) {
  // xi, yi, zi (two keys) and xia (three) also spell a prefix, and xi'an is a
  // reading, but only the four-key syllables are followed, in table order.
  auto root = built("9426");
  EXPECT_EQ(childSyllables(*root), (Strings{"xian", "zhan"}));
  EXPECT_EQ(root->allChildTreePathContents(), (Strings{"xian", "zhan"}));
  // The syllable child used all four digits and keeps an empty remaining string rather than none.
  EXPECT_EQ(root->childNodes().front()->remainNumberString(), "");

  // After xian or zhan, the leftover 4 is read as the letters g, h and i, giving 2 × 3 = 6 paths.
  auto longer = built("94264");
  EXPECT_EQ(longer->allChildTreePathContents(),
            (Strings{"xian'g", "xian'h", "xian'i", "zhan'g", "zhan'h", "zhan'i"}));
  // fullPathPinyin joins the syllables from the root down to this node.
  EXPECT_EQ(longer->childNodes().front()->fullPathPinyin(), "xian");
  EXPECT_EQ(longer->childNodes().front()->childNodes().front()->fullPathPinyin(), "xian'g");
  EXPECT_EQ(longer->depth(), 2u);
  EXPECT_EQ(longer->minDepth(), 2u);
  // The potential list gives the children's syllables first, then the letters of the first digit,
  // 9.
  EXPECT_EQ(longer->currentNodePotentialPinyin(), (Strings{"xian", "zhan", "w", "x", "y", "z"}));
}

TEST_F(KLNineKeyPinyinTreeNodeTest, SingleLetterFollowsOnlyItsFirstReading) {
  // Key 8 starts no syllable of 864: the root reads it as a letter, and under a
  // letter only mi is built although ni spells 64 as well.
  auto root = built("864");
  // The three letters of 8 become children, and each is followed by mi alone.
  EXPECT_EQ(childSyllables(*root), (Strings{"t", "u", "v"}));
  EXPECT_EQ(childSyllables(*root->childNodes().front()), (Strings{"mi"}));
  EXPECT_EQ(root->allChildTreePathContents(), (Strings{"t'mi", "u'mi", "v'mi"}));
}

TEST_F(KLNineKeyPinyinTreeNodeTest, SiblingsAreDroppedOnceFiveSyllablesHigh) {
  auto four = built("94949494");
  EXPECT_EQ(four->allChildTreePathContents().size(), 81u);  // 3^4: every branch kept
  EXPECT_EQ(four->depth(), 4u);

  // Ten digits make five syllable levels; from there only the first branch survives, leaving one
  // path and one root child.
  auto five = built("9494949494");
  EXPECT_EQ(five->allChildTreePathContents(), (Strings{"xi'xi'xi'xi'xi"}));
  EXPECT_EQ(five->depth(), 5u);
  EXPECT_EQ(childSyllables(*five), (Strings{"xi"}));
}

// No path reaches the end of 8888, so minDepth is 0 and fastMatchPinyin falls back to one letter
// per digit.
TEST_F(KLNineKeyPinyinTreeNodeTest, DeadEndHasNoCompleteSegmentation) {
  auto root = built("8888");
  EXPECT_TRUE(root->allChildTreePathContents().empty());
  EXPECT_EQ(root->minDepth(), 0u);
  EXPECT_EQ(root->fastMatchPinyin(), "t't't't");
}

TEST_F(KLNineKeyPinyinTreeNodeTest, SubReadingsInRange) {
  // No buildChildNode here: the first ranged call builds the tree itself.
  auto root = KLNineKeyPinyinTreeNode::create();
  root->setRemainNumberString("94264");
  // Builds the tree itself when asked first.
  EXPECT_EQ(root->allChildTreePathContentsInRange(1, 1), (Strings{"g", "h", "i"}));
  EXPECT_EQ(root->allChildTreePathContentsInRange(0, 1), (Strings{"xian", "zhan"}));
  EXPECT_EQ(root->allChildTreePathContentsInRange(0, 2), root->allChildTreePathContents());
  // A range reaching past the tree's depth of 2 returns the same full paths as (0, 2).
  EXPECT_EQ(root->allChildTreePathContentsInRange(1, 5), root->allChildTreePathContents());
}

TEST_F(KLNineKeyPinyinTreeNodeTest, ClassOperations) {
  auto root = KLNineKeyPinyinTreeNode::create();
  root->setRemainNumberString("2345");
  // fastMatchPinyin takes the first letter of each digit: 2→a, 3→d, 4→g, 5→j.
  EXPECT_EQ(root->fastMatchPinyin(), "a'd'g'j");
  root->setRemainNumberString("");
  EXPECT_EQ(root->fastMatchPinyin(), "");

  // Key 7 carries four initials, while key 1 carries none.
  EXPECT_EQ(KLNineKeyPinyinTreeNode::possibleInitialsForNumber(7), (Strings{"p", "q", "r", "s"}));
  EXPECT_TRUE(KLNineKeyPinyinTreeNode::possibleInitialsForNumber(1).empty());

  struct Case {
    const char* reading;
    bool full;
  };
  // Only the segment after the last apostrophe is judged, so ni'h fails on "h", and an empty
  // reading or one ending in an apostrophe is never full.
  for (const Case& c : {Case{"ni'hao", true}, Case{"ni'h", false}, Case{"hao", true},
                        Case{"", false}, Case{"ni'", false}, Case{"xi'an", true}}) {
    SCOPED_TRACE(c.reading);
    EXPECT_EQ(KLNineKeyPinyinTreeNode::isLastFullPinyin(c.reading), c.full);
  }
  // isAPinyin takes a single syllable; a reading with an apostrophe is not one.
  EXPECT_TRUE(KLNineKeyPinyinTreeNode::isAPinyin("xian"));
  EXPECT_FALSE(KLNineKeyPinyinTreeNode::isAPinyin("xi'an"));
}

// An empty temporary bundle and a fresh resource manager leave no syllable table, yet the digits
// are still read as letters, with 4 taking only its first letter g after a letter.
TEST(KLNineKeyPinyinTreeNodeNoTableTest, MissingSyllableTableStillReadsLetters) {
  platform::TemporaryHome home;
  auto previous = platform::Bundle::setMain(std::make_shared<platform::Bundle>(home.path()));
  KLResourceManager::setSharedManager(std::make_shared<KLResourceManager>());
  auto root = KLNineKeyPinyinTreeNode::create();
  root->setRemainNumberString("94");
  root->buildChildNode();
  EXPECT_EQ(root->allChildTreePathContents(), (Strings{"w'g", "x'g", "y'g", "z'g"}));
  EXPECT_FALSE(KLNineKeyPinyinTreeNode::isAPinyin("xi"));
  // Both shared objects are put back, so later tests see the previous bundle and manager.
  KLResourceManager::setSharedManager(nullptr);
  platform::Bundle::setMain(previous);
}

}  // namespace
}  // namespace pavona
