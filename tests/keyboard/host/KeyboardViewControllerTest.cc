// The controller's start-up, panels, heights, rotation and data install.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard/host/KLLoadingView.h"
#include "platform/Analytics.h"
#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "platform/LogCapture.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/SettingsStore.h"
#include "tests/keyboard/host/ControllerFixture.h"

namespace pavona {
namespace {

using platform::DeviceProfile;
using platform::Orientation;
using platform::SettingsStore;

class KeyboardViewControllerTest : public ControllerFixture {
 protected:
  // The panel views in the keyboard's view, by name.
  std::vector<std::string> installedPanels() {
    std::vector<std::string> out;
    for (auto& sub : host().inputView().subviews()) {
      if (nine_ && sub == nine_->view()) out.push_back("nine");
      if (qwerty_ && sub == qwerty_->view()) out.push_back("qwerty");
      if (tablet_ && sub == tablet_->view()) out.push_back("tablet");
    }
    return out;
  }
};

TEST_F(KeyboardViewControllerTest, InstallsOnePanelAndSizesTheKeyboardByDeviceAndChoice) {
  struct Case {
    const char* name;
    DeviceProfile device;
    Orientation orientation;
    std::optional<int> choice;
    KLPanelState state;
    const char* panel;
    double height;
    bool appOnTablet;
  };
  const Orientation P = Orientation::Portrait, L = Orientation::LandscapeLeft;
  constexpr auto nine = KLPanelState::kNineKey, qwerty = KLPanelState::kQwerty,
                 tablet = KLPanelState::kTablet;
  const Case cases[] = {
      {"568 nothing chosen", DeviceProfile::iPhone5(), P, std::nullopt, nine, "nine", 253, false},
      {"568 26-key pinyin", DeviceProfile::iPhone5(), P, 1, qwerty, "qwerty", 253, false},
      {"568 landscape nine-key", DeviceProfile::iPhone5(), L, 0, nine, "nine", 201, false},
      {"568 landscape 26-key", DeviceProfile::iPhone5(), L, 1, qwerty, "qwerty", 201, false},
      {"568 26-key English", DeviceProfile::iPhone5(), P, 3, qwerty, "qwerty", 253, false},
      {"480", DeviceProfile::iPhone4s(), P, 0, nine, "nine", 253, false},
      {"667 nine-key", DeviceProfile::iPhone6(), P, 0, nine, "nine", 280, false},
      {"667 26-key", DeviceProfile::iPhone6(), P, 1, qwerty, "qwerty", 280, false},
      // Turned, the screen is 375 high: the heights of the other phones.
      {"667 landscape", DeviceProfile::iPhone6(), L, 1, qwerty, "qwerty", 201, false},
      {"736 nine-key", DeviceProfile::iPhone6Plus(), P, 0, nine, "nine", 288, false},
      {"736 26-key", DeviceProfile::iPhone6Plus(), P, 1, qwerty, "qwerty", 288, false},
      {"iPad", DeviceProfile::iPad(), P, 1, tablet, "tablet", 264, false},
      {"iPad landscape", DeviceProfile::iPad(), L, 0, tablet, "tablet", 264, false},
      {"iPad mini", DeviceProfile::iPadMini(), L, 2, tablet, "tablet", 297, false},
      {"app on tablet", DeviceProfile::iPhoneAppOnIpad(), P, 0, nine, "nine", 253, true},
      {"app on tablet 26-key", DeviceProfile::iPhoneAppOnIpad(), P, 1, qwerty, "qwerty", 253, true},
      {"app on tablet turned", DeviceProfile::iPhoneAppOnIpad(), L, 1, qwerty, "qwerty", 201, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    nine_.reset();
    qwerty_.reset();
    tablet_.reset();
    setSwitch(c.choice);
    KeyboardViewController& k = start(c.device, c.orientation);
    EXPECT_EQ(k.state(), c.state);
    EXPECT_EQ(installedPanels(), std::vector<std::string>{c.panel});
    // Panels are made on first use only.
    EXPECT_EQ(static_cast<int>(nine_ != nullptr) + (qwerty_ != nullptr) + (tablet_ != nullptr), 1);
    ASSERT_TRUE(k.heightConstraint());
    EXPECT_EQ(k.heightConstraint()->constant(), c.height);
    EXPECT_EQ(k.heightConstraint()->priority(), 999);
    EXPECT_EQ(heightConstraintCount(), 1);
    EXPECT_EQ(host().inputView().frame().height(), c.height);
    EXPECT_EQ(KeyboardViewController::isIphoneAppOnIpad(), c.appOnTablet);
    EXPECT_EQ(KLSizeUtil::isIphoneAppOnIpad(), c.appOnTablet);
    EXPECT_EQ(KeyboardViewController::currentInputViewHeight(), c.height);
  }
}

TEST_F(KeyboardViewControllerTest, TheQwertyPanelTakesTheStoredLanguageAtEachLayout) {
  struct Case {
    int choice;
    const char* mode;
  };
  for (const Case& c : {Case{1, "qwerty initToChinese"}, Case{2, "qwerty initToEnglish"},
                        Case{3, "qwerty initToEnglish"}}) {
    SCOPED_TRACE(c.choice);
    log_.clear();
    setSwitch(c.choice);
    start(DeviceProfile::iPhone5());
    EXPECT_EQ(log_, (CallLog{"make qwerty", "qwerty landscape 0", c.mode}));
  }
}

TEST_F(KeyboardViewControllerTest, StartUpMarksFullAccessStartsAnalyticsAndHidesTheNextKey) {
  platform::Environment::setFullAccess(true);
  KeyboardViewController& k = start(DeviceProfile::iPhone6());
  EXPECT_TRUE(SettingsStore::appGroup()->boolForKey("shared_tag"));
  ASSERT_EQ(platform::Analytics::starts().size(), 1u);
  EXPECT_EQ(platform::Analytics::starts()[0].reportPolicy, 1);
  EXPECT_FALSE(platform::Analytics::starts()[0].appKey.empty());
  EXPECT_EQ(platform::Analytics::appVersion(), platform::Bundle::main()->shortVersionString());
  EXPECT_EQ(host().inputView().backgroundColor(), platform::Color::rgb255(227, 229, 232));
  ASSERT_NE(k.nextKeyboardButton(), nullptr);
  EXPECT_TRUE(k.nextKeyboardButton()->isHidden());
  // The button still does its one job.
  k.nextKeyboardButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
  EXPECT_EQ(host().nextKeyboardCount(), 1);
}

TEST_F(KeyboardViewControllerTest, UploadIsStartedOnlyForThePlanMembers) {
  platform::Environment::setFullAccess(false);
  for (int member : {0, 1}) {
    SCOPED_TRACE(member);
    background_ = std::make_shared<platform::DispatchQueue>("test-background", 1);
    background_->setManual(true);
    platform::DispatchQueue::setGlobal(background_);
    SettingsStore::appGroup()->setInteger(member, "user_experience");
    start(DeviceProfile::iPhone5());
    // The data install and the expression-list refresh, and for members the upload.
    EXPECT_EQ(background_->pendingCount(), member == 1 ? 3u : 2u);
    host_.reset();
  }
}

TEST_F(KeyboardViewControllerTest, AnUnchangedHeightAddsNoConstraintAndNoAnimation) {
  KeyboardViewController& k = start(DeviceProfile::iPhone6());
  auto first = k.heightConstraint();
  platform::View::clearRecordedAnimations();
  k.resetLayout();
  k.setKeyBoardViewHeight(280);
  EXPECT_EQ(k.heightConstraint(), first);
  EXPECT_TRUE(platform::View::recordedAnimations().empty());
  // The numeric panel keeps the keyboard's one height.
  k.setNumberKeyBoardHigh();
  k.setNumberKeyBoardLow();
  EXPECT_EQ(k.heightConstraint(), first);
  EXPECT_TRUE(platform::View::recordedAnimations().empty());

  k.setKeyBoardViewHeight(300);
  ASSERT_EQ(platform::View::recordedAnimations().size(), 1u);
  EXPECT_EQ(platform::View::recordedAnimations()[0].duration, 0.15);
  EXPECT_EQ(k.heightConstraint()->constant(), 300);
  EXPECT_EQ(heightConstraintCount(), 1);
  k.setNumberKeyBoardLow();
  EXPECT_EQ(k.heightConstraint()->constant(), 280);
  EXPECT_EQ(heightConstraintCount(), 1);
}

TEST_F(KeyboardViewControllerTest, AViewWithoutWidthIsNotSizedUntilTheNextLayout) {
  KeyboardViewController& k = start(DeviceProfile::iPhone5());
  auto before = k.heightConstraint();
  host().inputView().setFrame({0, 0, 0, 253});
  k.setKeyBoardViewHeight(300);
  EXPECT_EQ(k.heightConstraint(), before);
  host().inputView().setFrame({0, 0, 320, 253});
  k.setKeyBoardViewHeight(300);
  EXPECT_EQ(k.heightConstraint()->constant(), 300);
}

// A turn lays the panel out when it is reported and again once the view has its new width
// (reported first, the width is still the old one); reported twice, it changes nothing more.
TEST_F(KeyboardViewControllerTest, RotationReportedTwiceLaysOutOnce) {
  KeyboardViewController& k = start(DeviceProfile::iPhone5());
  log_.clear();
  host().rotate(Orientation::LandscapeLeft);
  EXPECT_TRUE(k.lastOrientationIsLandscape());
  EXPECT_EQ(k.heightConstraint()->constant(), 201);
  // The controller lays the panel out once, when the view has its new width; the turn's pass
  // reaches the panel's own views (a stand-in's view has nothing to do).
  const CallLog once = {"nine landscape 1"};
  EXPECT_EQ(log_, once);
  EXPECT_EQ(k.supportedInterfaceOrientations(), 30);
  k.updateViewConstraints();
  EXPECT_EQ(log_, once);
  host().rotate(Orientation::Portrait);
  EXPECT_EQ(k.heightConstraint()->constant(), 253);
}

TEST_F(KeyboardViewControllerTest, StatesSwapPanelsAndKeepTheOnesTakenOut) {
  KeyboardViewController& k = start(DeviceProfile::iPhone5());
  auto nine = nine_;
  nine->view()->addSubview(std::make_shared<platform::View>(platform::Rect{0, 0, 10, 10}));
  k.setState(KLPanelState::kQwerty);
  EXPECT_EQ(installedPanels(), std::vector<std::string>{"qwerty"});
  EXPECT_EQ(nine->view()->superview(), nullptr);
  // The panel taken out ends its composition.
  EXPECT_EQ(nine->endings, 1);
  log_.clear();
  k.setState(KLPanelState::kQwerty);
  EXPECT_TRUE(log_.empty());
  k.setState(KLPanelState::kNineKey);
  EXPECT_EQ(qwerty_->endings, 1);
  EXPECT_EQ(nine->endings, 1);
  EXPECT_EQ(installedPanels(), std::vector<std::string>{"nine"});
  EXPECT_EQ(nine_, nine);
  EXPECT_EQ(nine->view()->subviews().size(), 1u);
  // Every panel reports to the controller.
  EXPECT_EQ(nine_->delegate.get(), static_cast<KLKeyboardDelegate*>(&k));
  EXPECT_EQ(qwerty_->delegate.get(), static_cast<KLKeyboardDelegate*>(&k));
}

TEST_F(KeyboardViewControllerTest, ClassOperationsAnswerNoBeforeAnyKeyboardLoaded) {
  EXPECT_FALSE(KeyboardViewController::isIphoneAppOnIpad());
  EXPECT_EQ(KeyboardViewController::currentInputViewHeight(), 0);
  start(DeviceProfile::iPhoneAppOnIpad());
  EXPECT_TRUE(KeyboardViewController::isIphoneAppOnIpad());
  EXPECT_EQ(KeyboardViewController::currentInputViewWidth(), 768);
  host_.reset();
  EXPECT_FALSE(KeyboardViewController::isIphoneAppOnIpad());
}

// ---- Warm-up ----------------------------------------------------------------------------------

TEST_F(KeyboardViewControllerTest, TheShownPanelWarmsUpOnceItsDataAreInPlace) {
  // Data current: the panel warms as the keyboard appears.
  const auto documents = platform::FileManager::documentsDirectory();
  std::filesystem::create_directories(documents);
  for (const char* file :
       {"usr_dict.dat", "dict_pinyin.dat", "number_frequency.db", "first_letter_cache"})
    std::ofstream(documents / file) << "x";
  SettingsStore::standard()->setString(platform::Bundle::main()->shortVersionString(), "dat_vison");
  setSwitch(0);
  KeyboardViewController& k = start(DeviceProfile::iPhone6());
  ASSERT_FALSE(k.isInstalling());
  EXPECT_EQ(nine_->warmUps, 1);
  // A panel switched to warms too; the one taken out does not again.
  k.setState(KLPanelState::kQwerty);
  EXPECT_EQ(qwerty_->warmUps, 1);
  EXPECT_EQ(nine_->warmUps, 1);
}

// ---- Data install -----------------------------------------------------------------------------

class ControllerInstallTest : public KeyboardViewControllerTest {
 protected:
  ControllerInstallTest() {
    // A bundle without data files: the install fails fast, as on a full disk.
    std::filesystem::create_directories(home_.path() / "EmptyBundle");
    previous_ =
        platform::Bundle::setMain(std::make_shared<platform::Bundle>(home_.path() / "EmptyBundle"));
    platform::Environment::setFullAccess(false);
  }
  ~ControllerInstallTest() override { platform::Bundle::setMain(previous_); }

  int covers() {
    int n = 0;
    for (auto& sub : host().inputView().subviews()) {
      if (dynamic_cast<KLLoadingView*>(sub.get())) ++n;
    }
    return n;
  }
  std::shared_ptr<platform::Bundle> previous_;
};

TEST_F(ControllerInstallTest, TheCoverIsOpaqueSoNoKeyShowsThroughIt) {
  KeyboardViewController& k = start(DeviceProfile::iPhone6());
  ASSERT_NE(k.loadView(), nullptr);
  KLLoadingView& cover = *k.loadView();
  EXPECT_EQ(cover.frame(), host().inputView().bounds());
  EXPECT_EQ(cover.backgroundColor().alpha, 1);
  EXPECT_EQ(cover.alpha(), 1);
  EXPECT_EQ(cover.box().backgroundColor().alpha, 1);
  EXPECT_EQ(cover.box().alpha(), 1);
  EXPECT_EQ(host().inputView().subviews().back().get(), &cover);
}

TEST_F(ControllerInstallTest, ASecondAppearanceJoinsTheRunningInstallAndTheCoverAlwaysGoes) {
  KeyboardViewController& k = start(DeviceProfile::iPhone5());
  ASSERT_TRUE(k.isInstalling());
  EXPECT_EQ(covers(), 1);
  EXPECT_EQ(k.loadView()->label().text(), "正在系统初始化");
  EXPECT_TRUE(k.loadView()->indicator().isAnimating());
  const std::size_t first = background_->pendingCount();

  host().disappear();
  host().appear();
  EXPECT_EQ(covers(), 1);
  // Only the expression-list refresh was queued again, not a second install.
  EXPECT_EQ(background_->pendingCount(), first + 1);

  background_->runAll();
  host().settle();
  EXPECT_FALSE(k.isInstalling());
  EXPECT_EQ(covers(), 0);

  // The data are still not current: the next appearance tries again, with a new cover.
  host().appear();
  EXPECT_TRUE(k.isInstalling());
  EXPECT_EQ(covers(), 1);
}

TEST_F(ControllerInstallTest, ThePanelWarmsUpOnlyOnceTheInstallIsOver) {
  KeyboardViewController& k = start(DeviceProfile::iPhone5());
  ASSERT_TRUE(k.isInstalling());
  // While the dictionary is being unpacked, opening the decoder would only fail.
  k.setState(KLPanelState::kQwerty);
  k.setState(KLPanelState::kNineKey);
  EXPECT_EQ(nine_->warmUps, 0);
  EXPECT_EQ(qwerty_->warmUps, 0);
  background_->runAll();
  host().settle();
  ASSERT_FALSE(k.isInstalling());
  EXPECT_EQ(nine_->warmUps, 1);
  EXPECT_EQ(qwerty_->warmUps, 0);
}

// A keyboard that goes before its background work ran leaves none behind: the install, the
// expression-list refresh and the steps after them never start, and nothing reaches the home.
TEST_F(ControllerInstallTest, AKeyboardThatGoesTakesItsWorkWithIt) {
  platform::Environment::setFullAccess(true);
  start(DeviceProfile::iPhone5());
  ASSERT_TRUE(controller().isInstalling());
  ASSERT_GT(background_->pendingCount(), 0u);
  platform::LogCapture log;
  host_.reset();
  background_->runAll();
  platform::RunLoop::main()->runPending();
  // Run, the install would have said that the bundle has no data.
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
  EXPECT_FALSE(
      std::filesystem::exists(platform::FileManager::documentsDirectory() / "usr_dict.dat"));
}

}  // namespace
}  // namespace pavona
