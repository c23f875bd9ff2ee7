#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Renderer.h"
#include "platform/Scene.h"

namespace pavona::scenes {

/// Adds every layer's scenes to the shared registry (once).
void registerAllScenes();

// Each layer's scenes, one file each.
void registerDemoScenes(platform::SceneRegistry& registry);
void registerCandidateScenes(platform::SceneRegistry& registry);
void registerExpressionScenes(platform::SceneRegistry& registry);
void registerHostScenes(platform::SceneRegistry& registry);
void registerControllerScenes(platform::SceneRegistry& registry);
void registerAppScenes(platform::SceneRegistry& registry);

/// The width of the keyboard the host gives on the scene's device and orientation (a phone
/// application's on a tablet is the tablet's). Every picture of the keyboard or of a part of
/// it is this wide: one keyboard width per device.
double keyboardWidth();

/// Lets background work and what it hands back to the main loop run until both are idle (a
/// web page painted by its page process, for one).
void settlePictureWork();

/// Where and how to paint a scene; empty device means the scene's own.
struct PaintOptions {
  std::string device;
  std::optional<bool> landscape;
  double scale = 0;
};

/// Builds `scene` on a fresh main loop, home folder and device environment, runs `use` on the
/// picture while it is alive, then puts the environment back. False when the device is
/// unknown or the scene built nothing.
bool withScene(const platform::Scene& scene, const PaintOptions& options,
               const std::function<void(const platform::ScenePicture&)>& use);

/// Turns a built picture as the device turns to `landscape`: its host turns it where it has
/// one; any other takes `size` (the picture's size built straight that way) and the turn's one
/// pass over its tree. Then lets the work the turn started finish.
void turnPicture(const platform::ScenePicture& picture, bool landscape, platform::Size size);

/// Paints `scene` into a PNG file.
bool paintScene(const platform::Scene& scene, const PaintOptions& options,
                const std::filesystem::path& out);

/// One picture of the gallery.
struct GalleryEntry {
  std::string scene;
  std::string device;
  bool landscape = false;
  std::string file;  // relative to the gallery folder; empty when painting failed
  /// The scene painted earlier on the same device and orientation whose picture this one
  /// repeats byte for byte (`file` is that picture's then); empty for a picture of its own.
  std::string sameAs;
};

/// Paints every scene (or only `scenes`, when given) on every device profile (or only on
/// `devices`) in both orientations (or only in `landscape`'s), where the scene is for them,
/// into `dir` and writes `index.html` there: a grid of the pictures under their names. A picture
/// that repeats an earlier one of the same device and orientation byte for byte is not kept: the
/// index names the scene it repeats. Returns what it painted.
std::vector<GalleryEntry> paintGallery(const std::filesystem::path& dir, double scale = 0,
                                       const std::vector<std::string>& devices = {},
                                       const std::vector<std::string>& scenes = {},
                                       std::optional<bool> landscape = std::nullopt);

}  // namespace pavona::scenes
