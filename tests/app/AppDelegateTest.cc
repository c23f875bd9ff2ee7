/*
 * Tests the application delegate through a simulated Application. It covers which root page a
 * launch chooses, the services it starts, the rating and full-access alerts, the unlock request
 * that the keyboard leaves in the shared app-group store, and push and sharing URLs. Each case
 * builds a new AppDelegate and Application and launches. It then drives URLs, background and
 * foreground changes, and the manual main loop. Stored values are read back through a fresh
 * SettingsStore, to see what reached the file. TwoProcessesAppTest adds a second store on the
 * group file, as the keyboard's own process would hold.
 */
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/FirstLaunchViewController.h"
#include "app/KLGuideViewController.h"
#include "app/KLSettingTableViewController.h"
#include "platform/AlertController.h"
#include "platform/Bundle.h"
#include "platform/NotificationCenter.h"
#include "platform/ViewController.h"
#include "platform/Window.h"
#include "tests/app/AppFixture.h"

namespace pavona {
namespace {

using namespace platform;

// The rating alert names the application's own version.
std::string ratingTitle() {
  return "青岚输入法" + Bundle::main()->shortVersionString() + "如此给力，给个好评呗！";
}

class AppDelegateTest : public AppFixture {
 protected:
  // Builds a new Application around the current delegate_, so a test that replaces delegate_ calls
  // this afterwards.
  void launch(LaunchOptions options = {}) {
    app_ = std::make_unique<Application>(delegate_);
    app_->launch(options);
  }
  std::unique_ptr<Application>& app() { return app_; }
  // A fresh look at the files, as the keyboard's process would have.
  PlistValue fileValue(const std::shared_ptr<SettingsStore>& store, const char* key) {
    // A new reader loads the file rather than the store's in-memory values, so only what was
    // written out shows.
    SettingsStore reader(store->filePath());
    return reader.objectForKey(key);
  }

  std::shared_ptr<AppDelegate> delegate_ = std::make_shared<AppDelegate>();
  std::unique_ptr<Application> app_;
};

// The four cases cover both values of IsFirstLaunched and shared_tag. Each case gets its own home
// and service records, so an earlier launch leaves nothing behind.
TEST_F(AppDelegateTest, LaunchChoosesTheRootAndRegistersByTheKeyboardsValues) {
  struct Case {
    bool launchedBefore;
    bool sharedTag;
  };
  for (Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message()
                 << "launched before " << c.launchedBefore << ", shared_tag " << c.sharedTag);
    TemporaryHome home;
    resetServices();
    // The string "NO" marks an earlier launch: the root then becomes the navigation stack with the
    // settings table on top.
    if (c.launchedBefore) group()->setString("NO", "IsFirstLaunched");
    if (c.sharedTag) group()->setBool(true, "shared_tag");
    // Written to the file before the launch, so the delegate's reads see it.
    group()->synchronize();
    delegate_ = std::make_shared<AppDelegate>();
    launch();

    auto root = delegate_->window()->rootViewController();
    EXPECT_TRUE(delegate_->window()->isKeyWindow());
    if (c.launchedBefore) {
      ASSERT_NE(delegate_->nav(), nullptr);
      EXPECT_EQ(root, delegate_->nav());
      EXPECT_NE(std::dynamic_pointer_cast<KLSettingTableViewController>(
                    delegate_->nav()->topViewController()),
                nullptr);
    } else {
      EXPECT_EQ(delegate_->nav(), nullptr);
      EXPECT_NE(std::dynamic_pointer_cast<FirstLaunchViewController>(root), nullptr);
    }
    // Services start whatever the keyboard left.
    EXPECT_EQ(Analytics::starts().size(), 1u);
    EXPECT_EQ(Analytics::starts()[0].reportPolicy, 1);
    EXPECT_FALSE(Analytics::appVersion().empty());
    EXPECT_FALSE(PushService::applicationId().empty());
    EXPECT_EQ(PushService::appOpenings().size(), 1u);
    EXPECT_EQ(ShareKit::connectors().size(), 3u);
    EXPECT_FALSE(ShareKit::appKey().empty());
    // Passing true as the default makes an absent key fail this check, so the launch must have
    // written showed_state as false.
    EXPECT_FALSE(fileValue(own(), "showed_state").asBool(true));
    // Only a launch without the keyboard's tag registers, observes and records the install.
    EXPECT_EQ(app()->userNotificationRegistrations(),
              c.sharedTag ? std::vector<unsigned>{} : std::vector<unsigned>{7});
    EXPECT_EQ(app()->remoteNotificationRegistrations(), c.sharedTag ? 0 : 1);
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount("priceAlart"),
              c.sharedTag ? 0u : 1u);
    // installedTime is absent exactly when the tag was set.
    EXPECT_EQ(fileValue(own(), "installedTime").isNull(), c.sharedTag);
    app_.reset();
    delegate_.reset();
  }
}

TEST_F(AppDelegateTest, InstalledTimeIsWrittenOnce) {
  launch();
  auto first = own()->dateForKey("installedTime");
  ASSERT_TRUE(first);
  // The manual clock moves 5000 on. Had the URL's rerun launch rewritten installedTime, the date
  // would differ from first.
  clock_->advance(5000);
  app()->openURL("pavonakeyboard://home");
  EXPECT_EQ(own()->dateForKey("installedTime"), first);
}

TEST_F(AppDelegateTest, RerunningTheLaunchRebuildsTheWindowButRegistersOnce) {
  group()->setString("NO", "IsFirstLaunched");
  launch();
  auto firstWindow = delegate_->window();
  auto firstNav = delegate_->nav();
  // Three app openings are expected in all: the launch and these two URLs, with the keyboard's URL
  // second.
  app()->openURL("pavonakeyboard://home");
  app()->openURL("other://x");
  // The window and the navigation stack are rebuilt, while analytics, push registration and the
  // notification observer each stay at one.
  EXPECT_NE(delegate_->window(), firstWindow);
  EXPECT_NE(delegate_->nav(), firstNav);
  EXPECT_TRUE(delegate_->window()->isKeyWindow());
  EXPECT_EQ(Analytics::starts().size(), 1u);
  EXPECT_EQ(app()->remoteNotificationRegistrations(), 1);
  EXPECT_EQ(app()->userNotificationRegistrations().size(), 1u);
  EXPECT_EQ(NotificationCenter::defaultCenter().observerCount("priceAlart"), 1u);
  EXPECT_EQ(PushService::appOpenings().size(), 3u);
  EXPECT_EQ(PushService::appOpenings()[1].at("url").asString(), "pavonakeyboard://home");
}

// Each case launches once and opens one URL. The loop then advances 9.9 seconds and then another
// 0.2, so the alert must appear between ten and 10.1 seconds. The case of the scheme's letters
// does not matter.
TEST_F(AppDelegateTest, TheKeyboardsURLAsksForARatingTenSecondsLater) {
  struct Case {
    std::string url;
    bool sharedTag;
    int promptPrice;  // -1: absent
    bool prompts;
  };
  const std::vector<Case> cases = {
      {"pavonakeyboard://home", false, -1, true},
      {"pavonaKeyBoard://home", false, -1, true},  // what the keyboard really sends
      {"pavonakeyboard://home", false, 0, true},
      {"pavonakeyboard://home", false, 1, false},
      {"pavonakeyboard://home", true, -1, false},
      {"pavonakeyboard://other", false, -1, false},
      {"wb123://response", false, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url + (c.sharedTag ? " tagged" : "") + " price " +
                 std::to_string(c.promptPrice));
    TemporaryHome home;
    resetServices();
    // Drops the main run loop left by the previous case before this case's Application is built.
    RunLoop::setMain(nullptr);
    delegate_ = std::make_shared<AppDelegate>();
    app_ = std::make_unique<Application>(delegate_);
    if (c.sharedTag) group()->setBool(true, "shared_tag");
    // For -1, ispromptprice stays absent. A stored 0 still prompts, while 1 stops the prompt.
    if (c.promptPrice >= 0) own()->setInteger(c.promptPrice, "ispromptprice");
    app()->launch();
    app()->openURL(c.url);
    // At 9.9 seconds nothing has shown yet. The next 0.2 seconds cross the ten-second mark.
    loop().advance(9.9);
    EXPECT_TRUE(Alert::visibleAlerts().empty());
    loop().advance(0.2);
    if (c.prompts) {
      ASSERT_EQ(Alert::visibleAlerts().size(), 1u);
      auto alert = Alert::visibleAlerts()[0];
      EXPECT_EQ(alert->title(), ratingTitle());
      EXPECT_EQ(alert->buttons(), (std::vector<std::string>{"很不给力", "五星好评😊", "稍后提醒"}));
    } else {
      EXPECT_TRUE(Alert::visibleAlerts().empty());
    }
    app_.reset();
    delegate_.reset();
  }
}

// promptPraise is called directly, without a launch. The button index decides whether
// ispromptprice becomes 1 and whether one review URL is opened. Button 2 leaves the value reading
// 0.
TEST_F(AppDelegateTest, RatingAnswers) {
  struct Case {
    int button;
    bool stopsAsking;
    bool opensReview;
  };
  for (Case c : {Case{0, true, false}, Case{1, true, true}, Case{2, false, false}}) {
    SCOPED_TRACE(c.button);
    resetServices();
    // Removed and synchronized first, so each case starts from an absent value rather than from
    // the previous case's answer.
    own()->removeObjectForKey("ispromptprice");
    own()->synchronize();
    delegate_->promptPraise();
    ASSERT_EQ(Alert::visibleAlerts().size(), 1u);
    Alert::visibleAlerts()[0]->tapButton(c.button);
    EXPECT_TRUE(Alert::visibleAlerts().empty());
    // Read through a new store, so the answer must have reached the file.
    SettingsStore reader(own()->filePath());
    EXPECT_EQ(reader.integerForKey("ispromptprice"), c.stopsAsking ? 1 : 0);
    EXPECT_EQ(UrlOpener::openedURLs().size(), c.opensReview ? 1u : 0u);
    if (c.opensReview) {
      // rfind from position 0 checks that the URL starts with this scheme.
      EXPECT_EQ(UrlOpener::openedURLs()[0].rfind("itms-apps://", 0), 0u);
      EXPECT_NE(
          UrlOpener::openedURLs()[0].find("/WebObjects/MZStore.woa/wa/viewContentsUserReviews?id="),
          std::string::npos);
      EXPECT_NE(UrlOpener::openedURLs()[0].find(
                    "&onlyLatestVersion=true&pageNumber=0&sortOrdering=1&type=Purple+Software"),
                std::string::npos);
    }
  }
}

TEST_F(AppDelegateTest, ThePriceNotificationShowsTheRatingAlert) {
  launch();
  // The observer that the launch registered shows the rating alert at once: no loop time passes
  // before the check.
  NotificationCenter::defaultCenter().post("priceAlart");
  EXPECT_EQ(alertTitles(), std::vector<std::string>{ratingTitle()});
}

TEST_F(AppDelegateTest, GoingToTheBackgroundDropsThePendingUnlock) {
  struct Case {
    bool tag;
    const char* file;  // null: absent
  };
  // The cases mix a set and an unset tag with a named, empty or absent file. After
  // enterBackground, all three values must be cleared in the files.
  for (Case c : {Case{true, "EmojiWord.plist"}, Case{true, nullptr}, Case{false, ""},
                 Case{false, nullptr}}) {
    SCOPED_TRACE(testing::Message() << c.tag << " " << (c.file ? c.file : "(none)"));
    launch();
    own()->setBool(true, "showed_state");
    group()->setBool(c.tag, "shared_tag");
    if (c.file)
      group()->setString(c.file, "shared_filename");
    else
      group()->removeObjectForKey("shared_filename");
    group()->synchronize();
    app()->enterBackground();
    EXPECT_FALSE(fileValue(group(), "shared_tag").asBool());
    EXPECT_TRUE(fileValue(group(), "shared_filename").isNull());
    EXPECT_FALSE(fileValue(own(), "showed_state").asBool(true));
    app_.reset();
  }
}

TEST_F(AppDelegateTest, ComingBackRemindsAboutFullAccessOnlyWhenNothingSaysItIsOn) {
  struct Case {
    bool settingsRoot;
    bool showed;
    bool tag;
    const char* file;
    bool reminds;
  };
  // Only the first case reminds: a settings root, showed_state false, no tag and no file. Changing
  // any one of these suppresses the reminder.
  const std::vector<Case> cases = {
      {true, false, false, nullptr, true},   {true, true, false, nullptr, false},
      {true, false, true, nullptr, false},   {true, false, false, "", false},
      {false, false, false, nullptr, false},  // first-launch pages: no stack to present on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.settingsRoot << c.showed << c.tag << (c.file != nullptr));
    TemporaryHome home;
    Alert::reset();
    delegate_ = std::make_shared<AppDelegate>();
    if (c.settingsRoot) group()->setString("NO", "IsFirstLaunched");
    launch();
    // The values are written after enterBackground, as the keyboard would leave them while the app
    // is away, and are read at enterForeground.
    app()->enterBackground();
    own()->setBool(c.showed, "showed_state");
    group()->setBool(c.tag, "shared_tag");
    if (c.file) group()->setString(c.file, "shared_filename");
    app()->enterForeground();
    if (!c.reminds) {
      EXPECT_TRUE(Alert::visibleAlerts().empty());
    } else {
      ASSERT_EQ(Alert::visibleAlerts().size(), 1u);
      auto alert = Alert::visibleAlerts()[0];
      EXPECT_EQ(alert->title(), "");
      EXPECT_EQ(alert->message(), "请开启完全访问，以体验完整功能。");
      EXPECT_EQ(alert->buttons(), (std::vector<std::string>{"如何开启", "好的"}));
      EXPECT_NE(
          std::dynamic_pointer_cast<AlertController>(delegate_->nav()->presentedViewController()),
          nullptr);
    }
    app_.reset();
    delegate_.reset();
  }
}

// Button 0 pushes the guide at its top, and button 1 keeps the settings table on top. Either
// button closes the alert and records showed_state as true.
TEST_F(AppDelegateTest, ReminderAnswers) {
  for (int button : {0, 1}) {
    SCOPED_TRACE(button);
    TemporaryHome home;
    Alert::reset();
    delegate_ = std::make_shared<AppDelegate>();
    group()->setString("NO", "IsFirstLaunched");
    launch();
    app()->enterBackground();
    app()->enterForeground();
    ASSERT_EQ(Alert::visibleAlerts().size(), 1u);
    Alert::visibleAlerts()[0]->tapButton(button);
    EXPECT_EQ(delegate_->nav()->presentedViewController(), nullptr);
    EXPECT_TRUE(fileValue(own(), "showed_state").asBool());
    auto top = delegate_->nav()->topViewController();
    if (button == 0) {
      auto guide = std::dynamic_pointer_cast<KLGuideViewController>(top);
      ASSERT_NE(guide, nullptr);
      EXPECT_FALSE(guide->scrollToLast());
    } else {
      EXPECT_NE(std::dynamic_pointer_cast<KLSettingTableViewController>(top), nullptr);
    }
    // Answered once: not again until the next trip to the background.
    app()->enterForeground();
    EXPECT_TRUE(Alert::visibleAlerts().empty());
    app_.reset();
    delegate_.reset();
  }
}

// The keyboard is another process with its own store on the app-group file.
class TwoProcessesAppTest : public AppDelegateTest {
 protected:
  // Writes through keyboard_ and synchronizes, so the app's stores can only see the request
  // through the shared file.
  void keyboardAsksToUnlock(const char* file) {
    keyboard_.setBool(true, "shared_tag");
    keyboard_.setString(file, "shared_filename");
    ASSERT_TRUE(keyboard_.synchronize());
  }
  std::shared_ptr<ViewController> topPage() { return delegate_->nav()->topViewController(); }

  // A separate store on the same path, so values pass between it and group() only by way of the
  // file.
  SettingsStore keyboard_{group()->filePath()};
};

TEST_F(TwoProcessesAppTest, TheKeyboardsURLReachesTheSharePageColdAndWarm) {
  group()->setString("NO", "IsFirstLaunched");
  group()->synchronize();
  // Cold: the request is there before the launch, and the URL reruns the launch at once.
  keyboardAsksToUnlock("EmojiWord.plist");
  launch();
  app()->openURL("pavonaKeyBoard://home");
  // Runs what is queued on the main loop before the navigation stack is checked.
  loop().runPending();
  ASSERT_EQ(delegate_->nav()->viewControllers().size(), 2u);
  EXPECT_EQ(topPage()->title(), "分享青岚输入法");
  // No rating prompt either: the request was still there when the URL reran the launch.
  loop().advance(11);
  EXPECT_TRUE(Alert::visibleAlerts().empty());

  // Warm: the request comes while the app is in the background.
  app()->enterBackground();
  // The keyboard's own store no longer finds shared_filename once the app has gone to the
  // background.
  EXPECT_TRUE(keyboard_.objectForKey("shared_filename").isNull());
  keyboardAsksToUnlock("EmojiImage.plist");
  app()->enterForeground();
  EXPECT_TRUE(Alert::visibleAlerts().empty());  // no full-access reminder: the keyboard ran
  app()->openURL("pavonaKeyBoard://home");
  loop().runPending();
  ASSERT_EQ(delegate_->nav()->viewControllers().size(), 2u);
  EXPECT_EQ(topPage()->title(), "分享青岚输入法");
  // Back on the table, the answered request does not open the page again.
  delegate_->nav()->popViewController(false);
  loop().runPending();
  EXPECT_EQ(delegate_->nav()->viewControllers().size(), 1u);
}

TEST_F(TwoProcessesAppTest, GoingToTheBackgroundDropsARequestTheKeyboardWroteMeanwhile) {
  launch();
  EXPECT_FALSE(group()->boolForKey("shared_tag"));
  keyboardAsksToUnlock("EmojiString.plist");
  app()->enterBackground();
  EXPECT_FALSE(keyboard_.boolForKey("shared_tag"));
  EXPECT_TRUE(keyboard_.objectForKey("shared_filename").isNull());
}

TEST_F(AppDelegateTest, PushTokenAndPayloadGoToTheBackend) {
  launch();
  // Three raw bytes. The push backend receives their lowercase hex form, "01abff".
  app()->deliverDeviceToken(std::string("\x01\xab\xff", 3));
  ASSERT_EQ(PushService::installations().size(), 1u);
  EXPECT_EQ(PushService::installations()[0].deviceToken, "01abff");
  app()->deliverRemoteNotification({{"aps", PlistValue::Dictionary{{"alert", "hi"}}}});
  EXPECT_EQ(PushService::handledPushes().size(), 1u);
}

TEST_F(AppDelegateTest, URLsOfTheSharingServicesGoToTheKit) {
  launch();
  // With a source application given, the sharing service's URL is reported as handled and the
  // keyboard's URL is not.
  EXPECT_TRUE(app()->openURL("wbweibo-app-key-placeholder://response", "com.sina.weibo"));
  EXPECT_FALSE(app()->openURL("pavonakeyboard://home", "com.pavona.keyboard"));
  // The older form also reruns the launch.
  auto window = delegate_->window();
  EXPECT_FALSE(app()->openURL("pavonakeyboard://home"));
  EXPECT_NE(delegate_->window(), window);
  // ShareKit records all three URLs, whatever openURL returned for each.
  EXPECT_EQ(ShareKit::openedURLs().size(), 3u);
}

}  // namespace
}  // namespace pavona
