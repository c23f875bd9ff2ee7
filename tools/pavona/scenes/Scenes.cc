#include "tools/pavona/scenes/Scenes.h"

#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/TemporaryHome.h"
#include "platform/TextMeasurer.h"

namespace pavona::scenes {

using namespace pavona::platform;

void registerAllScenes() {
  static const bool done = [] {
    auto& registry = SceneRegistry::shared();
    registerDemoScenes(registry);
    registerCandidateScenes(registry);
    registerExpressionScenes(registry);
    registerHostScenes(registry);
    registerAppScenes(registry);
    return true;
  }();
  (void)done;
}

bool withScene(const Scene& scene, const PaintOptions& options,
               const std::function<void(const ScenePicture&)>& use) {
  const std::string device = options.device.empty() ? scene.device : options.device;
  const DeviceProfile* profile = deviceProfileNamed(device);
  if (profile == nullptr) {
    Log::error("scenes", "unknown device " + device);
    return false;
  }
  bool painted = false;
  {
    // The home goes last: views and owners may still write settings while they go away.
    TemporaryHome home;
    RunLoop::setMain(nullptr);
    Environment::reset();
    Image::clearCache();
    Environment::apply(*profile);
    if (options.landscape.value_or(scene.landscape)) {
      Environment::setOrientation(Orientation::LandscapeLeft);
    }
    {
      ScenePicture picture = scene.build();
      if (picture.root != nullptr) {
        picture.root->layoutIfNeeded();
        use(picture);
        painted = true;
      }
    }
    RunLoop::setMain(nullptr);
    Environment::reset();
    Image::clearCache();
  }
  if (!painted) Log::error("scenes", scene.name + " built nothing");
  return painted;
}

bool paintScene(const Scene& scene, const PaintOptions& options, const std::filesystem::path& out) {
  bool written = false;
  bool built = withScene(scene, options, [&](const ScenePicture& picture) {
    written = Renderer::writePng(*picture.root, out, options.scale);
  });
  return built && written;
}

}  // namespace pavona::scenes
