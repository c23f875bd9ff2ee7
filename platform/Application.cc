/*
 * Stands in for the system's application object. The constructor makes it the shared instance and
 * installs its own settings store as the standard one. The system-side methods change the state
 * and forward to the delegate. Without a delegate, launch answers true and both openURL forms
 * answer false. The destructor undoes each registration only if it still points at this instance.
 */
#include "platform/Application.h"

#include "platform/FileManager.h"
#include "platform/SettingsStore.h"
#include "platform/UrlOpener.h"
#include "platform/Window.h"

namespace pavona::platform {
namespace {

Application*& sharedSlot() {
  static Application* app = nullptr;
  return app;
}

}  // namespace

Application::Application(std::shared_ptr<ApplicationDelegate> delegate)
    : delegate_(std::move(delegate)) {
  // The newest Application takes the slot. An older one's destructor then leaves the slot alone.
  sharedSlot() = this;
  // The application's own defaults live beside the keyboard's, never in the same file.
  ownStore_ = std::make_shared<SettingsStore>(FileManager::homeDirectory() / "Library" /
                                              "Preferences" / "com.pavona.board.plist");
  SettingsStore::setStandard(ownStore_);
}

Application::~Application() {
  if (sharedSlot() == this) sharedSlot() = nullptr;
  // The delegate's pages may still write settings while they go away.
  delegate_.reset();
  if (SettingsStore::standard() == ownStore_) SettingsStore::setStandard(nullptr);
}

Application* Application::shared() { return sharedSlot(); }

bool Application::launch(const LaunchOptions& options) {
  state_ = State::Inactive;
  // The state is Inactive while didFinishLaunching runs, and Active before didBecomeActive is
  // called.
  bool answer = delegate_ ? delegate_->didFinishLaunching(*this, options) : true;
  state_ = State::Active;
  if (delegate_) delegate_->didBecomeActive(*this);
  return answer;
}

bool Application::openURL(const std::string& url) {
  return delegate_ ? delegate_->handleOpenURL(*this, url) : false;
}

bool Application::openURL(const std::string& url, const std::string& sourceApplication,
                          const PlistValue& annotation) {
  return delegate_ ? delegate_->openURL(*this, url, sourceApplication, annotation) : false;
}

void Application::enterBackground() {
  // Repeat calls while in the background send no callbacks. From any other state it passes through
  // Inactive for willResignActive.
  if (state_ == State::Background) return;
  state_ = State::Inactive;
  if (delegate_) delegate_->willResignActive(*this);
  state_ = State::Background;
  if (delegate_) delegate_->didEnterBackground(*this);
}

void Application::enterForeground() {
  // Only a program in the background can come back, so a call while active does nothing.
  if (state_ != State::Background) return;
  if (delegate_) delegate_->willEnterForeground(*this);
  state_ = State::Active;
  if (delegate_) delegate_->didBecomeActive(*this);
}

void Application::terminate() {
  if (delegate_) delegate_->willTerminate(*this);
  state_ = State::NotRunning;
}

void Application::deliverDeviceToken(const std::string& tokenBytes) {
  if (delegate_) delegate_->didRegisterForRemoteNotifications(*this, tokenBytes);
}

void Application::deliverRemoteNotification(const PlistValue::Dictionary& payload) {
  if (delegate_) delegate_->didReceiveRemoteNotification(*this, payload);
}

void Application::registerUserNotificationSettings(unsigned types) {
  // Each call is kept, so repeated registrations appear in order.
  notificationTypes_.push_back(types);
}

void Application::registerForRemoteNotifications() { ++remoteRegistrations_; }

bool Application::openExternalURL(const std::string& url) { return UrlOpener::openURL(url); }

Window* Application::keyWindow() const { return Window::keyWindow(); }

}  // namespace pavona::platform
