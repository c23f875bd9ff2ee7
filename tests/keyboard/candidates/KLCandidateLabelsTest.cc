/*
 * Checks the two candidate label classes. setfixedHanzi and setfixedPinyinString build attributed
 * strings whose first run is the bold fixed part, sized by KLFirstCandidateState.
 * KLLabel::headLayout places the contact head image beside or behind the text. Cases cover missing
 * or uncontained fixed and full texts, the narrowing of long contact texts, and a rendered check
 * that shifted contact text stays inside the label.
 */
#include <gtest/gtest.h>

#include "keyboard/candidates/KLLabel.h"
#include "keyboard/candidates/KLPinyinLabel.h"
#include "platform/Renderer.h"
#include "platform/TextMeasurer.h"
#include "tests/keyboard/candidates/CandidateFixture.h"

namespace pavona {
namespace {

using namespace pavona::testing;
using platform::AttributedString;
using platform::Color;
using platform::Font;
using platform::TextRun;

using KLCandidateLabelsTest = CandidateFixture;

TEST_F(KLCandidateLabelsTest, BoldSizesByShowingState) {
  struct Case {
    KLFirstCandidateState state;
    double pinyin, hanzi;
  };
  using enum KLFirstCandidateState;
  // Values no owner sets fall back to the plain sizes.
  const auto unknown = static_cast<KLFirstCandidateState>(7);
  // Casting 7 and -1 gives states outside the named values; both must fall back to the plain sizes
  // of 13 and 30.
  const auto negative = static_cast<KLFirstCandidateState>(-1);
  KLLabel hanzi;
  KLPinyinLabel pinyin;
  for (const Case& c : {Case{kNineKeyCollapsed, 15, 30}, Case{kNineKeyExpanded, 20, 30},
                        Case{kTabletExpanded, 25, 30}, Case{kTabletCollapsed, 25, 60},
                        Case{unknown, 13, 30}, Case{negative, 13, 30}}) {
    SCOPED_TRACE(static_cast<int>(c.state));
    auto p = pinyin.setfixedPinyinString("ni", "ni'hao", c.state);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->runs().front(),
              (TextRun{"ni", Font::boldSystemFont(c.pinyin), Color::black(), false}));
    auto h = hanzi.setfixedHanzi("你", "你好", c.state);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->runs().front(),
              (TextRun{"你", Font::boldSystemFont(c.hanzi), std::nullopt, false}));
  }
}

TEST_F(KLCandidateLabelsTest, FixedAndFullTextsCombine) {
  struct Case {
    const char* what;
    std::optional<std::string> fixed, full;
    std::optional<std::vector<std::string>> runs;  // texts of the runs; the first is bold
  };
  const Case cases[] = {
      {"fixed at the start", "你", "你好", std::vector<std::string>{"你", "好"}},
      {"fixed not contained is put in front", "ni", "hao", std::vector<std::string>{"ni", "hao"}},
      {"contained elsewhere: bold still from 0", "好", "你好",
       std::vector<std::string>{"你", "好"}},
      {"nil fixed: the full text plain", std::nullopt, "你好", std::nullopt},
      {"nil full counts as empty", "你", std::nullopt, std::vector<std::string>{"你"}},
      {"a fixed part as long as the text", "你好", "你好", std::vector<std::string>{"你好"}},
      {"bold counts UTF-16 units", "😀", "😀好", std::vector<std::string>{"😀", "好"}},
  };
  KLLabel label;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto text = label.setfixedHanzi(c.fixed, c.full, KLFirstCandidateState::kNineKeyCollapsed);
    ASSERT_TRUE(text);
    if (!c.runs) {
      EXPECT_EQ(*text, AttributedString(*c.full));
      continue;
    }
    ASSERT_EQ(text->runs().size(), c.runs->size());
    for (size_t i = 0; i < c.runs->size(); ++i) {
      EXPECT_EQ(text->runs()[i].text, (*c.runs)[i]);
      // Only the first, bold run has a font set; the rest inherit the label's font.
      EXPECT_EQ(text->runs()[i].font.has_value(), i == 0);
    }
  }
  // With both texts missing, each setter returns nothing rather than an empty string.
  EXPECT_FALSE(
      label.setfixedHanzi(std::nullopt, std::nullopt, KLFirstCandidateState::kNineKeyCollapsed));
  EXPECT_FALSE(KLPinyinLabel().setfixedPinyinString(std::nullopt, std::nullopt,
                                                    KLFirstCandidateState::kNineKeyExpanded));
}

TEST_F(KLCandidateLabelsTest, ContactHeadSitsBehindTheText) {
  // Labels 100 wide, 45 high; a Chinese character measures 20 points at 20.
  KLLabel label({0, 0, 100, 45});
  label.setFont(Font::systemFont(20));
  label.setText("张三");
  EXPECT_FALSE(label.headLayout(label.bounds()));  // not shown
  label.setIsHeadShow(true);
  auto centred = label.headLayout(label.bounds());
  ASSERT_TRUE(centred);
  EXPECT_EQ(centred->textRect, label.bounds());
  // "张三" measures 40, so the head centres on the text: (40 + 100) / 2 - 2 = 68, and it sits 10
  // from the top.
  EXPECT_DOUBLE_EQ(centred->imageOrigin.x, (40 + 100) / 2.0 - 2);
  EXPECT_DOUBLE_EQ(centred->imageOrigin.y, 10);

  label.setText("张三李四王五");  // 120 + 12 > 100: narrower text, head 12 from the edge
  auto full = label.headLayout(label.bounds());
  ASSERT_TRUE(full);
  // The text is 120 + 12 = 132 wide, more than 100. It is narrowed to 88 and starts at -4, and the
  // head sits at 88, 12 from the right edge.
  EXPECT_EQ(full->textRect, (platform::Rect{-4, 0, 88, 45}));
  EXPECT_DOUBLE_EQ(full->imageOrigin.x, 88);

  label.setText("李四:138");  // a name with a number in a strip: 15 from the edge
  label.setDatatype(KLWordDataType::kContactPhone);
  label.setCandidateType(KLCandidateLayoutType::kStrip);
  auto phone = label.headLayout(label.bounds());
  ASSERT_TRUE(phone);
  // A phone contact in a strip gets a 92-wide text from -3, with the head at 85, 15 from the edge.
  EXPECT_EQ(phone->textRect, (platform::Rect{-3, 0, 92, 45}));
  EXPECT_DOUBLE_EQ(phone->imageOrigin.x, 85);
  label.setCandidateType(KLCandidateLayoutType::kGrid);  // in the grid the width rules apply
  const double tw = platform::TextMeasurer::shared()->measure("李四:138", label.font()).width;
  EXPECT_DOUBLE_EQ(label.headLayout(label.bounds())->imageOrigin.x, (tw + 100) / 2.0 - 2);

  label.setText("");
  // Empty text gives no layout, but the default head image is still set.
  EXPECT_FALSE(label.headLayout(label.bounds()));
  EXPECT_EQ(label.adressHeadImage()->name(), "adress_head");
}

// The head layouts start the text a few points left of the label; what is drawn stays inside
// the label, so the first character is never cut by the cell's edge.
TEST_F(KLCandidateLabelsTest, ContactTextIsDrawnInsideTheLabel) {
  for (KLWordDataType datatype : {KLWordDataType::kContactName, KLWordDataType::kContactPhone}) {
    SCOPED_TRACE(storedDataType(datatype));
    auto root = std::make_shared<platform::View>(platform::Rect{0, 0, 300, 45});
    root->setBackgroundColor(Color::whiteColor());
    auto label = std::make_shared<KLLabel>(platform::Rect{50, 0, 130, 45});
    label->setFont(Font::named("HelveticaNeue-Light", 20));
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setText("李四:13800138000");
    label->setIsHeadShow(true);
    label->setDatatype(datatype);
    label->setCandidateType(KLCandidateLayoutType::kStrip);
    label->setAdressHeadImage(nullptr);  // only the text
    root->addSubview(label);
    // Rendering at scale 2 maps the label's x range of 50 to 180 onto pixels 100 to 360.
    const platform::Bitmap b = platform::Renderer::render(*root, 2);
    int outside = 0, inside = 0;
    for (int y = 0; y < b.height; ++y) {
      for (int x = 0; x < b.width; ++x) {
        // Any pixel that is not opaque white counts as ink; the head image is removed so only text
        // can produce it.
        const bool ink = b.pixel(x, y) != 0xffffffffu;
        (x >= 100 && x < 360 ? inside : outside) += ink ? 1 : 0;
      }
    }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
  }
}

}  // namespace
}  // namespace pavona
