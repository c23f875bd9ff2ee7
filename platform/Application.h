#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/PlistValue.h"

namespace pavona::platform {

class Application;
class SettingsStore;
class Window;

/// Options handed to the launch: what the system passes plus any keys the program adds.
using LaunchOptions = PlistValue::Dictionary;

/// What the system tells a program about its life; every method is optional.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual bool didFinishLaunching(Application&, const LaunchOptions&) { return true; }
  /// The one-argument form of opening a URL.
  virtual bool handleOpenURL(Application&, const std::string& /*url*/) { return false; }
  /// The form with the application that asked and its annotation.
  virtual bool openURL(Application&, const std::string& /*url*/,
                       const std::string& /*sourceApplication*/, const PlistValue& /*annotation*/) {
    return false;
  }
  virtual void willResignActive(Application&) {}
  virtual void didEnterBackground(Application&) {}
  virtual void willEnterForeground(Application&) {}
  virtual void didBecomeActive(Application&) {}
  virtual void willTerminate(Application&) {}
  /// `deviceToken` holds the raw bytes the push service gave.
  virtual void didRegisterForRemoteNotifications(Application&, const std::string& /*token*/) {}
  virtual void didReceiveRemoteNotification(Application&, const PlistValue::Dictionary&) {}
};

/// The running program as the system sees it: its state, its delegate, the key window, the
/// notification registrations and outgoing URLs. Tests and `pavona app` play the system's
/// part with launch, openURL, enterBackground, enterForeground and the push deliveries.
///
/// Keyboard and application share the app-group store through the home folder, as two
/// processes would; while an Application exists the standard store is the application's own
/// file (<home>/Library/Preferences/com.pavona.board.plist), not the keyboard's.
/// Main thread only.
class Application {
 public:
  enum class State { NotRunning, Active, Inactive, Background };
  /// Notification types (flags) a program registers for.
  enum NotificationType : unsigned { Badge = 1, Sound = 2, AlertType = 4 };

  explicit Application(std::shared_ptr<ApplicationDelegate> delegate);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  /// The application alive now, or null.
  static Application* shared();

  ApplicationDelegate* delegate() const { return delegate_.get(); }
  State applicationState() const { return state_; }

  // The system's part.
  /// Launches: the delegate's didFinishLaunching, then didBecomeActive. Its answer.
  bool launch(const LaunchOptions& options = {});
  /// Another program opens our URL with the one-argument callback.
  bool openURL(const std::string& url);
  /// The same with the asking program's identifier and an annotation.
  bool openURL(const std::string& url, const std::string& sourceApplication,
               const PlistValue& annotation = {});
  /// The user leaves the program (resign active, then background) and comes back.
  void enterBackground();
  void enterForeground();
  void terminate();
  /// The push service answers a registration / a push arrives.
  void deliverDeviceToken(const std::string& tokenBytes);
  void deliverRemoteNotification(const PlistValue::Dictionary& payload);

  // The program's part.
  void registerUserNotificationSettings(unsigned types);
  void registerForRemoteNotifications();
  /// Hands a URL to the system (another program or the web); recorded by UrlOpener.
  bool openExternalURL(const std::string& url);
  /// The window made key last (null when none is).
  Window* keyWindow() const;

  // What was recorded, for tests.
  const std::vector<unsigned>& userNotificationRegistrations() const { return notificationTypes_; }
  int remoteNotificationRegistrations() const { return remoteRegistrations_; }

 private:
  std::shared_ptr<ApplicationDelegate> delegate_;
  State state_ = State::NotRunning;
  std::vector<unsigned> notificationTypes_;
  int remoteRegistrations_ = 0;
  std::shared_ptr<SettingsStore> ownStore_;
};

}  // namespace pavona::platform
