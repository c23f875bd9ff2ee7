/*
 * Checks the Separator helpers, which treat a string as pinyin syllables split by apostrophes.
 * They count and split segments, strip the separators, take leading or trailing segments and count
 * matches. Each test pairs an input with its expected output, in a table or a list of
 * expectations.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard/data/Separator.h"

namespace pavona {
namespace {

// Splitting keeps empty segments: a separator at either end, or two in a row, each adds one. In
// every case here the count is the number of apostrophes plus one, and an empty string is one
// empty segment.
TEST(SeparatorTest, SegmentsAndCounts) {
  struct Case {
    std::string text;
    std::size_t count;
    std::vector<std::string> segments;
  };
  const Case cases[] = {
      {"ni'hao", 2, {"ni", "hao"}}, {"ni", 1, {"ni"}},      {"", 1, {""}},
      {"ni'", 2, {"ni", ""}},       {"'ni", 2, {"", "ni"}}, {"a''b", 3, {"a", "", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Separator::segmentCount(c.text), c.count);
    EXPECT_EQ(Separator::segments(c.text), c.segments);
  }
  // An absent string has no segments, unlike an empty string, which counts as one.
  EXPECT_EQ(Separator::segmentCount(std::optional<std::string>()), 0u);
  EXPECT_EQ(Separator::segmentCount(std::optional<std::string>("ni'hao")), 2u);
}

TEST(SeparatorTest, TrimLengthAndDigits) {
  EXPECT_EQ(Separator::trimmedCommaString("xi'an"), "xian");
  EXPECT_EQ(Separator::lengthWithOutComma("xi'an"), 4u);
  EXPECT_EQ(Separator::numberString("xi'an"), "9426");
  // Lengths are counted in UTF-16 units, so each Chinese character counts one and the emoji, a
  // surrogate pair, counts two.
  EXPECT_EQ(Separator::lengthWithOutComma("你'好"), 2u);
  EXPECT_EQ(Separator::lengthWithOutComma("😀"), 2u);  // UTF-16 units
  EXPECT_EQ(Separator::numberString("Ni'hao"), "4426");
}

TEST(SeparatorTest, FirstAndLastParts) {
  struct Case {
    std::string text;
    long n;
    std::optional<std::string> last;
    std::optional<std::string> first;
  };
  // For n segments of ni'hao'ma, lastStringFrom gives what follows the first n and firstString
  // gives the first n joined by apostrophes. An n past the count gives no value for either, while
  // a negative n gives no tail but an empty head.
  const Case cases[] = {
      {"ni'hao'ma", 0, "ni'hao'ma", ""},   {"ni'hao'ma", 1, "hao'ma", "ni"},
      {"ni'hao'ma", 3, "", "ni'hao'ma"},   {"ni'hao'ma", 4, std::nullopt, std::nullopt},
      {"ni'hao'ma", -1, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " " + std::to_string(c.n));
    EXPECT_EQ(Separator::lastStringFrom(c.text, c.n), c.last);
    EXPECT_EQ(Separator::firstString(c.text, c.n), c.first);
  }
  // As the first expectation shows, a trailing apostrophe is dropped along with the segment before
  // it, while lastCommaComponent of "ni'" is the empty segment.
  EXPECT_EQ(Separator::removeLastCommaComponent("ni'hao'"), "ni");
  EXPECT_EQ(Separator::removeLastCommaComponent("ni'hao'ma"), "ni'hao");
  EXPECT_EQ(Separator::removeLastCommaComponent("ni"), "");
  EXPECT_EQ(Separator::lastCommaComponent("ni'hao"), "hao");
  EXPECT_EQ(Separator::lastCommaComponent("ni'"), "");
}

// Here two segments or four give no value, and the two-segment forms join their parts without the
// apostrophe.
TEST(SeparatorTest, ThreeSegmentParts) {
  EXPECT_EQ(Separator::firstOnePsbString("zhong'guo'ren"), "zhong");
  EXPECT_EQ(Separator::lastOnePsbString("zhong'guo'ren"), "ren");
  EXPECT_EQ(Separator::firstTwoPsbString("zhong'guo'ren"), "zhongguo");
  EXPECT_EQ(Separator::lastTwoPsbString("zhong'guo'ren"), "guoren");
  EXPECT_EQ(Separator::firstOnePsbString("ni'hao"), std::nullopt);
  EXPECT_EQ(Separator::lastTwoPsbString("a'b'c'd"), std::nullopt);
}

TEST(SeparatorTest, OccurrencesAreCaseInsensitiveAndSafe) {
  // Matching ignores case, and a pattern that does not compile counts zero matches instead of
  // failing.
  EXPECT_EQ(Separator::occuranceOfString("Ni'hao'NI", "ni"), 2u);
  EXPECT_EQ(Separator::occuranceOfString("ni'hao", "'"), 1u);
  EXPECT_EQ(Separator::occuranceOfString("ni'hao", "("), 0u);  // bad pattern
}

}  // namespace
}  // namespace pavona
