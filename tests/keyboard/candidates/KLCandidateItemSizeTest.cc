/*
 * Pins down KLCandidateCollectionView::itemSize for each layout type, list type and device, using
 * a shared text measurer whose widths are exact. WidthMeasurer is installed in the fixture's
 * constructor and removed in its destructor, so later tests measure with the default again. Each
 * case builds a fresh view through sizeOf. sizeOf sets the list type and tablet flag before the
 * candidates, and puts a placeholder in front when the view skips its first candidate. That way
 * itemSize(0) always measures the element under test.
 */
#include <gtest/gtest.h>

#include "keyboard/candidates/KLCandidateCollectionView.h"
#include "platform/TextMeasurer.h"
#include "platform/Utf.h"
#include "tests/keyboard/candidates/CandidateFixture.h"

namespace pavona {
namespace {

using namespace pavona::testing;
using enum KLCandidateLayoutType;

// Texts "w=N" measure N points wide, so that boundaries can be hit exactly; other texts get
// half the point size per character below U+1100 (Latin, digits) and the full size above
// (Chinese): 20 and 10 points at 20.
class WidthMeasurer : public platform::TextMeasurer {
 public:
  using TextMeasurer::measure;
  platform::Size measure(std::string_view text, const platform::Font& font) const override {
    // The number after "w=" is parsed with stod, so "w=159.9" measures exactly 159.9 points, with
    // the font's point size as its height.
    if (text.starts_with("w=")) return {std::stod(std::string(text.substr(2))), font.pointSize};
    double width = 0;
    for (char16_t c : platform::Utf::toUtf16(text)) {
      // Low surrogates are skipped, so an emoji counts once. Its high surrogate is above 0x1100,
      // so it gets the full point size; "一二三😀" at 20 measures 80.
      if (c >= 0xDC00 && c <= 0xDFFF) continue;  // the second half of a pair
      width += c < 0x1100 ? font.pointSize / 2 : font.pointSize;
    }
    return {width, font.pointSize};
  }
};

struct SizeCase {
  const char* what;
  KLCandidateLayoutType type;
  double viewWidth;
  KLCandidateItem element;
  double width;
  // The defaults cover most cases: word mode, and tablet function buttons left shown.
  KLCandidateListType mode = KLCandidateListType::kWords;
  bool tablet = false;  // iPadHideFunctionButton
};

class KLCandidateItemSizeTest : public CandidateFixture {
 protected:
  KLCandidateItemSizeTest() {
    platform::TextMeasurer::setShared(std::make_shared<WidthMeasurer>());
  }
  ~KLCandidateItemSizeTest() override { platform::TextMeasurer::setShared(nullptr); }

  static platform::Size sizeOf(const SizeCase& c) {
    auto view = KLCandidateCollectionView::create({0, 0, c.viewWidth, 200}, c.type);
    // The width is re-applied after create, which may fit a strip's height to the device.
    view->setFrame({0, 0, c.viewWidth, view->frame().height()});
    view->setListType(c.mode);
    view->setIPadHideFunctionButton(c.tablet);
    // A one-row strip leaves its first candidate out: put one in front where it does.
    view->setCandidates(list({c.element}));
    // The placeholder shifts the element to index 1, which itemSize(0) reads when the first
    // candidate is skipped.
    if (view->ignoreFirstCandidate()) view->setCandidates(list({std::string("首"), c.element}));
    return view->itemSize(0);
  }
};

TEST_F(KLCandidateItemSizeTest, EveryRuleOnA375PointPhone) {
  // c is a quarter of the view width, the grid's column unit.
  const double c = 375.0 / 4;  // 93.75
  // At a 20-point font, strip widths are the measured width plus 20, raised to the 45-point row
  // height and capped at the view width. For example, "你好" is 40 + 20 = 60, and one character is
  // 20 + 20 = 40, raised to 45. Times, contact names and typed dictionaries add 25 instead, as in
  // "12:30" at 50 + 25 = 75. A mail domain is 12 per character plus 12: 7 × 12 + 12 = 96. In the
  // grid, up to 4 units take c, 5 to 8 take 2c, 9 to 12 take 3c, and 13 take the whole width.
  const SizeCase cases[] = {
      // The strip (type 1) on a 667-point screen: H = 45.
      {"two Chinese characters", kStrip, 375, std::string("你好"), 60},
      {"seven characters", kStrip, 375, std::string("一二三四五六七"), 160},
      {"one character is raised to a square", kStrip, 375, std::string("你"), 45},
      {"an empty string is 20, raised", kStrip, 375, std::string(""), 45},
      {"an English word: 12.5 per letter and one more", kStrip, 375, word("hello", 3, true), 75},
      {"a contact with a number is 130 whatever its text", kStrip, 375, word("w=500", 2), 130},
      {"a time: measured plus 25", kStrip, 375, word("12:30", 4), 75},
      {"a short date: raised to a square", kStrip, 375, word("1", 5), 45},
      {"a contact name: measured plus 25", kStrip, 375, word("张三", 1), 65},
      {"a dictionary with a data type", kStrip, 375,
       KLCandidateDict{"w=30", 0, KLWordDataType::kContactName}, 55},
      {"a long word is capped at the view's width", kStrip, 375,
       std::string("一二三四五六七八九十一二三四五六七八九十"), 375},
      {"a measured word is bounded by the screen", kStrip, 375, word("w=900", 1), 375},
      // Modes.
      {"the number row: ten keys across", kStrip, 375, std::string("1"), 37.5,
       KLCandidateListType::kNumbers},
      {"a mail domain: 12 per unit and 12", kStrip, 375, std::string("@qq.com"), 96,
       KLCandidateListType::kMailDomains},
      {"a column is as wide as the view", kColumn, 55, std::string("，"), 55},
      {"the expanded strip is square", kExpandedStrip, 375, std::string("你好"), 45},
      // The grid: quarter columns by length for typed words.
      {"grid, 2 units", kGrid, 375, std::string("你好"), c},
      {"grid, 4 units", kGrid, 375, std::string("一二三四"), c},
      {"grid, 5 units", kGrid, 375, std::string("一二三四五"), 2 * c},
      {"grid, 6 units", kGrid, 375, std::string("一二三四五六"), 187.5},
      {"grid, 8 units", kGrid, 375, std::string("一二三四五六七八"), 2 * c},
      {"grid, 9 units", kGrid, 375, std::string("一二三四五六七八九"), 3 * c},
      {"grid, 12 units", kGrid, 375, std::string("一二三四五六七八九十一二"), 3 * c},
      {"grid, 13 units", kGrid, 375, std::string("一二三四五六七八九十一二三"), 375},
      {"grid, a surrogate pair counts two", kGrid, 375, std::string("一二三😀"), 2 * c},
  };
  for (const SizeCase& sc : cases) {
    SCOPED_TRACE(sc.what);
    platform::Size size = sizeOf(sc);
    EXPECT_DOUBLE_EQ(size.width, sc.width);
    // The column is 200 high: six rows of a little less than 35.
    EXPECT_DOUBLE_EQ(size.height, sc.type == kColumn ? 200.0 / 6 : 45);
  }
}

// The column's rows fill its height with whole rows of about 35 points, so that the last one
// shown is never cut.
TEST_F(KLCandidateItemSizeTest, ColumnRowsFillTheColumn) {
  const struct {
    double height;
    double row;
  } cases[] = {{170, 34}, {207, 207.0 / 6}, {35, 35}, {20, 35}, {0, 35}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    for (auto type : {kColumn, KLCandidateLayoutType::kTabletColumn}) {
      auto view = KLCandidateCollectionView::create({0, 0, 55, c.height}, type);
      view->setFrame({0, 0, 55, c.height});
      view->setCandidates(list({std::string("ni"), std::string("mi")}));
      EXPECT_DOUBLE_EQ(view->itemSize(0).height, c.row);
    }
  }
}

// A contact takes one column more than the number it reaches, so exactly c gives 2c and exactly 2c
// gives 3c. For emoticons, the ceiling of the width plus 20 may equal 2c and still fit: 140 + 20 =
// 160 gives 160, while 140.2 rounds up to 141 and gives 240. On the tablet, 632 wide gives
// 79-point columns and 631 gives 75.
TEST_F(KLCandidateItemSizeTest, StrictAndInclusiveBoundariesOfMeasuredTexts) {
  // 320 wide: columns of 80.
  const SizeCase cases[] = {
      {"contact just under 2c", kGrid, 320, word("w=159.9", 1), 160},
      {"contact of exactly 2c takes three columns", kGrid, 320, word("w=160", 1), 240},
      {"contact of exactly c takes two", kGrid, 320, word("w=80", 1), 160},
      {"contact of 3c and more: the whole width", kGrid, 320, word("w=240", 1), 320},
      {"emoticon whose ceiling plus 20 is exactly 2c", kGrid, 320, std::string("w=140"), 160,
       KLCandidateListType::kEmoticons},
      {"emoticon just over", kGrid, 320, std::string("w=140.2"), 240,
       KLCandidateListType::kEmoticons},
      {"emoticon of exactly c", kStrip, 320, std::string("w=60"), 80,
       KLCandidateListType::kEmoticons},
      {"emoticon past 3c", kStrip, 320, std::string("w=300"), 320, KLCandidateListType::kEmoticons},
      {"emoticons of 1 to 3 units take one column whatever their width", kGrid, 320,
       std::string("w=9"), 80, KLCandidateListType::kEmoticons},
      {"tablet strip of 632: 79-point columns", kGrid, 632, std::string("w=9"), 79,
       KLCandidateListType::kEmoticons, true},
      {"tablet strip of 631: 75-point columns", kGrid, 631, std::string("w=9"), 75,
       KLCandidateListType::kEmoticons, true},
      {"tablet grid word", kGrid, 631, std::string("你好"), 75, KLCandidateListType::kWords, true},
  };
  for (const SizeCase& sc : cases) {
    SCOPED_TRACE(sc.what);
    EXPECT_DOUBLE_EQ(sizeOf(sc).width, sc.width);
  }
}

TEST_F(KLCandidateItemSizeTest, TheFirstCandidateOffsetAppliesToStripSizes) {
  auto view = KLCandidateCollectionView::create({0, 0, 375, 45}, kStrip);
  view->setCandidates(list({word("你"), word("你好啊"), word("一二三四五")}));
  ASSERT_TRUE(view->ignoreFirstCandidate());
  // itemSize(i) reads candidate i + 1 because the first is skipped. "你好啊" is 60 + 20 = 80.
  EXPECT_DOUBLE_EQ(view->itemSize(0).width, 80);   // 你好啊
  EXPECT_DOUBLE_EQ(view->itemSize(1).width, 120);  // the last candidate
  // An index past the end measures as an empty word, 20 raised to 45, rather than failing.
  EXPECT_DOUBLE_EQ(view->itemSize(2).width, 45);   // past the end: an empty word
}

TEST_F(KLCandidateItemSizeTest, RowHeightFollowsTheDevice) {
  struct Case {
    platform::DeviceProfile device;
    double height;
  };
  for (const Case& c :
       {Case{platform::DeviceProfile::iPhone4s(), 40}, Case{platform::DeviceProfile::iPhone5(), 40},
        Case{platform::DeviceProfile::iPhone6(), 45},
        Case{platform::DeviceProfile::iPhone6Plus(), 47}, Case{platform::DeviceProfile::iPad(), 50},
        Case{platform::DeviceProfile::iPhoneAppOnIpad(), 40}}) {
    SCOPED_TRACE(c.device.name);
    use(c.device);
    auto view = KLCandidateCollectionView::create({0, 0, 320, 100}, kStrip);
    // Creation fits the frame height to the device's row height, and item heights follow the same
    // value.
    EXPECT_DOUBLE_EQ(view->frame().height(), c.height);
    view->setCandidates(strings({"1"}));
    EXPECT_DOUBLE_EQ(view->itemSize(0).height, c.height);
  }
}

}  // namespace
}  // namespace pavona
