/*
 * Sets up the "shot" subcommand. addShotCommand binds its options to one file-level ShotOptions
 * and declares which may not be combined; runShotCommand, run after parsing, acts on them. It
 * takes one of three paths: --list prints the registered scenes, --all paints a gallery into a
 * folder once it can be made and written, and otherwise one scene is painted into the --out PNG.
 * Scenes are registered first in runShotCommand, so no lookup works before that.
 */
#include "tools/pavona/ShotCommand.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Termination.h"
#include "tools/pavona/CommandLine.h"
#include "tools/pavona/Elapsed.h"
#include "tools/pavona/HomeFolder.h"
#include "tools/pavona/scenes/Scenes.h"
#include "tools/pavona/sim/PngFile.h"

namespace pavona::tools {
namespace {

// The parsed values of the shot command; addShotCommand binds each of its options to one of these
// fields.
struct ShotOptions {
  std::string out = "shot.png";
  std::string scene;
  std::string device;
  bool landscape = false;
  bool portrait = false;
  bool list = false;
  std::string all;
  // 0 stays when --scale is not given, a value kScale never lets through, so it marks "no scale
  // chosen".
  double scale = 0;
  // Whether --scene appeared at all, which its text alone cannot tell when it is given empty; set
  // in the callback after parsing.
  bool sceneGiven = false;
} options;

}  // namespace

CLI::App* addShotCommand(CLI::App& app) {
  auto* shot = app.add_subcommand("shot", "Paint a named scene into a PNG");
  auto* scene = shot->add_option("--scene,-s", options.scene, "Scene to paint (--list names them)");
  auto* list = shot->add_flag("--list", options.list, "List the scenes and stop");
  auto* all =
      shot->add_option("--all", options.all,
                       "Paint every scene on every device and orientation into this folder, with "
                       "an index.html (only the --scene, --device and --landscape or --portrait "
                       "given)")
          ->check(nonEmpty("a folder"));
  auto* out =
      shot->add_option("--out,-o", options.out, "PNG file to write")->check(nonEmpty("a PNG file"));
  auto* device =
      shot->add_option("--device", options.device, "Device profile (default: the scene's own)")
          ->check(oneOf(platform::deviceProfileNames(), "a device"));
  auto* landscape = shot->add_flag("--landscape", options.landscape, "Turn the device");
  auto* portrait = shot->add_flag("--portrait", options.portrait, "Hold the device upright")
                       ->excludes(landscape);
  auto* scale =
      shot->add_option("--scale", options.scale, "Pixels per point (default: the device's)")
          ->check(kScale);
  // What a way of running does not use is refused, not dropped: --list paints nothing, and the
  // gallery names its own files.
  for (CLI::Option* unused : {scene, all, out, device, landscape, portrait, scale})
    list->excludes(unused);
  all->excludes(out);
  shot->callback([shot] { options.sceneGiven = shot->count("--scene") > 0; });
  return shot;
}

int runShotCommand() {
  scenes::registerAllScenes();
  auto& registry = platform::SceneRegistry::shared();
  if (options.list) {
    for (const auto* scene : registry.all()) {
      std::cout << scene->name << "\t" << scene->description << "\n";
    }
    return 0;
  }
  // A home that cannot be used is said as every command says it, before any picture.
  if (!prepareHomeFolder("shot")) return kFailed;
  if (!options.all.empty()) {
    // A named scene that does not exist is refused before any folder is made.
    if (options.sceneGiven && registry.find(options.scene) == nullptr) {
      std::cerr << "pavona shot: no scene called \"" << platform::Log::escape(options.scene)
                << "\" (see --list)\n";
      return kUsageError;
    }
    // A folder that cannot take the pictures is said once, not once for each of them.
    std::error_code ec;
    // Made by another program meanwhile: false, and no error.
    if (!std::filesystem::is_directory(options.all, ec) &&
        !std::filesystem::create_directories(options.all, ec) &&
        (ec || !std::filesystem::is_directory(options.all, ec))) {
      std::cerr << "pavona shot: cannot create the folder "
                << platform::Log::escape(options.all, platform::Log::kWholePath) << ": "
                << (ec ? ec.message() : "a file is in its place") << "\n";
      return kFailed;
    }
    if (const int error = writeErrorIn(options.all); error != 0) {
      std::cerr << "pavona shot: cannot write into the folder "
                << platform::Log::escape(options.all, platform::Log::kWholePath) << ": "
                << std::strerror(error) << "\n";
      return kFailed;
    }
    std::optional<bool> turned;
    // Empty means every orientation; at most one flag can be set, as they exclude each other, and
    // true means landscape.
    if (options.landscape || options.portrait) turned = options.landscape;
    // An empty list of devices or scenes leaves the choice to paintGallery; a given --device or
    // --scene narrows it to that one.
    auto entries = scenes::paintGallery(
        options.all, options.scale,
        options.device.empty() ? std::vector<std::string>{} : std::vector{options.device},
        options.sceneGiven ? std::vector{options.scene} : std::vector<std::string>{}, turned);
    // Ended by a signal: nothing more is said (the index lists what was painted).
    if (platform::Termination::requested()) return kFailed;
    // An entry with no file failed, and one with a sameAs repeats another: 10 entries with 1
    // failed and 2 repeats print "7 pictures, 2 the same as another scene's, 1 failed" and return
    // kFailed.
    int failed = 0, repeats = 0;
    for (const auto& entry : entries) {
      failed += entry.file.empty() ? 1 : 0;
      repeats += entry.sameAs.empty() ? 0 : 1;
    }
    std::cout << platform::Log::escape(options.all, platform::Log::kWholePath)
              << "/index.html: " << entries.size() - failed - repeats << " pictures";
    if (repeats > 0) std::cout << ", " << repeats << " the same as another scene's";
    if (failed > 0) std::cout << ", " << failed << " failed";
    std::cout << "\n";
    return failed > 0 ? kFailed : 0;
  }
  // One scene to paint: --scene must have been given, and must name a registered scene.
  if (!options.sceneGiven) {
    std::cerr << "pavona shot: which scene? give --scene NAME (pavona shot --list names them)\n";
    return kUsageError;
  }
  const platform::Scene* scene = registry.find(options.scene);
  if (scene == nullptr) {
    std::cerr << "pavona shot: no scene called \"" << platform::Log::escape(options.scene)
              << "\" (see --list)\n";
    return kUsageError;
  }
  scenes::PaintOptions paint;
  paint.device = options.device;
  // With neither flag the orientation stays unset, so value_or below falls back to the scene's
  // own.
  if (options.landscape) paint.landscape = true;
  if (options.portrait) paint.landscape = false;
  paint.scale = options.scale;
  const std::string device = paint.device.empty() ? scene->device : paint.device;
  const bool landscape = paint.landscape.value_or(scene->landscape);
  // The device and orientation actually used, given or the scene's, must be ones the scene is made
  // for.
  if (!scene->isFor(device, landscape)) {
    std::cerr << "pavona shot: " << scene->name << " is not a picture of " << device << " in "
              << (landscape ? "landscape" : "portrait") << "\n";
    return kUsageError;
  }
  const auto start = std::chrono::steady_clock::now();
  std::optional<std::string> failed;
  // withScene hands the built picture to the lambda; a write error comes back in `failed`, while a
  // false result means the scene could not be built and has said why.
  const bool built = scenes::withScene(*scene, paint, [&](const platform::ScenePicture& picture) {
    failed = sim::writePngFile(*picture.root, options.out, paint.scale);
  });
  if (!built) return kFailed;  // said by the scene
  if (failed) {
    std::cerr << "pavona shot: " << *failed << "\n";
    return kFailed;
  }
  logDone("scenes",
          scene->name + " painted (" + device + ", " + (landscape ? "landscape" : "portrait") + ")",
          start);
  std::cout << platform::Log::escape(options.out, platform::Log::kWholePath) << "\n";
  return 0;
}

}  // namespace pavona::tools
