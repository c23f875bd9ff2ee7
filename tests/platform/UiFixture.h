#pragma once

#include <gtest/gtest.h>

#include "platform/Image.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/TemporaryHome.h"
#include "platform/TextMeasurer.h"
#include "platform/Tracked.h"
#include "platform/View.h"

namespace pavona::platform {

/// A fresh virtual main loop, home folder, device (iPhone 5, portrait) and animation record
/// for each test. The fixture is trackable, so a test can own targets and timers as `this`.
class UiFixture : public ::testing::Test, public Trackable {
 protected:
  UiFixture() {
    RunLoop::setMain(nullptr);
    Environment::reset();
    View::clearRecordedAnimations();
    TextMeasurer::setShared(nullptr);
    Image::clearCache();
  }
  ~UiFixture() override {
    Environment::reset();
    Image::clearCache();
    RunLoop::setMain(nullptr);
  }
  RunLoop& loop() { return *RunLoop::main(); }

  TemporaryHome home_;
};

}  // namespace pavona::platform
