#pragma once
// The share page of the containing application: shares the product to Sina Weibo, a WeChat
// friend, WeChat Moments or QZone, and unlocks the expression pack the keyboard asked for.
// The application's settings table pushes it; the keyboard never shows it.

#include <memory>
#include <string>

#include "platform/Button.h"
#include "platform/Label.h"
#include "platform/ShareKit.h"
#include "platform/ViewController.h"

namespace pavona {

/// Every share control first unlocks (whatever the share's outcome): the pack named by the
/// app-group "shared_filename" ("EmojiWord.plist", "EmojiString.plist", "EmojiImage.plist"),
/// whose name is then emptied, or all three packs when none is named. A successful share
/// sets the application's "showed_state" and shows the alert "分享成功". Main thread only.
class KLShareViewController : public platform::ViewController {
 public:
  static constexpr const char* kPageTitle = "分享青岚输入法";
  static constexpr const char* kShareTitle = "青岚输入法";
  static constexpr const char* kGreeting =
      "春节拜年，青岚输入法让你要红包更顺利，大吉大利哟！您瞅瞅";
  static constexpr const char* kWeiboDescription = "一款很强大很使用的输入法，欢迎大家使用";
  /// Share platforms, as the sharing kit names them.
  static constexpr const char* kSinaWeibo = "sinaweibo";
  static constexpr const char* kWechatSession = "wechatsession";
  static constexpr const char* kWechatTimeline = "wechattimeline";
  static constexpr const char* kQZone = "qzone";

  void loadView() override;
  void viewDidLoad() override;
  /// Tints the navigation bar's back key in the product's colour, as the other pages have it.
  void viewWillAppear(bool animated) override;

  // The four share controls.
  void wenboAction();
  void friendAction();
  void weiXFriendsAction();
  void kongjianAction();

  /// Sets the unlock flag of the pending pack (or of all three) in the app-group store.
  void unlockEmoji();
  /// The success alert.
  void showMessage();
  /// Styles a screen of the sharing kit that is about to be shown: white bar, black bar
  /// buttons, the title "青岚输入法" in bold 17.
  void willShowShareScreen(platform::NavigationController& screen);

  platform::Label& label() { return *label_; }
  platform::Button& weiboButton() { return *buttons_[0]; }
  platform::Button& friendButton() { return *buttons_[1]; }
  platform::Button& momentsButton() { return *buttons_[2]; }
  platform::Button& qzoneButton() { return *buttons_[3]; }

  /// The content shared to `platform` (a new one for every action).
  static platform::ShareKit::Content shareContent(const std::string& platform);

 private:
  void share(const std::string& platform, bool logFailure);
  void shareSucceeded();

  std::shared_ptr<platform::Label> label_;
  std::shared_ptr<platform::Button> buttons_[4];
};

}  // namespace pavona
