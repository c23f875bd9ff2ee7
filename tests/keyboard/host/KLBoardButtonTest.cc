/*
 * Tests the nine-key key factory. Each case selects a device profile through the fixture, builds a
 * key of a numbered kind with buttunWithCharacter or buttunWithImageNamed, and checks its frame,
 * font, colours, insets and background images. Orientation reaches keys only as a notification on
 * the default center, so tests drive it by posting. Keys work out their size and look again when
 * setOriginX is called or when the posted orientation differs from the one they hold.
 */
#include <string>

#include <gtest/gtest.h>

#include "keyboard/host/KLBoardButton.h"
#include "platform/NotificationCenter.h"
#include "tests/keyboard/host/HostFixture.h"

namespace pavona {
namespace {

using platform::DeviceProfile;
using platform::Orientation;

class KLBoardButtonTest : public HostFixture {
 protected:
  // The landscape flag travels as the notification's payload, and every live key that listens
  // receives it at once.
  static void postOrientation(bool landscape) {
    platform::NotificationCenter::defaultCenter().post(kKLNotificationOrientationChanged,
                                                       landscape);
  }
};

// Sizes of every nine-key kind on every profile, portrait and with the key told landscape.
TEST_F(KLBoardButtonTest, SizeTableOverDevicesAndOrientation) {
  // Each row names one device, orientation flag and kind, with the exact width and height the key
  // must take.
  struct Case {
    const char* device;
    DeviceProfile profile;
    bool landscape;
    int kind;
    double width, height;
  };
  const Case cases[] = {
      // 320 x 480: proportional widths, height by the key's flag.
      {"4s", DeviceProfile::iPhone4s(), false, 7, 66, 51},
      {"4s", DeviceProfile::iPhone4s(), true, 7, 66, 36},
      {"4s", DeviceProfile::iPhone4s(), false, 6, 66, 41},
      {"4s", DeviceProfile::iPhone4s(), true, 6, 66, 34},
      {"4s", DeviceProfile::iPhone4s(), false, 9, 54, 51},
      {"4s", DeviceProfile::iPhone4s(), false, 10, 30, 41},
      {"5", DeviceProfile::iPhone5(), true, 11, 54, 34},
      // 667 and 736: fixed heights whatever the flag.
      {"6", DeviceProfile::iPhone6(), false, 7, 79, 57},
      {"6", DeviceProfile::iPhone6(), true, 7, 79, 57},
      {"6", DeviceProfile::iPhone6(), false, 6, 77.34375, 45},
      {"6", DeviceProfile::iPhone6(), false, 9, 61, 57},
      {"6", DeviceProfile::iPhone6(), false, 10, 37.5, 45},
      {"6+", DeviceProfile::iPhone6Plus(), false, 7, 87, 58},
      {"6+", DeviceProfile::iPhone6Plus(), true, 8, 87, 47},
      {"6+", DeviceProfile::iPhone6Plus(), false, 11, 70, 47},
      // Tablets: the mini has its own heights; the full-size one keeps the portrait heights.
      {"mini", DeviceProfile::iPadMini(), true, 7, 74.25, 60},
      {"mini", DeviceProfile::iPadMini(), false, 6, 74.25, 47},
      {"ipad", DeviceProfile::iPad(), true, 7, 66, 51},
      {"ipad", DeviceProfile::iPad(), true, 10, 30, 41},
      // A phone application on a tablet: 568 screen, heights by the flag, phone idiom.
      {"app", DeviceProfile::iPhoneAppOnIpad(), false, 7, 66, 51},
      {"app", DeviceProfile::iPhoneAppOnIpad(), true, 7, 66, 36},
  };
  for (const Case& c : cases) {
    // The rows run in one loop, so the trace labels a failure with its device, kind and
    // orientation.
    SCOPED_TRACE(std::string(c.device) + " kind " + std::to_string(c.kind) +
                 (c.landscape ? " landscape" : " portrait"));
    useDevice(c.profile);
    auto key = KLBoardButton::buttunWithCharacter("a", c.kind);
    // The flag is set before setOriginX so that the size worked out next uses it.
    key->setLandscape(c.landscape);
    // setOriginX places the key at 10,20 and also sizes it, which is why width and height are
    // checked right after it.
    key->setOriginX(10, 20);
    EXPECT_DOUBLE_EQ(key->frame().x(), 10);
    EXPECT_DOUBLE_EQ(key->frame().y(), 20);
    EXPECT_DOUBLE_EQ(key->frame().width(), c.width);
    EXPECT_DOUBLE_EQ(key->frame().height(), c.height);
  }
}

// Kinds 1 and 4 get fixed frames. Kinds 0 and 12 lie outside the factory's range and end up with
// an empty frame, no background and the default dark grey title.
TEST_F(KLBoardButtonTest, FixedKindsAndKindsOutOfRange) {
  useDevice(DeviceProfile::iPhone6());
  auto k1 = KLBoardButton::buttunWithCharacter("x", 1);
  EXPECT_EQ(k1->frame(), (platform::Rect{3, 5, 112, 85}));
  EXPECT_DOUBLE_EQ(k1->layer().cornerRadius, 4);
  EXPECT_EQ(KLBoardButton::buttunWithCharacter("x", 4)->frame(), (platform::Rect{0, 0, 32, 44}));
  for (int kind : {0, 12}) {
    auto key = KLBoardButton::buttunWithCharacter("x", kind);
    EXPECT_EQ(key->frame(), platform::Rect{}) << kind;
    EXPECT_EQ(key->backgroundImage(), nullptr);
    EXPECT_EQ(key->titleColor(), platform::Color::rgb255(51, 51, 51));
  }
}

// The key starts in portrait at 51 high and drops to 36 once landscape is posted, as in the 4s
// rows of the table.
TEST_F(KLBoardButtonTest, OrientationNotificationReappliesOnlyOnAChange) {
  useDevice(DeviceProfile::iPhone5());
  auto key = KLBoardButton::buttunWithCharacter("a", 7);
  EXPECT_DOUBLE_EQ(key->frame().height(), 51);
  postOrientation(true);
  EXPECT_TRUE(key->isLandscape());
  EXPECT_DOUBLE_EQ(key->frame().height(), 36);
  // The same orientation again must not re-apply: a size set meanwhile stays.
  key->setFrame({0, 0, 10, 10});
  postOrientation(true);
  EXPECT_DOUBLE_EQ(key->frame().height(), 10);
  // A real change back to portrait applies the size again, replacing the 10 by 10 frame with the
  // portrait height.
  postOrientation(false);
  EXPECT_DOUBLE_EQ(key->frame().height(), 51);
  // A key that has gone stops listening.
  key.reset();
  // The key has been destroyed, so this post must not reach it; the test passes only if nothing
  // touches the freed key.
  postOrientation(true);
}

TEST_F(KLBoardButtonTest, LooksPerKind) {
  // On the 6 Plus profile, each kind is checked for its font size, title colours per control
  // state, title insets and corner radius.
  useDevice(DeviceProfile::iPhone6Plus());
  auto letter = KLBoardButton::buttunWithCharacter("a", 7);
  EXPECT_EQ(letter->titleLabel().font().pointSize, 21);
  EXPECT_EQ(letter->backgroundImage()->name(), "nine_letter_background");
  EXPECT_EQ(letter->backgroundImage(platform::ControlStateSelected)->name(),
            "nine_option_background");

  auto send = KLBoardButton::buttunWithCharacter("发送", 11);
  EXPECT_EQ(send->titleColor(), platform::Color::whiteColor());
  EXPECT_EQ(send->titleColor(platform::ControlStateHighlighted), platform::Color::black());
  EXPECT_EQ(send->titleLabel().font().pointSize, 19);
  EXPECT_EQ(send->titleEdgeInsets(), (platform::EdgeInsets{2, 0, 0, 0}));
  EXPECT_DOUBLE_EQ(send->layer().cornerRadius, 4);

  auto option = KLBoardButton::buttunWithCharacter("123", 9);
  EXPECT_EQ(option->titleColor(platform::ControlStateSelected),
            platform::Color::rgb255(182, 83, 76));
  EXPECT_EQ(option->titleEdgeInsets(), (platform::EdgeInsets{0, 2, 0, 0}));

  // The symbol key's font reads the title, which the factory sets after the kind: it
  // applies from the second application on; the untitled globe key never changes font.
  auto symbol = KLBoardButton::buttunWithCharacter("符", 10);
  EXPECT_EQ(symbol->titleLabel().font().pointSize, 17);  // the big key font
  EXPECT_EQ(symbol->titleLabel().font().name, "HelveticaNeue-Light");
  // Here the title is already set, so this second application switches the symbol key to its
  // 19-point font.
  symbol->setOriginX(0, 0);
  EXPECT_EQ(symbol->titleLabel().font().pointSize, 19);
  auto globe = KLBoardButton::buttunWithImageNamed("earth_swicth", std::nullopt, 10, nullptr, {});
  globe->setOriginX(0, 0);
  // The globe key has no title, so even a second application leaves the 17-point font unchanged.
  EXPECT_EQ(globe->titleLabel().font().pointSize, 17);
}

TEST_F(KLBoardButtonTest, BackgroundsStretchByTheNormalImagesMiddle) {
  useDevice(DeviceProfile::iPhone6());
  auto key = KLBoardButton::buttunWithCharacter("a", 7);
  auto normal = key->backgroundImage();
  ASSERT_NE(normal, nullptr);
  const platform::Size s = normal->size();
  // Example: a 10 by 20 image gets insets of 9 top and bottom and 4 left and right, which leaves a
  // 2 by 2 middle to stretch.
  const platform::EdgeInsets expected{s.height / 2 - 1, s.width / 2 - 1, s.height / 2 - 1,
                                      s.width / 2 - 1};
  EXPECT_EQ(normal->capInsets(), expected);
  // The highlighted background must be cut with the normal image's insets.
  EXPECT_EQ(key->backgroundImage(platform::ControlStateHighlighted)->capInsets(), expected);
}

}  // namespace
}  // namespace pavona
