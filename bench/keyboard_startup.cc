// Prints how long the keyboard takes to show: the controller made, its view loaded (the
// panel built), laid out and shown, on each device and for each panel choice, in a
// temporary home whose data are already installed. Also the cost of a rotation and of a
// panel switch through the quick settings.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "keyboard/data/KLResourceManager.h"
#include "keyboard/host/KeyboardViewController.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLSettings.h"
#include "platform/Bundle.h"
#include "platform/KeyboardHostHarness.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/SettingsStore.h"
#include "platform/TemporaryHome.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main() {
  using namespace pavona;
  using namespace pavona::platform;
  Log::setMinimumLevel(LogLevel::Error);
  TemporaryHome home;
  Bundle::setMain(std::make_shared<Bundle>(PAVONA_BUNDLE_DIR));
  KLResourceManager::sharedManager()->transferResources();
  Environment::setFullAccess(false);

  const DeviceProfile devices[] = {DeviceProfile::iPhone5(), DeviceProfile::iPhone6(),
                                   DeviceProfile::iPhone6Plus(), DeviceProfile::iPad()};
  std::printf("%-22s %-8s %10s %10s %10s\n", "device", "panel", "shown ms", "rotate ms",
              "switch ms");
  for (const auto& device : devices) {
    for (KLKeyboardSwitch choice : {KLKeyboardSwitch::kNineKey, KLKeyboardSwitch::kQwertyChinese}) {
      RunLoop::setMain(nullptr);
      KLDeviceUtil::resetForTesting();
      KLSettings::setKeyboardSwitch(choice);
      KeyboardHostHarness host([] { return std::make_shared<KeyboardViewController>(); }, device);
      auto start = Clock::now();
      host.start();
      const double shown = msSince(start);
      start = Clock::now();
      host.rotate(Orientation::LandscapeLeft);
      host.rotate(Orientation::Portrait);
      const double rotate = msSince(start) / 2;
      auto& controller = static_cast<KeyboardViewController&>(host.controller());
      start = Clock::now();
      controller.settingSwichKeyBoard(choice == KLKeyboardSwitch::kNineKey
                                          ? KLKeyboardSwitch::kQwertyChinese
                                          : KLKeyboardSwitch::kNineKey);
      host.settle();
      const double change = msSince(start);
      std::printf("%-22s %-8s %10.1f %10.1f %10.1f\n", device.name.c_str(),
                  choice == KLKeyboardSwitch::kNineKey ? "nine" : "26-key", shown, rotate, change);
    }
  }
  return 0;
}
