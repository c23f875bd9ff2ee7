/*
 * Checks the promotion card's top spacings for each device profile and orientation flag, and what
 * taps on its label and back control do. Each spacing case applies a device profile before
 * building the card from its factory, then compares the three constraint constants and the
 * laid-out word frame. The tap test sets a RecordingPanel as delegate, so every inserted string
 * can be read back. It then drives real taps through TouchDriver on a root view that has already
 * been laid out.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard/expressions/KLPromotionView.h"
#include "platform/TouchDriver.h"
#include "tests/keyboard/expressions/ExpressionTestSupport.h"

namespace pavona {
namespace {

using namespace pavona::platform;
using testing::RecordingPanel;

class KLPromotionViewTest : public UiFixture {};

TEST_F(KLPromotionViewTest, SpacingsByScreenAndOrientation) {
  struct Case {
    DeviceProfile profile;
    std::optional<bool> landscape;  // none: the key panel never tells it (portrait)
    // Expected constants of wordImageTop, imageViewTop and labelTop, in that order.
    double word, image, label;
  };
  for (const Case& c : {Case{DeviceProfile::iPhone4s(), std::nullopt, 40, 35, 40},
                        Case{DeviceProfile::iPhone6(), std::nullopt, 40, 35, 40},
                        Case{DeviceProfile::iPhone6Plus(), std::nullopt, 40, 35, 40},
                        Case{DeviceProfile::iPhone5(), true, 10, 5, 10},
                        Case{DeviceProfile::iPhone6(), true, 10, 5, 10},
                        Case{DeviceProfile::iPhone6Plus(), false, 40, 35, 40}}) {
    SCOPED_TRACE(c.profile.name);
    Environment::apply(c.profile);
    auto card = KLPromotionView::instancePromotionView();
    // Only cases with a value call the setter: iPhone5 or iPhone6 with true expects 10/5/10 where
    // portrait gives 40/35/40, while iPhone6Plus with false keeps 40/35/40.
    if (c.landscape) card->setIsIphoneLandScape(*c.landscape);
    EXPECT_EQ(card->wordImageTop().constant(), c.word);
    EXPECT_EQ(card->imageViewTop().constant(), c.image);
    EXPECT_EQ(card->labelTop().constant(), c.label);
    // The getter is expected to report false in every case, including those where true was just
    // set.
    EXPECT_FALSE(card->isIphoneLandScape());
    // After layout at 375x258 the word's y equals the wordImageTop constant, e.g. 40 in portrait,
    // so that constraint places it from the card's top.
    card->setFrame({0, 0, 375, 258});
    card->layoutIfNeeded();
    EXPECT_EQ(card->promotionWord().frame().y(), c.word);
  }
}

TEST_F(KLPromotionViewTest, EveryTapInsertsTheGreetingUntilTheBackControl) {
  Environment::apply(DeviceProfile::iPhone6());
  auto root = std::make_shared<View>(Rect{0, 0, 375, 258});
  auto panel = std::make_shared<RecordingPanel>();
  auto card = KLPromotionView::instancePromotionView();
  card->setDelegate(panel);
  root->addSubview(card);
  card->setFrame({0, 0, 375, 258});
  root->layoutIfNeeded();
  TouchDriver driver(root);

  driver.tap(card->promotionLabel());
  // The half-second wait keeps the taps apart; each of the two must insert the same greeting.
  driver.wait(0.5);
  driver.tap(card->promotionLabel());
  ASSERT_EQ(panel->inserted.size(), 2u);
  const std::string& greeting = panel->inserted[0];
  EXPECT_EQ(panel->inserted[1], greeting);
  EXPECT_EQ(std::count(greeting.begin(), greeting.end(), '\n'), 8);  // nine lines
  EXPECT_NE(greeting.find("青岚输入法"), std::string::npos);
  // Inserting leaves the card attached; only the back control below removes it.
  EXPECT_EQ(card->superview(), root.get());

  driver.tap(card->backButton());
  EXPECT_EQ(card->superview(), nullptr);

  // Without a delegate a tap inserts nothing and nothing breaks.
  auto lone = KLPromotionView::instancePromotionView();
  // Calling the action directly on a card with no delegate leaves the panel's count at 2.
  lone->promotionGestureAction();
  EXPECT_EQ(panel->inserted.size(), 2u);
}

}  // namespace
}  // namespace pavona
