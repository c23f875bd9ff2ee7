#pragma once

#include <gtest/gtest.h>

#include "keyboard/data/KLResourceManager.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLSizeUtil.h"
#include "platform/Screen.h"
#include "platform/SystemSound.h"
#include "tests/platform/UiFixture.h"

namespace pavona {

/// A fresh loop, home, device and resource manager for each host test, with the size tables
/// reading the screen (no controller).
class HostFixture : public platform::UiFixture {
 protected:
  HostFixture() { resetShared(); }
  ~HostFixture() override {
    resetShared();
    KLDeviceUtil::resetForTesting();
  }

  /// Pretends to be `profile` (in `orientation`) from now on.
  void useDevice(const platform::DeviceProfile& profile,
                 platform::Orientation orientation = platform::Orientation::Portrait) {
    platform::Environment::apply(profile);
    platform::Environment::setOrientation(orientation);
    KLDeviceUtil::resetForTesting();
    const bool appOnIpad = profile.hostKeyboardWidth.has_value();
    KLSizeUtil::setHostState({{}, [appOnIpad] { return appOnIpad; }});
  }

 private:
  static void resetShared() {
    KLDeviceUtil::resetForTesting();
    KLSizeUtil::setHostState({});
    KLResourceManager::setSharedManager(nullptr);
    platform::SystemSound::reset();
  }
};

}  // namespace pavona
