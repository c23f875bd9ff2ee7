/*
 * Table-driven checks of how the keyboard classifies the device and sizes its keys, candidate bar
 * and margins. KLDeviceUtil::deviceTypeFor turns a model string and screen size into an integer
 * kind, and that kind is kept until resetForTesting clears it. The fixture's use() therefore
 * resets the kind, applies a DeviceProfile and orientation to the Environment, and installs an
 * app-on-tablet flag through KLSizeUtil::setHostState. Its destructor undoes all three so this
 * process-wide state does not reach later tests.
 */
#include <string>

#include <gtest/gtest.h>

#include "keyboard/ui/KLConfig.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLNotificationNames.h"
#include "keyboard/ui/KLSizeUtil.h"
#include "platform/Screen.h"

namespace pavona {
namespace {

using platform::DeviceProfile;
using platform::Environment;
using platform::Orientation;

TEST(KLDeviceUtilTest, ModelStringsAndSimulatorScreens) {
  struct Case {
    const char* model;
    platform::Size screen;
    int kind;
  };
  // The same 375x667 screen gives 3 under x86_64 but 2 under arm64 and iPhone8,1, so the screen
  // alone never decides the kind; the x86_64 and i386 rows differ only by screen.
  for (const Case& c : {Case{"iPhone3,1", {320, 480}, 1}, Case{"iPod4,1", {320, 480}, 1},
                        Case{"iPhone5,2", {320, 568}, 2}, Case{"iPod5,1", {320, 568}, 2},
                        Case{"iPhone6,2", {320, 568}, 3}, Case{"iPhone7,1", {414, 736}, 4},
                        Case{"iPad4,1", {768, 1024}, 101}, Case{"iPad4,4", {768, 1024}, 102},
                        Case{"iPad2,5", {768, 1024}, 102}, Case{"iPad6,7", {1024, 1366}, 101},
                        Case{"iPhone8,1", {375, 667}, 2}, Case{"iPod7,1", {320, 568}, 2},
                        Case{"x86_64", {375, 667}, 3}, Case{"x86_64", {414, 736}, 4},
                        Case{"i386", {768, 1024}, 101}, Case{"i386", {320, 480}, 1},
                        Case{"x86_64", {320, 568}, 2}, Case{"arm64", {375, 667}, 2}}) {
    // Model and width together label a case, since x86_64 and i386 each appear with several
    // screens.
    SCOPED_TRACE(std::string(c.model) + " " + std::to_string(int(c.screen.width)));
    EXPECT_EQ(KLDeviceUtil::deviceTypeFor(c.model, c.screen), c.kind);
  }
}

TEST(KLDeviceUtilTest, KindIsKeptForTheProcessAndLandscapeFollowsTheScreen) {
  KLDeviceUtil::resetForTesting();
  Environment::apply(DeviceProfile::iPadMini());
  EXPECT_TRUE(KLDeviceUtil::isiPadMini());
  Environment::apply(DeviceProfile::iPhone6());
  EXPECT_TRUE(KLDeviceUtil::isiPadMini());  // computed once
  // Orientation is not cached with the kind: the landscape answer changes as soon as the
  // Environment's orientation does.
  EXPECT_FALSE(KLDeviceUtil::isLandScape());
  Environment::setOrientation(Orientation::LandscapeLeft);
  EXPECT_TRUE(KLDeviceUtil::isLandScape());
  KLDeviceUtil::resetForTesting();
  // After the reset the kind is worked out afresh from the iPhone6 profile applied above, not from
  // the tablet profile cached earlier.
  EXPECT_TRUE(KLDeviceUtil::isiPhone6Plus());  // "iPhone7,2" is in the row of kind 4
  Environment::reset();
  KLDeviceUtil::resetForTesting();
}

// One device and host state for the size rules.
struct HostSetup {
  const char* name;
  DeviceProfile device;
  bool landscape;
  bool appOnIpad;
};

class KLSizeUtilTest : public ::testing::Test {
 protected:
  void use(const HostSetup& s) {
    // The kind is cached for the process, so without this reset every case after the first would
    // keep the first case's kind.
    KLDeviceUtil::resetForTesting();
    Environment::apply(s.device);
    if (s.landscape) Environment::setOrientation(Orientation::LandscapeLeft);
    // Copying the flag lets the lambda capture a plain bool by value, so it stays valid after the
    // HostSetup it came from.
    bool app = s.appOnIpad;
    KLSizeUtil::setHostState({nullptr, [app] { return app; }});
  }
  ~KLSizeUtilTest() override {
    KLSizeUtil::setHostState({});
    Environment::reset();
    KLDeviceUtil::resetForTesting();
  }
};

const HostSetup kPhone4{"320x480", DeviceProfile::iPhone4s(), false, false};
const HostSetup kPhone4Land{"320x480 landscape", DeviceProfile::iPhone4s(), true, false};
const HostSetup kPhone6{"375x667", DeviceProfile::iPhone6(), false, false};
const HostSetup kPhone6Land{"375x667 landscape", DeviceProfile::iPhone6(), true, false};
const HostSetup kPlus{"414x736", DeviceProfile::iPhone6Plus(), false, false};
const HostSetup kPlusLand{"414x736 landscape", DeviceProfile::iPhone6Plus(), true, false};
const HostSetup kPad{"iPad", DeviceProfile::iPad(), false, false};
const HostSetup kMini{"iPad mini", DeviceProfile::iPadMini(), false, false};
// A phone application on a tablet whose model string reads as a phone.
const HostSetup kApp{"app on tablet", DeviceProfile::simulator(DeviceProfile::iPhoneAppOnIpad()),
                     false, true};
const HostSetup kAppLand{"app on tablet, landscape",
                         DeviceProfile::simulator(DeviceProfile::iPhoneAppOnIpad()), true, true};

// Portrait 320-wide screens give the reference values, such as nineKey 66, and other layouts scale
// by width/320: landscape 480 gives 480*66/320 = 99, and the app on a tablet in landscape scales
// as 568 wide, 568*66/320 = 117.15. The mini rows are the 320 values times 1.125. The portrait 375
// and 414 phones use fixed values instead. candidateExpandWidth is a quarter of the width each row
// works from, e.g. 375/4 = 93.75.
TEST_F(KLSizeUtilTest, WidthsScaleFromTheReferenceWidthExceptOnPortraitBigPhones) {
  struct Case {
    HostSetup setup;
    double nineKey, small, option, leftMargin, firstCandidate, vertical, expand;
  };
  for (const Case& c : {
           Case{kPhone4, 66, 30, 54, 48, 116, 39, 80},
           Case{kPhone4Land, 480 * 66 / 320.0, 45, 81, 72, 174, 58.5, 120},
           Case{kPhone6, 79, 37.5, 61, 62, 141, 55, 375 / 4.0},
           Case{kPhone6Land, 667 * 66 / 320.0, 667 * 30 / 320.0, 667 * 54 / 320.0, 667 * 48 / 320.0,
                667 * 116 / 320.0, 667 * 39 / 320.0, 667 / 4.0},
           Case{kPlus, 87, 41, 70, 67, 154, 59.3, 414 / 4.0},
           Case{kPlusLand, 736 * 66 / 320.0, 736 * 30 / 320.0, 736 * 54 / 320.0, 736 * 48 / 320.0,
                736 * 116 / 320.0, 736 * 39 / 320.0, 184},
           Case{kPad, 66, 30, 54, 48, 116, 39, 80},
           Case{kMini, 74.25, 33.75, 60.75, 54, 130.5, 43.875, 90},
           Case{kApp, 66, 30, 54, 48, 116, 39, 80},
           Case{kAppLand, 117.15, 53.25, 95.85, 85.2, 205.9, 69.225, 142},
       }) {
    SCOPED_TRACE(c.setup.name);
    use(c.setup);
    EXPECT_NEAR(KLSizeUtil::nineKeyWidth(), c.nineKey, 1e-9);
    EXPECT_NEAR(KLSizeUtil::ninekeyWidthSmall(), c.small, 1e-9);
    EXPECT_NEAR(KLSizeUtil::nineKeyOptionWidth(), c.option, 1e-9);
    EXPECT_NEAR(KLSizeUtil::nineKeyLeftMargin(), c.leftMargin, 1e-9);
    EXPECT_NEAR(KLSizeUtil::firstCandidateWidth(), c.firstCandidate, 1e-9);
    EXPECT_NEAR(KLSizeUtil::verticalCandidateWidth(), c.vertical, 1e-9);
    EXPECT_NEAR(KLSizeUtil::candidateExpandWidth(), c.expand, 1e-9);
  }
}

// The boolean argument changes only some results. In the landscape phone rows and the
// app-on-tablet row, firstCandidateHeight is 80 for true and 95 for false, and nineKeyHeight is 36
// against 51. keyboardNormalHeight splits 201/253 in every row except the portrait 375 and 414
// phones.
TEST_F(KLSizeUtilTest, HeightsAndMarginsByScreenOrientationAndHost) {
  struct Case {
    HostSetup setup;
    double widthMargin, topMargin, candidate;
    double firstYes, firstNo, normalYes, normalNo, nineYes, nineNo;
  };
  for (const Case& c : {
           Case{kPhone4, 6, 44, 40, 95, 95, 201, 253, 51, 51},
           Case{kPhone4Land, 6, 44, 40, 80, 95, 201, 253, 36, 51},
           Case{kPhone6, 4, 49, 45, 106, 106, 280, 280, 57, 57},
           Case{kPhone6Land, 6, 44, 40, 80, 95, 201, 253, 36, 51},  // bounds are 375 high then
           Case{kPlus, 4, 51, 47, 109, 109, 288, 288, 58, 58},
           Case{kPad, 6, 54, 40, 105, 105, 201, 253, 51, 51},
           Case{kMini, 6, 54, 40, 114, 114, 201, 253, 51, 51},
           Case{kApp, 6, 44, 40, 80, 95, 201, 253, 36, 51},
       }) {
    SCOPED_TRACE(c.setup.name);
    use(c.setup);
    EXPECT_EQ(KLSizeUtil::nineKeyWidthMargin(), c.widthMargin);
    // These two are the same in every row: the height margin is 4 and the OK button width is 0,
    // whatever the device.
    EXPECT_EQ(KLSizeUtil::nineKeyHeightMargin(), 4);
    EXPECT_EQ(KLSizeUtil::nineKeyTopMargin(), c.topMargin);
    EXPECT_EQ(KLSizeUtil::candidateHeight(), c.candidate);
    EXPECT_EQ(KLSizeUtil::firstCandidateHeight(true), c.firstYes);
    EXPECT_EQ(KLSizeUtil::firstCandidateHeight(false), c.firstNo);
    EXPECT_EQ(KLSizeUtil::keyboardNormalHeight(true), c.normalYes);
    EXPECT_EQ(KLSizeUtil::keyboardNormalHeight(false), c.normalNo);
    EXPECT_EQ(KLSizeUtil::nineKeyHeight(true), c.nineYes);
    EXPECT_EQ(KLSizeUtil::nineKeyHeight(false), c.nineNo);
    EXPECT_EQ(KLSizeUtil::ninekeyOKButtonWidth(), 0);
  }
}

// KLConfig is a single process-wide object, so the title set through one reference is read through
// a fresh sharedInstans call, and it is set back at the end for the tests that follow.
TEST(KLConfigTest, OneInstanceWhoseSendKeyTitleReadsSendUntilSet) {
  KLConfig& a = KLConfig::sharedInstans();
  EXPECT_EQ(&a, &KLConfig::sharedInstans());
  EXPECT_EQ(a.okButtonTitle(), "发送");
  a.setOkButtonTitle("搜索");
  EXPECT_EQ(KLConfig::sharedInstans().okButtonTitle(), "搜索");
  a.setOkButtonTitle("发送");
}

// Only bool and integer payloads are read, and a nonzero int or long counts as landscape; a
// numeric string and an empty std::any give nullopt.
TEST(KLNotificationNamesTest, OrientationObjectReadsBoolsAndNumbersOnly) {
  EXPECT_EQ(landscapeFromNotificationObject(std::any(true)), true);
  EXPECT_EQ(landscapeFromNotificationObject(std::any(false)), false);
  EXPECT_EQ(landscapeFromNotificationObject(std::any(1)), true);
  EXPECT_EQ(landscapeFromNotificationObject(std::any(0L)), false);
  EXPECT_EQ(landscapeFromNotificationObject(std::any(std::string("1"))), std::nullopt);
  EXPECT_EQ(landscapeFromNotificationObject(std::any()), std::nullopt);
}

}  // namespace
}  // namespace pavona
