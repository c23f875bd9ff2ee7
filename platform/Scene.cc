/*
 * Maps fixed device-profile names to profiles and lists the phone and tablet names. `Scene`
 * decides whether a scene applies to a given device and orientation, and can be narrowed with
 * chained `onlyOn` and `onlyIn`. `SceneRegistry` is a process-wide set of scenes keyed by name:
 * adding a scene under an existing name replaces that scene, and `all()` lists them sorted by
 * name.
 */
#include "platform/Scene.h"

#include <algorithm>
#include <utility>

namespace pavona::platform {
namespace {

// The list is built once, on first use, and its order is the order `deviceProfileNames()` reports.
const std::vector<std::pair<std::string, DeviceProfile>>& profiles() {
  static const std::vector<std::pair<std::string, DeviceProfile>> list = {
      {"iphone4s", DeviceProfile::iPhone4s()},
      {"iphone5", DeviceProfile::iPhone5()},
      {"iphone6", DeviceProfile::iPhone6()},
      {"iphone6plus", DeviceProfile::iPhone6Plus()},
      {"ipad", DeviceProfile::iPad()},
      {"ipadmini", DeviceProfile::iPadMini()},
      {"iphoneapponipad", DeviceProfile::iPhoneAppOnIpad()}};
  return list;
}

}  // namespace

// Exact, case-sensitive match. An unknown name gives null. The returned pointer stays valid for
// the life of the program because the list is static.
const DeviceProfile* deviceProfileNamed(std::string_view name) {
  for (const auto& [key, profile] : profiles()) {
    if (key == name) return &profile;
  }
  return nullptr;
}

const std::vector<std::string>& deviceProfileNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& entry : profiles()) out.push_back(entry.first);
    return out;
  }();
  return names;
}

// These lists are written out separately rather than derived from `profiles()`, and the
// phone-app-on-tablet profile counts as a phone here.
const std::vector<std::string>& phoneDevices() {
  static const std::vector<std::string> names = {"iphone4s", "iphone5", "iphone6", "iphone6plus",
                                                 "iphoneapponipad"};
  return names;
}

const std::vector<std::string>& tabletDevices() {
  static const std::vector<std::string> names = {"ipad", "ipadmini"};
  return names;
}

// An empty device list matches every device, and `turned` means landscape. For example, a Portrait
// scene checked with `turned` true gives false whatever the device.
bool Scene::isFor(std::string_view name, bool turned) const {
  if (!devices.empty() && std::find(devices.begin(), devices.end(), name) == devices.end())
    return false;
  switch (orientations) {
    case SceneOrientations::Portrait:
      return !turned;
    case SceneOrientations::Landscape:
      return turned;
    case SceneOrientations::Both:
      break;
  }
  return true;
}

// Rvalue-qualified so a scene can be built and narrowed in one expression, such as
// `Scene{...}.onlyOn(...).onlyIn(...)`.
Scene Scene::onlyOn(std::vector<std::string> names) && {
  devices = std::move(names);
  return std::move(*this);
}

Scene Scene::onlyIn(SceneOrientations which) && {
  orientations = which;
  return std::move(*this);
}

SceneRegistry& SceneRegistry::shared() {
  static SceneRegistry registry;
  return registry;
}

// Adding under an existing name replaces that scene in its place, so names stay unique and order
// is kept.
void SceneRegistry::add(Scene scene) {
  for (auto& existing : scenes_) {
    if (existing.name == scene.name) {
      existing = std::move(scene);
      return;
    }
  }
  scenes_.push_back(std::move(scene));
}

// The pointer points into `scenes_`, so an `add` that grows the vector may invalidate it.
const Scene* SceneRegistry::find(std::string_view name) const {
  for (const auto& scene : scenes_) {
    if (scene.name == name) return &scene;
  }
  return nullptr;
}

std::vector<const Scene*> SceneRegistry::all() const {
  std::vector<const Scene*> out;
  for (const auto& scene : scenes_) out.push_back(&scene);
  // Sorted by name rather than by the order scenes were added. The same pointer caveat as `find`
  // applies.
  std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->name < b->name; });
  return out;
}

}  // namespace pavona::platform
