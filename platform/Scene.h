#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Screen.h"
#include "platform/View.h"

namespace pavona::platform {

/// What a scene builds: the tree to paint (its root's frame is the picture) and whatever must
/// stay alive while it is painted (a controller, a panel's owner, fake search objects).
struct ScenePicture {
  std::shared_ptr<View> root;
  std::shared_ptr<void> owner;
  /// How the host turns the picture where one shows it (a keyboard's controller under its
  /// harness): the new orientation. Empty: the root takes the new size and the turn's one
  /// pass runs over its tree.
  std::function<void(Orientation)> turn = {};
};

/// The orientations a scene belongs in.
enum class SceneOrientations { Both, Portrait, Landscape };

/// A named picture of one part of the product, painted by `pavona shot --scene NAME` and by
/// the scene test. Names are "layer/what" ("candidates/strip-mixed").
struct Scene {
  std::string name;
  std::string description;
  /// Builds the picture. Runs with the device profile and orientation already applied, a
  /// fresh home folder, settings and main loop. A scene may drive its views (taps,
  /// `RunLoop::main()->advance`) before returning.
  std::function<ScenePicture()> build;
  /// The device ("iphone6", see `deviceProfileNamed`) and orientation the scene is painted on
  /// when none is asked for.
  std::string device = "iphone6";
  bool landscape = false;
  /// Where the scene belongs: the devices (empty: every one) and the orientations that show
  /// what it paints. The gallery paints it only there, and checks over every scene and device
  /// look only there: a tablet panel is no picture of a phone, nor a landscape scene upright.
  std::vector<std::string> devices = {};
  SceneOrientations orientations = SceneOrientations::Both;

  bool isFor(std::string_view device, bool landscape) const;
  /// This scene, for `names` only (see `phoneDevices`, `tabletDevices`).
  Scene onlyOn(std::vector<std::string> names) &&;
  /// This scene, in `which` only.
  Scene onlyIn(SceneOrientations which) &&;
};

/// The profile called `name` ("iphone4s", "iphone5", "iphone6", "iphone6plus", "ipad",
/// "ipadmini", "iphoneapponipad"), or null.
const DeviceProfile* deviceProfileNamed(std::string_view name);
/// The names `deviceProfileNamed` knows, in that order.
const std::vector<std::string>& deviceProfileNames();

/// The devices whose keyboard shows the phone's panels (a phone application on a tablet among
/// them), and those that show the tablet panel.
const std::vector<std::string>& phoneDevices();
const std::vector<std::string>& tabletDevices();

/// Every scene the program knows. Each layer adds its own at start-up.
class SceneRegistry {
 public:
  static SceneRegistry& shared();

  /// Adds `scene`, replacing one of the same name.
  void add(Scene scene);
  /// The scene called `name`, or null.
  const Scene* find(std::string_view name) const;
  /// All scenes, sorted by name.
  std::vector<const Scene*> all() const;

 private:
  std::vector<Scene> scenes_;
};

}  // namespace pavona::platform
