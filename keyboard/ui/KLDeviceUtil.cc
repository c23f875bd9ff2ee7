/*
 * Works out the device kind once per process from the model string and the main screen, and
 * answers screen questions afresh on each call. deviceTypeFor tries the exact table, then the
 * model's prefix, then the simulator's screen size; currentDeviceType keeps its first answer.
 */
#include "keyboard/ui/KLDeviceUtil.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "platform/Screen.h"

namespace pavona {
namespace {

// Empty until the first currentDeviceType call, and again after resetForTesting; it is not locked.
std::optional<int>& knownKind() {
  static std::optional<int> kind;
  return kind;
}

struct ModelKind {
  int kind;
  std::initializer_list<std::string_view> models;
};

// Compared for equality, in this order.
const std::array<ModelKind, 6>& modelTable() {
  static const std::array<ModelKind, 6> table = {{
      {KLDeviceUtil::kIPhone4,
       {"iPhone1,1", "iPhone1,2", "iPhone2,1", "iPhone3,1", "iPhone3,2", "iPhone3,3", "iPhone4,1",
        "iPod1,1", "iPod2,1", "iPod3,1", "iPod4,1"}},
      {KLDeviceUtil::kIPhone5, {"iPhone5,1", "iPhone5,2", "iPhone5,3", "iPhone5,4", "iPod5,1"}},
      {KLDeviceUtil::kIPhone6, {"iPhone6,1", "iPhone6,2"}},
      {KLDeviceUtil::kIPhone6Plus, {"iPhone7,1", "iPhone7,2"}},
      {KLDeviceUtil::kIPad,
       {"iPad1,1", "iPad2,1", "iPad2,2", "iPad2,3", "iPad2,4", "iPad3,1", "iPad3,2", "iPad3,3",
        "iPad3,4", "iPad3,5", "iPad4,1", "iPad4,2", "iPad4,3", "iPad5,3", "iPad5,4"}},
      {KLDeviceUtil::kIPadMini,
       {"iPad2,5", "iPad2,6", "iPad2,7", "iPad4,4", "iPad4,5", "iPad4,6", "iPad4,7", "iPad4,8",
        "iPad4,9"}},
  }};
  return table;
}

}  // namespace

int KLDeviceUtil::deviceTypeFor(std::string_view model, platform::Size screen) {
  for (const auto& row : modelTable()) {
    for (std::string_view m : row.models) {
      if (m == model) return row.kind;
    }
  }
  // A model missing from the table still gets a kind by prefix: an unlisted "iPhone8,1" gives
  // kIPhone5.
  if (model.starts_with("iPad")) return kIPad;
  if (model.starts_with("iPhone")) return kIPhone5;
  if (model == "i386" || model == "x86_64") {
    // Simulator: a screen 1024 high is kIPad, 320 x 480 kIPhone4, 320 wide otherwise kIPhone5, 375
    // wide kIPhone6, and any other size kIPhone6Plus, so a 480 x 320 screen gives kIPhone6Plus.
    if (screen.height == 1024) return kIPad;
    if (screen.width == 320) return screen.height == 480 ? kIPhone4 : kIPhone5;
    if (screen.width == 375) return kIPhone6;
    return kIPhone6Plus;
  }
  return kIPhone5;
}

int KLDeviceUtil::currentDeviceType() {
  auto& kind = knownKind();
  if (!kind) {
    kind =
        deviceTypeFor(platform::Device::current().model(), platform::Screen::main().bounds().size);
  }
  return *kind;
}

bool KLDeviceUtil::isLandScape() {
  platform::Rect b = platform::Screen::main().bounds();
  return b.width() > b.height();
}

bool KLDeviceUtil::tabletIdiom() { return platform::Device::current().isPad(); }

bool KLDeviceUtil::screenHeight(double height) {
  return platform::nearlyEqual(platform::Screen::main().bounds().height(), height);
}

void KLDeviceUtil::resetForTesting() { knownKind().reset(); }

}  // namespace pavona
