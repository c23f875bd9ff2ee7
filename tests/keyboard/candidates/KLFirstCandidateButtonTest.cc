/*
 * Checks the first-candidate button: how it cuts pinyin to a letter count, and what it shows for
 * hanzi-only, empty and English content. It also checks its frames and labels in the four showing
 * states, and which background images it picks by device, state and orientation. Each test creates
 * a button, sets a state and content, then reads labels, frames and images; use() selects each
 * case's device profile.
 */
#include <gtest/gtest.h>

#include "keyboard/candidates/KLCandidateCollectionView.h"
#include "keyboard/candidates/KLFirstCandidateButton.h"
#include "platform/NotificationCenter.h"
#include "tests/keyboard/candidates/CandidateFixture.h"

namespace pavona {
namespace {

using enum KLFirstCandidateState;

using namespace pavona::testing;
using platform::ControlStateDisabled;
using platform::ControlStateHighlighted;
using platform::ControlStateNormal;

using KLFirstCandidateButtonTest = CandidateFixture;

// A missing image maps to 'none', so the table can name an empty background.
std::string imageName(const platform::ImagePtr& image) { return image ? image->name() : "none"; }

TEST_F(KLFirstCandidateButtonTest, PinyinPrefixIsTheShortestWithExactlyThatManyLetters) {
  struct Case {
    long length;
    const char* shown;
  };
  // The apostrophe is not counted, so 3 letters give ni'h and not ni'; a count past the letters,
  // or a negative one, gives the whole string, and 0 gives it empty.
  for (const Case& c : {Case{0, ""}, Case{1, "n"}, Case{2, "ni"}, Case{3, "ni'h"},
                        Case{5, "ni'hao"}, Case{9, "ni'hao"}, Case{-1, "ni'hao"}}) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(KLFirstCandidateButton::pinyinPrefix("ni'hao", c.length), c.shown);
  }
}

TEST_F(KLFirstCandidateButtonTest, ContentFromHanziAloneDerivesItsPinyin) {
  auto button = KLFirstCandidateButton::create({0, 0, 10, 10});
  // The derived pinyin is checked first, because the expectations after it depend on it.
  const std::string derived = KLResourceManager::sharedManager()->pinyinOfHanzi("你好");
  ASSERT_EQ(derived, "ni'hao");
  // With no pinyin passed, the button derives ni'hao from the hanzi and returns the prefix it
  // shows, here 3 letters.
  EXPECT_EQ(button->setFullPinyin(std::nullopt, "你好", 3, std::nullopt, std::nullopt), "ni'h");
  EXPECT_EQ(button->pinyinLabel().text(), "ni'h");
  EXPECT_EQ(button->hanziLabel().text(), "你好");
  EXPECT_TRUE(button->isEnabled());
  // A count of 0 shows no pinyin.
  EXPECT_EQ(button->setFullPinyin(std::nullopt, "你好", 0, std::nullopt, std::nullopt), "");
  // A fixed hanzi with no full hanzi shows the fixed part alone.
  button->setFullPinyin("ni", std::nullopt, 2, "ni", "你");
  EXPECT_EQ(button->hanziLabel().text(), "你");
  EXPECT_EQ(button->pinyinLabel().text(), "ni");
}

TEST_F(KLFirstCandidateButtonTest, EmptyContentShowsTheLogoAndDisables) {
  // The given frame's x is kept, but the width becomes 141 on this phone.
  auto button = KLFirstCandidateButton::create({4, 2, 10, 10});
  EXPECT_EQ(button->frame().origin.x, 4);
  EXPECT_EQ(button->frame().width(), 141);  // the 375-point phone
  EXPECT_FALSE(button->isEnabled());
  button->setState(kNineKeyCollapsed, 0);
  // All-empty content shows big_logo centred and fully opaque, hides the pinyin with alpha 0 and
  // leaves the button disabled.
  button->setFullPinyin(std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt);
  EXPECT_EQ(imageName(button->logoImageView().image()), "big_logo");
  EXPECT_EQ(button->logoImageView().center(), button->bounds().center());
  EXPECT_EQ(button->logoImageView().alpha(), 1);
  EXPECT_EQ(button->pinyinLabel().alpha(), 0);
  EXPECT_FALSE(button->isEnabled());
  EXPECT_FALSE(button->logoSeperatorLine().hidden);

  // Real content switches to the smaller Candidate_logo, set 5 points in from the right edge, and
  // brings the pinyin back.
  button->setFullPinyin("ni'hao", "你好", 5, std::nullopt, std::nullopt);
  EXPECT_EQ(imageName(button->logoImageView().image()), "Candidate_logo");
  EXPECT_EQ(button->logoImageView().frame().maxX(), button->bounds().width() - 5);
  EXPECT_EQ(button->logoSeperatorLine().frame.height(), 45);
  EXPECT_EQ(button->pinyinLabel().alpha(), 1);
}

TEST_F(KLFirstCandidateButtonTest, ShowingStates) {
  auto button = KLFirstCandidateButton::create();
  // Full pinyin ni'hao with hanzi 你好, and ni/你 as the fixed part.
  button->setFullPinyin("ni'hao", "你好", 5, "ni", "你");

  // Expanded takes the given width and one 45-tall pinyin row showing the full pinyin after two
  // spaces; hanzi and logo hide.
  button->setState(kNineKeyExpanded, 300);
  EXPECT_EQ(button->frame().width(), 300);
  EXPECT_EQ(button->pinyinLabel().frame(), (platform::Rect{0, 0, 300, 45}));
  EXPECT_EQ(button->pinyinLabel().text(), "  ni'hao");
  EXPECT_TRUE(button->hanziLabel().isHidden());
  EXPECT_FALSE(button->orangeSeparatorLine().hidden);
  EXPECT_FALSE(button->topSeparatorLine().hidden);
  EXPECT_TRUE(button->logoImageView().isHidden());
  // Setting the same state again must not add another pair of spaces.
  button->setState(kNineKeyExpanded, 300);
  EXPECT_EQ(button->pinyinLabel().text(), "  ni'hao");  // stable
  // Resizing re-lays the row: its width follows the frame while its height stays 45.
  button->setFrame({0, 0, 280, 106});
  EXPECT_EQ(button->pinyinLabel().frame(), (platform::Rect{0, 0, 280, 45}));

  // Collapsed ignores the width argument and returns to 141; labels are inset 10 on each side (141
  // - 20 = 121), and the hanzi starts where the pinyin ends, 11 + 18 = 29.
  button->setState(kNineKeyCollapsed, 0);
  EXPECT_EQ(button->frame().width(), 141);
  EXPECT_EQ(button->pinyinLabel().frame(), (platform::Rect{10, 11, 121, 18}));
  EXPECT_EQ(button->hanziLabel().frame(), (platform::Rect{10, 29, 121, 48}));
  EXPECT_FALSE(button->hanziLabel().isHidden());

  // The tablet card is enabled and uses nine_letter_background; content there hides the logo
  // separator.
  button->setState(kTabletCollapsed, 0);
  EXPECT_TRUE(button->isEnabled());
  EXPECT_EQ(imageName(button->backgroundImage(ControlStateNormal)), "nine_letter_background");
  button->setFullPinyin("ni", "你", 2, std::nullopt, std::nullopt);
  EXPECT_TRUE(button->logoSeperatorLine().hidden);

  // The tablet strip row stays disabled whatever content arrives.
  button->setState(kTabletExpanded, 0);
  EXPECT_FALSE(button->isEnabled());
  button->setFullPinyin("ni", "你", 2, std::nullopt, std::nullopt);
  EXPECT_FALSE(button->isEnabled());  // the tablet strip row stays disabled
  auto logo = button->logoImageView().image();
  button->setFullPinyin(std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt);
  EXPECT_EQ(button->logoImageView().image(), logo);  // and keeps its logo
}

TEST_F(KLFirstCandidateButtonTest, EnglishCandidateFallsIntoThePinyinRow) {
  auto button = KLFirstCandidateButton::create();
  button->setState(kNineKeyExpanded, 300);
  // Empty pinyin with all-lowercase text puts the text itself in the pinyin row, again after two
  // spaces; mixed case leaves the row empty.
  button->setFullPinyin(std::string(), "hello", 0, std::nullopt, std::nullopt);
  EXPECT_EQ(button->pinyinLabel().text(), "  hello");
  button->setFullPinyin(std::string(), "Hello", 0, std::nullopt, std::nullopt);
  EXPECT_EQ(button->pinyinLabel().text(), "");
  // Empty, all-lowercase and all-uppercase text count as pure English; mixed case and hanzi do
  // not.
  for (auto [text, english] : {std::pair{"", true}, std::pair{"abc", true}, std::pair{"ABC", true},
                               std::pair{"aBc", false}, std::pair{"你", false}}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(KLFirstCandidateButton::isPureEnglish(text), english);
  }
}

TEST_F(KLFirstCandidateButtonTest, BackgroundsByOrientationDeviceAndState) {
  struct Case {
    const char* what;
    platform::DeviceProfile device;
    KLFirstCandidateState state;
    bool landscape;
    bool iPadLogo;
    const char* normal;
    const char* highlighted;
  };
  // The three portrait phones each get their own normal image but share first_back_press; the
  // tablet strip row has no image in either state.
  const Case cases[] = {
      {"667 portrait", platform::DeviceProfile::iPhone6(), kNineKeyCollapsed, false, false,
       "first_six_back", "first_back_press"},
      {"736 portrait", platform::DeviceProfile::iPhone6Plus(), kNineKeyCollapsed, false, false,
       "first_six_plus_back", "first_back_press"},
      {"568 portrait", platform::DeviceProfile::iPhone5(), kNineKeyCollapsed, false, false,
       "first_back", "first_back_press"},
      {"landscape", platform::DeviceProfile::iPhone6(), kNineKeyCollapsed, true, false,
       "land_first_back", "first_back_press"},
      {"tablet logo", platform::DeviceProfile::iPad(), kNineKeyCollapsed, false, true,
       "first_candidate_ipad", "first_candidate_ipad_press"},
      {"tablet card", platform::DeviceProfile::iPad(), kTabletCollapsed, true, true,
       "nine_letter_background", "nine_letter_background_highlighted"},
      {"tablet strip row clears", platform::DeviceProfile::iPad(), kTabletExpanded, false, false,
       "none", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    use(c.device);
    auto button = KLFirstCandidateButton::create();
    // State, then logo flag, then orientation: the checked images must reflect all three.
    button->setState(c.state, 320);
    button->setIPadLogo(c.iPadLogo);
    // The orientation arrives as a notification carrying the landscape flag, and isLandscape must
    // follow it.
    platform::NotificationCenter::defaultCenter().post(kKLNotificationOrientationChanged,
                                                       c.landscape);
    EXPECT_EQ(button->isLandscape(), c.landscape);
    EXPECT_EQ(imageName(button->backgroundImage(ControlStateNormal)), c.normal);
    EXPECT_EQ(imageName(button->backgroundImage(ControlStateHighlighted)), c.highlighted);
  }
}

}  // namespace
}  // namespace pavona
