/*
 * A test base that gives each test a fresh global environment. It clears the main run loop, the
 * device profile, the text measurer, the image cache and the service records, and it installs a
 * manual clock. The destructor undoes the same state and puts the previous clock back. Tests reach
 * the main loop and the app-group and standard settings stores through it.
 */
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/Alert.h"
#include "platform/Analytics.h"
#include "platform/Clock.h"
#include "platform/DispatchQueue.h"
#include "platform/Image.h"
#include "platform/PushService.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/SettingsStore.h"
#include "platform/ShareKit.h"
#include "platform/TemporaryHome.h"
#include "platform/TextMeasurer.h"
#include "platform/UrlOpener.h"
#include "platform/View.h"

namespace pavona {

/// A fresh home, main loop, clock, device (iPhone 6) and service records for each test.
class AppFixture : public ::testing::Test {
 protected:
  AppFixture() {
    platform::RunLoop::setMain(nullptr);
    platform::Environment::reset();
    platform::Environment::apply(platform::DeviceProfile::iPhone6());
    platform::TextMeasurer::setShared(nullptr);
    platform::Image::clearCache();
    // The previous shared clock is kept so the destructor can restore it, leaving later tests
    // unaffected.
    previousClock_ = platform::Clock::setShared(clock_);
    resetServices();
  }
  ~AppFixture() override {
    resetServices();
    platform::Clock::setShared(previousClock_);
    platform::Environment::reset();
    platform::Image::clearCache();
    platform::RunLoop::setMain(nullptr);
  }
  // Static, so a test can reset the service records between its own cases without a new fixture.
  static void resetServices() {
    platform::Alert::reset();
    platform::Analytics::reset();
    platform::PushService::reset();
    platform::ShareKit::reset();
    platform::UrlOpener::reset();
  }
  platform::RunLoop& loop() { return *platform::RunLoop::main(); }
  std::shared_ptr<platform::SettingsStore> group() { return platform::SettingsStore::appGroup(); }
  std::shared_ptr<platform::SettingsStore> own() { return platform::SettingsStore::standard(); }
  /// The titles of the alerts on screen, oldest first.
  static std::vector<std::string> alertTitles() {
    std::vector<std::string> out;
    for (auto& a : platform::Alert::visibleAlerts())
      out.push_back(a->title().empty() ? a->message() : a->title());
    return out;
  }

  platform::TemporaryHome home_;
  std::shared_ptr<platform::ManualClock> clock_ = std::make_shared<platform::ManualClock>();
  std::shared_ptr<platform::Clock> previousClock_;
};

}  // namespace pavona
