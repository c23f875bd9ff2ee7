/*
 * Tests the long-press pop-up over a QWERTY key: the card's size on each device profile, which way
 * it opens from the key, the order of its upper- and lower-case labels, the two-point clamp inside
 * the screen, and picking a label by finger position. Each case uses open() to build a 216-high
 * panel whose key sits in a container 40 points down. It then lays the pop-up over the panel's
 * whole bounds and gives it the key, and the checks read the card frame, its label subviews and
 * selectedWord.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "keyboard/host/KLLongPressViewForQWERT.h"
#include "tests/keyboard/host/HostFixture.h"

namespace pavona {
namespace {

using platform::DeviceProfile;
using platform::Rect;

class KLLongPressViewTest : public HostFixture {
 protected:
  // A panel whose keys sit in a container 40 points down, as the 26-key panel's do, and a
  // pop-up opened on a key at `keyRect` (container coordinates).
  std::shared_ptr<KLLongPressViewForQWERT> open(const std::string& title, Rect keyRect) {
    const double width = platform::Screen::main().bounds().width();
    panel_ = std::make_shared<platform::View>(Rect{0, 0, width, 216});
    auto container = std::make_shared<platform::View>(Rect{0, 40, width, 176});
    panel_->addSubview(container);
    key_ = platform::Button::create(platform::ButtonType::Custom, keyRect);
    key_->setTitle(title);
    container->addSubview(key_);
    // The pop-up spans the panel's bounds, so its card frame is in panel coordinates and includes
    // the container's 40-point offset on top of the key's y.
    auto popUp = std::make_shared<KLLongPressViewForQWERT>(panel_->bounds());
    panel_->addSubview(popUp);
    popUp->setOwnerButton(key_);
    return popUp;
  }
  // Assumes the card's first subviews are its labels in display order; the cast is unchecked.
  std::string labelText(KLLongPressView& p, int i) {
    return static_cast<platform::Label&>(*p.popView().subviews()[i]).text();
  }

  std::shared_ptr<platform::View> panel_;
  std::shared_ptr<platform::Button> key_;
};

TEST_F(KLLongPressViewTest, SizesByScreenClass) {
  struct Case {
    DeviceProfile profile;
    double w, h;
  };
  // The same key on each profile; the iPhone app running on an iPad gets the same card as the
  // iPhone 5.
  for (const Case& c :
       {Case{DeviceProfile::iPhone5(), 58, 41}, Case{DeviceProfile::iPhone6(), 66.45, 46.525},
        Case{DeviceProfile::iPhone6Plus(), 69.375, 48.4375},
        Case{DeviceProfile::iPhoneAppOnIpad(), 58, 41}}) {
    SCOPED_TRACE(c.profile.name);
    useDevice(c.profile);
    auto popUp = open("W", {40, 10, 28, 38});
    EXPECT_NEAR(popUp->popView().frame().width(), c.w, 1e-9);
    EXPECT_NEAR(popUp->popView().frame().height(), c.h, 1e-9);
  }
}

TEST_F(KLLongPressViewTest, LeftHandKeyOpensRightwardsWithUpperCaseSelected) {
  useDevice(DeviceProfile::iPhone5());
  auto popUp = open("Q", {3, 10, 26, 38});
  // Traced: y = container 40 + key y 10 - 9 - card height 41 = 0, and x stays at the key's left
  // edge, 3.
  EXPECT_EQ(popUp->popView().frame(), (Rect{3, 40 + 10 - 9 - 41, 58, 41}));
  EXPECT_EQ(labelText(*popUp, 0), "Q");
  EXPECT_EQ(labelText(*popUp, 1), "q");
  EXPECT_EQ(popUp->selectedWord(), "Q");
  EXPECT_EQ(popUp->popView().image()->name(), "nine_letter_background");
}

TEST_F(KLLongPressViewTest, RightHandKeyOpensLeftwardsWithTheCasesSwapped) {
  useDevice(DeviceProfile::iPhone5());
  auto popUp = open("P", {291, 10, 26, 38});
  // Right edge on the key's right edge: 291 - (58 - 26).
  EXPECT_DOUBLE_EQ(popUp->popView().frame().x(), 259);
  EXPECT_EQ(labelText(*popUp, 0), "p");
  EXPECT_EQ(labelText(*popUp, 1), "P");
  EXPECT_EQ(popUp->selectedWord(), "P");
}

TEST_F(KLLongPressViewTest, CardStaysTwoPointsInsideTheScreen) {
  useDevice(DeviceProfile::iPhone5());
  EXPECT_DOUBLE_EQ(open("Q", {0, 10, 26, 38})->popView().frame().x(), 2);
  // A key at x 290 with a 58-wide card ends up with its right edge 2 points inside the 320-point
  // screen: 320 - 58 - 2 = 260.
  EXPECT_DOUBLE_EQ(open("@", {290, 10, 26, 38})->popView().frame().x(), 320 - 58 - 2);
  EXPECT_EQ(open("@", {290, 10, 26, 38})->selectedWord(), "@");
}

TEST_F(KLLongPressViewTest, FingerSelectsWithTwelvePointsOfSlackAtTheEnds) {
  useDevice(DeviceProfile::iPhone5());
  auto popUp = open("Q", {100, 10, 26, 38});  // card at x 100: labels at 103 and 129
  const double y = 20;
  struct Case {
    double x;
    const char* word;
  };
  // The left label starts at 103, so 92 lies within the 12 points of slack and selects "Q", while
  // 90 lies past it and selects nothing.
  for (const Case& c : {Case{110, "Q"}, Case{140, "q"}, Case{92, "Q"}, Case{90, ""},
                        Case{129 + 100, ""}, Case{103 + 26, ""}, Case{166, "q"}, Case{167.5, ""}}) {
    SCOPED_TRACE(c.x);
    popUp->setGesturePoint({c.x, y});
    EXPECT_EQ(popUp->selectedWord(), c.word);
  }
  // A cancelled press goes away with nothing to commit.
  popUp->setGesturePoint({110, y});
  // Dismissing removes the pop-up from the panel and clears the "Q" that the point at x 110 had
  // selected.
  popUp->dismiss();
  EXPECT_EQ(popUp->superview(), nullptr);
  EXPECT_EQ(popUp->selectedWord(), "");
}

}  // namespace
}  // namespace pavona
