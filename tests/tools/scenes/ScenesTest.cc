#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "keyboard/data/KLResourceManager.h"
#include "platform/FileManager.h"
#include "platform/Label.h"
#include "platform/LogCapture.h"
#include "platform/Renderer.h"
#include "platform/Scene.h"
#include "platform/ScrollView.h"
#include "platform/TemporaryHome.h"
#include "tests/tools/ShellRun.h"
#include "tests/tools/scenes/SceneViews.h"
#include "tools/pavona/scenes/Scenes.h"

namespace pavona::scenes {
namespace {

using namespace pavona::platform;

using testing_support::fileText;

// Every visible label with text below `view`; what a list has scrolled out of its visible
// area (`shown`, in `root`'s coordinates) is not shown.
void visibleLabels(const View& view, const View& root, const std::optional<Rect>& shown,
                   const std::function<void(const Label&)>& visit) {
  if (view.isHidden() || view.alpha() <= 0.01) return;
  if (const auto* label = dynamic_cast<const Label*>(&view); label != nullptr) {
    const Rect frame = label->convertRectToView(label->bounds(), &root);
    if (!label->text().empty() && (!shown || frame.intersects(*shown))) visit(*label);
  }
  std::optional<Rect> inner = shown;
  if (dynamic_cast<const ScrollView*>(&view) != nullptr)
    inner = view.convertRectToView(view.bounds(), &root);
  for (const auto& sub : view.subviews()) visibleLabels(*sub, root, inner, visit);
}

TEST(ScenesTest, EverySceneOnItsDevicePaintsSomethingWithItsLabelsOnScreen) {
  registerAllScenes();
  auto scenes = SceneRegistry::shared().all();
  ASSERT_FALSE(scenes.empty());
  for (const auto* scene : scenes) {
    SCOPED_TRACE(scene->name);
    // Layout rules that cannot all hold leave frames where they were: a fault of the scene's
    // views, not a message for the terminal.
    LogCapture warnings(LogLevel::Warning);
    bool ran = withScene(*scene, {}, [&](const ScenePicture& picture) {
      const View& root = *picture.root;
      ASSERT_GT(root.frame().width(), 0);
      ASSERT_GT(root.frame().height(), 0);
      Bitmap bitmap = Renderer::render(root, 1, Color::whiteColor());
      std::set<std::uint32_t> colours(bitmap.pixels.begin(), bitmap.pixels.end());
      EXPECT_GT(colours.size(), 2u) << "the scene paints (almost) one colour";
      const Rect bounds = root.bounds();
      visibleLabels(root, root, std::nullopt, [&](const Label& label) {
        SCOPED_TRACE(label.text());
        const Rect frame = label.convertRectToView(label.bounds(), &root);
        EXPECT_GT(frame.width(), 0);
        EXPECT_GT(frame.height(), 0);
        EXPECT_TRUE(frame.intersects(bounds)) << "label off the picture";
      });
    });
    EXPECT_TRUE(ran);
    for (const std::string& line : warnings.lines()) {
      EXPECT_EQ(line.find("layout: "), std::string::npos) << line;
    }
  }
}

// A scene is for the device and orientation it is painted on by default; one named for the
// landscape is never upright, and one of the tablet panel or strip never on a phone (a phone
// application on a tablet shows the phone's panels).
TEST(ScenesTest, EverySceneIsForItsOwnDeviceAndTheOrientationItsNameGives) {
  registerAllScenes();
  auto named = [](const std::string& name, const std::string& part) {
    return name.find(part) != std::string::npos;
  };
  for (const auto* scene : SceneRegistry::shared().all()) {
    SCOPED_TRACE(scene->name);
    EXPECT_TRUE(scene->isFor(scene->device, scene->landscape));
    for (const std::string& device : deviceProfileNames()) {
      SCOPED_TRACE(device);
      if (named(scene->name, "-landscape")) {
        EXPECT_FALSE(scene->isFor(device, false));
      }
      const bool phone =
          std::find(phoneDevices().begin(), phoneDevices().end(), device) != phoneDevices().end();
      const bool tablet = (named(scene->name, "-tablet") && !named(scene->name, "on-tablet")) ||
                          named(scene->name, "ipad-") || named(scene->name, "-ipad");
      if (phone && tablet) {
        EXPECT_FALSE(scene->isFor(device, false));
        EXPECT_FALSE(scene->isFor(device, true));
      }
    }
  }
  const Scene* expanded = SceneRegistry::shared().find("host/ninekey-expanded");
  ASSERT_NE(expanded, nullptr);
  EXPECT_FALSE(expanded->isFor("ipad", false));
}

TEST(ScenesTest, UnknownDeviceBuildsNothing) {
  registerAllScenes();
  const Scene* scene = SceneRegistry::shared().find("demo/keyboard");
  ASSERT_NE(scene, nullptr);
  bool used = false;
  EXPECT_FALSE(withScene(*scene, PaintOptions{"nokia", std::nullopt, 0},
                         [&](const ScenePicture&) { used = true; }));
  EXPECT_FALSE(used);
}

// What the keyboard keeps for the process (its resource manager with the images it loaded
// and the paths of its files) follows the scene: painted after a scene on another device, a
// scene shows the images of its own device's scale and reads its files from its own home.
TEST(ScenesTest, ASceneAfterOneOnAnotherDeviceUsesItsOwnScaleAndHome) {
  registerAllScenes();
  const Scene* scene = SceneRegistry::shared().find("candidates/bar-words-5");
  ASSERT_NE(scene, nullptr);
  const struct {
    const char* first;
    const char* second;
    double scale;
  } cases[] = {{"iphone4s", "iphone6plus", 3}, {"iphone6plus", "iphone5", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.second);
    std::string earlierHome;
    ASSERT_TRUE(withScene(*scene, {c.first, false, 1}, [&](const ScenePicture&) {
      earlierHome = FileManager::documentsDirectory().string();
      ASSERT_NE(KLResourceManager::sharedManager()->candidateExpandImage(), nullptr);
    }));
    ASSERT_TRUE(withScene(*scene, {c.second, false, 1}, [&](const ScenePicture&) {
      auto manager = KLResourceManager::sharedManager();
      ASSERT_NE(manager->candidateExpandImage(), nullptr);
      EXPECT_EQ(manager->candidateExpandImage()->scale(), c.scale);
      EXPECT_EQ(manager->userDictPath().rfind(earlierHome, 0), std::string::npos)
          << manager->userDictPath();
    }));
  }
}

// One test per device profile, so that the gallery's many pictures are painted side by side.
class GalleryTest : public testing::TestWithParam<std::string> {};

TEST_P(GalleryTest, PaintsEverySceneInBothOrientationsWithAnIndex) {
  TemporaryHome scratch;
  const auto dir = scratch.path() / "gallery";
  auto entries = paintGallery(dir, 1, {GetParam()});
  std::size_t places = 0;
  for (const auto* scene : SceneRegistry::shared().all())
    places += (scene->isFor(GetParam(), false) ? 1 : 0) + (scene->isFor(GetParam(), true) ? 1 : 0);
  ASSERT_GT(places, 0u);
  ASSERT_EQ(entries.size(), places);
  std::ifstream index(dir / "index.html");
  std::stringstream html;
  html << index.rdbuf();
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.scene + " " + entry.device + (entry.landscape ? " landscape" : ""));
    EXPECT_EQ(entry.device, GetParam());
    const Scene* scene = SceneRegistry::shared().find(entry.scene);
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->isFor(entry.device, entry.landscape));
    ASSERT_FALSE(entry.file.empty());
    EXPECT_GT(std::filesystem::file_size(dir / entry.file), 100u);
    EXPECT_NE(html.str().find(entry.file), std::string::npos);
  }

  // No picture is kept twice: a repeat of an earlier one names that scene and shows its file.
  std::map<std::pair<bool, std::string>, std::string> kept;   // picture -> scene
  std::map<std::pair<bool, std::string>, std::string> files;  // scene -> its file
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.scene + (entry.landscape ? " landscape" : ""));
    if (!entry.sameAs.empty()) {
      EXPECT_EQ(entry.file, (files[{entry.landscape, entry.sameAs}]));
      continue;
    }
    files[{entry.landscape, entry.scene}] = entry.file;
    auto [it, fresh] = kept.try_emplace({entry.landscape, fileText(dir / entry.file)}, entry.scene);
    EXPECT_TRUE(fresh) << "the same picture as " << it->second;
  }

  // A scene in the gallery looks as it does painted again after another scene: nothing one
  // scene leaves behind (an alert, a window, a setting) shows in the next. A sample, turning
  // with the device: one portrait scene in ten.
  const auto& devices = deviceProfileNames();
  const auto turn = static_cast<std::size_t>(std::find(devices.begin(), devices.end(), GetParam()) -
                                             devices.begin());
  std::size_t portrait = 0;
  for (const auto& entry : entries) {
    if (entry.landscape) continue;
    if (portrait++ % 10 != turn % 10) continue;
    SCOPED_TRACE(entry.scene + " " + entry.device);
    const Scene* scene = SceneRegistry::shared().find(entry.scene);
    ASSERT_NE(scene, nullptr);
    const auto again = scratch.path() / "again.png";
    ASSERT_TRUE(paintScene(*scene, {entry.device, false, 1}, again));
    EXPECT_TRUE(fileText(dir / entry.file) == fileText(again))
        << "painted in the gallery it differs from the scene painted after another one";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, GalleryTest, testing::ValuesIn(deviceProfileNames()),
                         [](const auto& info) { return testNameOf(info.param); });

}  // namespace
}  // namespace pavona::scenes
