/*
 * Keeps the pretended device in process-wide statics: one profile, one Screen and one Device, each
 * made on first use. Environment::apply copies a profile's size, scale, model, idiom and version
 * into the Screen and Device and turns it back to portrait. setOrientation changes only the
 * orientation and posts a notification when it really changes. Screen::bounds and
 * hostKeyboardWidth read this shared state, so they follow whichever profile was applied last.
 * Full access is judged by whether the AppGroup folder under the home directory can be listed, and
 * it is switched by renaming that folder.
 */
#include "platform/Screen.h"

#include <filesystem>
#include <system_error>

#include "platform/FileManager.h"
#include "platform/NotificationCenter.h"

namespace pavona::platform {
namespace {

DeviceProfile& currentProfile() {
  // Starts as iPhone 5, the same values Screen's and Device's members default to, so profile()
  // agrees with them before any apply.
  static DeviceProfile p = DeviceProfile::iPhone5();
  return p;
}

}  // namespace

DeviceProfile DeviceProfile::iPhone4s() {
  return {"iPhone 4s", "iPhone4,1", UserInterfaceIdiom::Phone, {320, 480}, 2, 8.0, {}};
}
DeviceProfile DeviceProfile::iPhone5() {
  return {"iPhone 5", "iPhone5,2", UserInterfaceIdiom::Phone, {320, 568}, 2, 8.0, {}};
}
DeviceProfile DeviceProfile::iPhone6() {
  return {"iPhone 6", "iPhone7,2", UserInterfaceIdiom::Phone, {375, 667}, 2, 8.0, {}};
}
DeviceProfile DeviceProfile::iPhone6Plus() {
  return {"iPhone 6 Plus", "iPhone7,1", UserInterfaceIdiom::Phone, {414, 736}, 3, 8.0, {}};
}
DeviceProfile DeviceProfile::iPad() {
  return {"iPad Air", "iPad4,1", UserInterfaceIdiom::Pad, {768, 1024}, 2, 8.0, {}};
}
DeviceProfile DeviceProfile::iPadMini() {
  return {"iPad mini 2", "iPad4,4", UserInterfaceIdiom::Pad, {768, 1024}, 2, 8.0, {}};
}
DeviceProfile DeviceProfile::iPhoneAppOnIpad() {
  // Phone idiom and a 320 x 568 screen, while the pair gives the keyboard 768 points in portrait
  // and 1024 in landscape for hostKeyboardWidth.
  return {"iPhone app on iPad",    "iPad4,1", UserInterfaceIdiom::Phone, {320, 568}, 2, 8.0,
          std::pair{768.0, 1024.0}};
}
DeviceProfile DeviceProfile::simulator(DeviceProfile base) {
  base.name += " (simulator)";
  base.model = "x86_64";
  return base;
}
std::vector<DeviceProfile> DeviceProfile::all() {
  return {iPhone4s(), iPhone5(), iPhone6(), iPhone6Plus(), iPad(), iPadMini(), iPhoneAppOnIpad()};
}

Screen& Environment::screen() {
  static Screen s;
  return s;
}

Device& Environment::device() {
  static Device d;
  return d;
}

const Screen& Screen::main() { return Environment::screen(); }

Rect Screen::bounds() const {
  Size s = portraitSize_;
  // Only the portrait size is stored; landscape swaps it, so an iPhone 6 in LandscapeLeft gives
  // 667 x 375.
  if (isLandscape(orientation_)) std::swap(s.width, s.height);
  return {{0, 0}, s};
}

const Device& Device::current() { return Environment::device(); }

void Environment::apply(const DeviceProfile& profile) {
  currentProfile() = profile;
  screen().portraitSize_ = profile.portraitSize;
  screen().scale_ = profile.scale;
  screen().orientation_ = Orientation::Portrait;
  device().model_ = profile.model;
  device().idiom_ = profile.idiom;
  device().systemVersion_ = profile.systemVersion;
}

void Environment::reset() { apply(DeviceProfile::iPhone5()); }

const DeviceProfile& Environment::profile() { return currentProfile(); }

void Environment::setOrientation(Orientation orientation) {
  // Setting the same orientation again posts nothing, so observers hear only real turns.
  if (screen().orientation_ == orientation) return;
  screen().orientation_ = orientation;
  NotificationCenter::defaultCenter().post(kOrientationDidChangeNotification);
}

Orientation Environment::orientation() { return screen().orientation_; }

double Environment::hostKeyboardWidth() {
  const auto& p = currentProfile();
  bool land = isLandscape(screen().orientation_);
  // A profile's own pair wins over the screen: iPhoneAppOnIpad in landscape gives 1024 although
  // its bounds are 568 wide.
  if (p.hostKeyboardWidth) return land ? p.hostKeyboardWidth->second : p.hostKeyboardWidth->first;
  return Screen::main().bounds().width();
}

void Environment::setFullAccess(bool granted) {
  namespace fs = std::filesystem;
  fs::path shown = FileManager::homeDirectory() / "AppGroup";
  fs::path hidden = FileManager::homeDirectory() / "AppGroup.hidden";
  std::error_code ec;
  if (granted) {
    // The hidden container comes back only when no visible one exists, so a shown folder is never
    // replaced; create_directories then makes sure one exists. Every error lands in ec and is not
    // reported.
    if (fs::exists(hidden, ec) && !fs::exists(shown, ec)) fs::rename(hidden, shown, ec);
    fs::create_directories(shown, ec);
  } else if (fs::exists(shown, ec)) {
    // An older hidden copy is removed first so the rename has no folder in its way.
    fs::remove_all(hidden, ec);
    fs::rename(shown, hidden, ec);
  }
}

bool Environment::fullAccess() {
  std::error_code ec;
  // A missing or hidden folder makes the listing fail, which reads as no full access.
  std::filesystem::directory_iterator listing(FileManager::homeDirectory() / "AppGroup", ec);
  return !ec;
}

}  // namespace pavona::platform
