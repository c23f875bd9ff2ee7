/*
 * Brings up the containing application and answers its life-cycle calls. The launch shows the
 * welcome pages or a navigation stack over the settings table, depending on whether the app group
 * holds the first-launch key. It starts analytics and push and, unless the keyboard's shared tag
 * is set, registers for notifications, records the install date and may schedule the rating
 * prompt. Guard flags let handleOpenURL rerun the whole launch without repeating one-time steps.
 * Backgrounding clears the reminder flag and the keyboard's shared keys, and foregrounding may
 * then show the full-access reminder; delayed callbacks check a weak alive_ copy before touching
 * the delegate.
 */
#include "app/AppDelegate.h"

#include <algorithm>
#include <cctype>

#include "app/AppInfo.h"
#include "app/FirstLaunchViewController.h"
#include "app/KLGuideViewController.h"
#include "app/KLSettingTableViewController.h"
#include "platform/Alert.h"
#include "platform/AlertController.h"
#include "platform/Analytics.h"
#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "platform/PushService.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/SettingsStore.h"
#include "platform/ShareKit.h"
#include "platform/TextView.h"
#include "platform/UrlOpener.h"
#include "platform/ViewController.h"
#include "platform/Window.h"

// Service keys come from the build; the defaults are placeholders that no service accepts.
#ifndef PAVONA_ANALYTICS_KEY
#define PAVONA_ANALYTICS_KEY "analytics-key-placeholder"
#endif
#ifndef PAVONA_BACKEND_APP_ID
#define PAVONA_BACKEND_APP_ID "backend-app-id-placeholder"
#endif
#ifndef PAVONA_BACKEND_CLIENT_KEY
#define PAVONA_BACKEND_CLIENT_KEY "backend-client-key-placeholder"
#endif
#ifndef PAVONA_SHARE_APP_KEY
#define PAVONA_SHARE_APP_KEY "share-app-key-placeholder"
#endif
#ifndef PAVONA_WEIBO_APP_KEY
#define PAVONA_WEIBO_APP_KEY "weibo-app-key-placeholder"
#endif
#ifndef PAVONA_WEIBO_APP_SECRET
#define PAVONA_WEIBO_APP_SECRET "weibo-app-secret-placeholder"
#endif
#ifndef PAVONA_WECHAT_APP_ID
#define PAVONA_WECHAT_APP_ID "wechat-app-id-placeholder"
#endif
#ifndef PAVONA_WECHAT_APP_SECRET
#define PAVONA_WECHAT_APP_SECRET "wechat-app-secret-placeholder"
#endif
#ifndef PAVONA_QQ_APP_ID
#define PAVONA_QQ_APP_ID "qq-app-id-placeholder"
#endif
#ifndef PAVONA_QQ_APP_KEY
#define PAVONA_QQ_APP_KEY "qq-app-key-placeholder"
#endif

namespace pavona {

using namespace platform;

namespace {

// Delay handed to postAfter before the rating prompt appears when the keyboard opened the app.
constexpr double kPromptDelay = 10;
constexpr unsigned kNotificationTypes =
    Application::Badge | Application::Sound | Application::AlertType;  // 7

// Goes through unsigned char because passing a negative char to std::tolower is undefined;
// non-ASCII bytes pass through unchanged in the C locale.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Each byte becomes two lowercase digits, high nibble first: the byte 0xA7 gives "a7", so N bytes
// give 2N characters and an empty input gives an empty string.
std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// A page holding one text view, for typing with the keyboard.
class TestingPage : public ViewController {
 public:
  // The text view takes the application frame's size at the view's origin, inset 20 at the top.
  void viewDidLoad() override {
    Rect frame = Screen::main().applicationFrame();
    auto text = std::make_shared<TextView>(Rect{0, 0, frame.width(), frame.height()});
    text->setContentInset({20, 0, 0, 0});
    view().addSubview(text);
  }
};

}  // namespace

AppDelegate::~AppDelegate() = default;

// May run more than once, because handleOpenURL calls it, so each one-time step sits behind its
// own flag while the window is rebuilt on every call.
bool AppDelegate::didFinishLaunching(Application& app, const LaunchOptions& options) {
  window_ = std::make_shared<Window>(Screen::main().bounds());
  window_->setBackgroundColor(Color::whiteColor());

  auto group = SettingsStore::appGroup();
  // Any stored value, even the string "NO" that the welcome pages write, counts as finished; only
  // an absent key shows the welcome pages.
  if (!group->objectForKey(AppInfo::kIsFirstLaunched).isNull()) {
    auto settings = std::make_shared<KLSettingTableViewController>();
    nav_ = std::make_shared<NavigationController>(settings);
    window_->setRootViewController(nav_);
  } else {
    window_->setRootViewController(std::make_shared<FirstLaunchViewController>());
  }
  window_->makeKeyAndVisible();

  // Analytics and push setup happen once, but the app-opened event is tracked on every call,
  // reruns included.
  startServices(options);

  // While the keyboard's shared tag is set, the notification, install-date and rating steps are
  // skipped for this launch.
  if (!group->boolForKey(AppInfo::kSharedTag)) {
    // A rerun of the launch must not register twice or observe twice.
    if (!notificationsRegistered_) {
      notificationsRegistered_ = true;
      app.registerUserNotificationSettings(kNotificationTypes);
      app.registerForRemoteNotifications();
    }
    if (!priceObserver_) {
      // The weak copy expires with the delegate, so a notification arriving after destruction does
      // nothing instead of calling through a dangling this.
      std::weak_ptr<int> alive = alive_;
      priceObserver_ = NotificationCenter::defaultCenter().addObserver(
          AppInfo::kPriceAlertNotification, [this, alive](const Notification&) {
            if (alive.lock()) promptPraise();
          });
    }
    auto own = SettingsStore::standard();
    // Written only when absent, so the date keeps the first launch's time.
    if (!own->dateForKey(AppInfo::kInstalledTime)) {
      own->setDate(Clock::now(), AppInfo::kInstalledTime);
      own->synchronize();
    }
    // The keyboard opens us as "pavonaKeyBoard://home": scheme and host know no case.
    auto url = options.find("url");
    // Needs an exact match of the whole lower-cased string, so any extra characters after the
    // keyboard URL make this false.
    bool fromKeyboard =
        url != options.end() && lower(url->second.asString()) == AppInfo::kKeyboardURL;
    // Prompts only while the stored answer is still 0, and promptPending_ keeps a rerun within the
    // delay from scheduling a second alert.
    if (fromKeyboard && own->integerForKey(AppInfo::kPromptPrice) == 0 && !promptPending_) {
      promptPending_ = true;
      std::weak_ptr<int> alive = alive_;
      RunLoop::main()->postAfter(kPromptDelay, [this, alive] {
        if (!alive.lock()) return;
        // Cleared before showing, so a later keyboard open can schedule again if the user puts
        // this prompt off.
        promptPending_ = false;
        promptPraise();
      });
    }
  }

  initSharingKit();

  // Resetting the answered flag on every launch lets willEnterForeground remind again.
  auto own = SettingsStore::standard();
  own->setBool(false, AppInfo::kShowedState);
  own->synchronize();
  return true;
}

void AppDelegate::startServices(const LaunchOptions& options) {
  if (!servicesStarted_) {
    servicesStarted_ = true;
    Analytics::startWithAppkey(PAVONA_ANALYTICS_KEY, 1);
    Analytics::setAppVersion(Bundle::main()->shortVersionString());
    PushService::setApplicationId(PAVONA_BACKEND_APP_ID, PAVONA_BACKEND_CLIENT_KEY);
  }
  PushService::trackAppOpened(options);
}

// Runs once per delegate; each URL scheme is built from the platform's id, e.g. a Weibo key K
// gives "wbK" and a QQ id Q gives "tencentQ".
void AppDelegate::initSharingKit() {
  if (sharingKitRegistered_) return;
  sharingKitRegistered_ = true;
  ShareKit::registerApp(PAVONA_SHARE_APP_KEY);
  ShareKit::connectPlatform("sinaweibo", {{"appKey", PAVONA_WEIBO_APP_KEY},
                                          {"appSecret", PAVONA_WEIBO_APP_SECRET},
                                          {"redirectUri", AppInfo::kWebAddress},
                                          {"urlScheme", std::string("wb") + PAVONA_WEIBO_APP_KEY}});
  ShareKit::connectPlatform("wechat", {{"appId", PAVONA_WECHAT_APP_ID},
                                       {"appSecret", PAVONA_WECHAT_APP_SECRET},
                                       {"urlScheme", PAVONA_WECHAT_APP_ID}});
  ShareKit::connectPlatform("qq", {{"appId", PAVONA_QQ_APP_ID},
                                   {"appKey", PAVONA_QQ_APP_KEY},
                                   {"urlScheme", std::string("tencent") + PAVONA_QQ_APP_ID}});
}

bool AppDelegate::handleOpenURL(Application& app, const std::string& url) {
  // Reruns the launch with the URL as its option so that a keyboard open can schedule the rating
  // prompt, then returns the sharing kit's answer for the same URL.
  didFinishLaunching(app, LaunchOptions{{"url", url}});
  return ShareKit::handleOpenURL(url);
}

bool AppDelegate::openURL(Application&, const std::string& url, const std::string&,
                          const PlistValue&) {
  // Unlike handleOpenURL, this path does not rerun the launch.
  return ShareKit::handleOpenURL(url);
}

void AppDelegate::didEnterBackground(Application&) {
  auto own = SettingsStore::standard();
  own->setBool(false, AppInfo::kShowedState);
  own->synchronize();
  // A pending unlock request from the keyboard lapses once the user leaves.
  auto group = SettingsStore::appGroup();
  // Writes only when something is set or present, then flushes the group once.
  if (group->boolForKey(AppInfo::kSharedTag)) group->setBool(false, AppInfo::kSharedTag);
  if (!group->objectForKey(AppInfo::kSharedFilename).isNull())
    group->removeObjectForKey(AppInfo::kSharedFilename);
  group->synchronize();
}

void AppDelegate::willEnterForeground(Application&) {
  auto own = SettingsStore::standard();
  // Skips when the user has answered the reminder since the last launch or backgrounding.
  if (own->boolForKey(AppInfo::kShowedState)) return;
  auto group = SettingsStore::appGroup();
  if (group->boolForKey(AppInfo::kSharedTag) ||
      !group->objectForKey(AppInfo::kSharedFilename).isNull())
    return;
  // Only a run that began with the settings table has a stack to present on.
  if (!nav_) return;
  auto alert = std::make_shared<AlertController>(std::nullopt, "请开启完全访问，以体验完整功能。");
  // Weak, so a pending alert action does not keep the navigation stack alive.
  std::weak_ptr<NavigationController> nav = nav_;
  // Both buttons mark the reminder answered; the cancel-style one also pushes the guide first.
  auto answered = [] {
    auto store = SettingsStore::standard();
    store->setBool(true, AppInfo::kShowedState);
    store->synchronize();
  };
  alert->addAction({"如何开启", AlertActionStyle::Cancel, [nav, answered] {
                      if (auto n = nav.lock())
                        n->pushViewController(std::make_shared<KLGuideViewController>(), true);
                      answered();
                    }});
  alert->addAction({"好的", AlertActionStyle::Default, answered});
  nav_->presentViewController(alert, true);
}

void AppDelegate::didRegisterForRemoteNotifications(Application&, const std::string& deviceToken) {
  // The token arrives as raw bytes and is saved as its hex text.
  PushService::saveInstallation(hex(deviceToken));
}

void AppDelegate::didReceiveRemoteNotification(Application&,
                                               const PlistValue::Dictionary& payload) {
  PushService::handlePush(payload);
}

void AppDelegate::promptPraise() {
  // Copied into the button callback, so a tap after the delegate is gone is ignored.
  std::weak_ptr<int> alive = alive_;
  // The version is the application's own, as the about page shows it.
  auto alert = std::make_shared<Alert>(
      "青岚输入法" + Bundle::main()->shortVersionString() + "如此给力，给个好评呗！", "",
      std::vector<std::string>{"很不给力", "五星好评😊", "稍后提醒"}, [this, alive](int index) {
        if (alive.lock()) alertViewClickedButtonAtIndex(index);
      });
  alert->show();
}

void AppDelegate::alertViewClickedButtonAtIndex(int index) {
  if (index != 0 && index != 1) return;  // "稍后提醒": ask again at a later launch
  // Index 1 opens the review page through the shared application when there is one, else through
  // UrlOpener; indexes 0 and 1 both store 1, which stops the keyboard-triggered prompt at later
  // launches.
  if (index == 1) {
    if (auto* app = Application::shared())
      app->openExternalURL(reviewURL());
    else
      UrlOpener::openURL(reviewURL());
  }
  auto own = SettingsStore::standard();
  own->setInteger(1, AppInfo::kPromptPrice);
  own->synchronize();
}

// Joins the store host and id into a fixed path and query without encoding either, so both must
// already be URL-safe.
std::string AppDelegate::reviewURL() {
  return std::string("itms-apps://") + AppInfo::kStoreHost +
         "/WebObjects/MZStore.woa/wa/viewContentsUserReviews?id=" + AppInfo::kStoreId +
         "&onlyLatestVersion=true&pageNumber=0&sortOrdering=1&type=Purple+Software";
}

// testingPage_ keeps the page alive; a window is made only if no launch has made one.
void AppDelegate::goTestingView() {
  auto page = std::make_shared<TestingPage>();
  testingPage_ = page;
  if (!window_) window_ = std::make_shared<Window>(Screen::main().bounds());
  window_->setRootViewController(page);
  window_->makeKeyAndVisible();
}

}  // namespace pavona
