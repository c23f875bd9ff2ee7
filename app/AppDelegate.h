#pragma once

#include <memory>
#include <string>

#include "platform/Application.h"
#include "platform/NotificationCenter.h"

namespace pavona {

namespace platform {
class NavigationController;
class Window;
}  // namespace platform

/// The containing application's delegate: builds the window with the first-launch pages or
/// the settings table, starts the outside services, answers the URLs with which the keyboard
/// and the sharing services come back, asks for a rating, reminds the user to grant the
/// keyboard full access and drops the keyboard's pending unlock when the user leaves.
class AppDelegate : public platform::ApplicationDelegate {
 public:
  AppDelegate() = default;
  ~AppDelegate() override;

  std::shared_ptr<platform::Window> window() const { return window_; }
  /// The root navigation stack; null when the run began with the first-launch pages.
  std::shared_ptr<platform::NavigationController> nav() const { return nav_; }

  bool didFinishLaunching(platform::Application& app,
                          const platform::LaunchOptions& options) override;
  bool handleOpenURL(platform::Application& app, const std::string& url) override;
  bool openURL(platform::Application& app, const std::string& url,
               const std::string& sourceApplication,
               const platform::PlistValue& annotation) override;
  void didEnterBackground(platform::Application& app) override;
  void willEnterForeground(platform::Application& app) override;
  void didRegisterForRemoteNotifications(platform::Application& app,
                                         const std::string& deviceToken) override;
  void didReceiveRemoteNotification(platform::Application& app,
                                    const platform::PlistValue::Dictionary& payload) override;

  /// Shows the rating alert.
  void promptPraise();
  /// The rating alert's answer: 1 opens the review page, 0 and 1 stop further prompts.
  void alertViewClickedButtonAtIndex(int index);
  void initSharingKit();
  /// A bare page with a text view to type into, as the window's root.
  void goTestingView();

  /// The review page of the product in the app store application.
  static std::string reviewURL();

 private:
  void startServices(const platform::LaunchOptions& options);

  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<platform::NavigationController> nav_;
  std::shared_ptr<void> testingPage_;
  platform::ObserverToken priceObserver_;
  bool servicesStarted_ = false;
  bool notificationsRegistered_ = false;
  bool sharingKitRegistered_ = false;
  bool promptPending_ = false;
  // Expires with the delegate, so that delayed work finds it gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace pavona
