#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/Label.h"
#include "platform/Renderer.h"
#include "platform/Scene.h"
#include "platform/TemporaryHome.h"
#include "tools/pavona/scenes/Scenes.h"

namespace pavona::scenes {
namespace {

using namespace pavona::platform;

// Every visible label with text below `view`.
void visibleLabels(const View& view, const std::function<void(const Label&)>& visit) {
  if (view.isHidden() || view.alpha() <= 0.01) return;
  if (const auto* label = dynamic_cast<const Label*>(&view); label != nullptr) {
    if (!label->text().empty()) visit(*label);
  }
  for (const auto& sub : view.subviews()) visibleLabels(*sub, visit);
}

TEST(ScenesTest, EverySceneOnItsDevicePaintsSomethingWithItsLabelsOnScreen) {
  registerAllScenes();
  auto scenes = SceneRegistry::shared().all();
  ASSERT_FALSE(scenes.empty());
  for (const auto* scene : scenes) {
    SCOPED_TRACE(scene->name);
    bool ran = withScene(*scene, {}, [&](const ScenePicture& picture) {
      const View& root = *picture.root;
      ASSERT_GT(root.frame().width(), 0);
      ASSERT_GT(root.frame().height(), 0);
      Bitmap bitmap = Renderer::render(root, 1, Color::whiteColor());
      std::set<std::uint32_t> colours(bitmap.pixels.begin(), bitmap.pixels.end());
      EXPECT_GT(colours.size(), 2u) << "the scene paints (almost) one colour";
      const Rect bounds = root.bounds();
      visibleLabels(root, [&](const Label& label) {
        SCOPED_TRACE(label.text());
        const Rect frame = label.convertRectToView(label.bounds(), &root);
        EXPECT_GT(frame.width(), 0);
        EXPECT_GT(frame.height(), 0);
        EXPECT_TRUE(frame.intersects(bounds)) << "label off the picture";
      });
    });
    EXPECT_TRUE(ran);
  }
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

// One test per device profile, so that the gallery's many pictures are painted side by side.
class GalleryTest : public testing::TestWithParam<std::string> {};

TEST_P(GalleryTest, PaintsEverySceneInBothOrientationsWithAnIndex) {
  TemporaryHome scratch;
  const auto dir = scratch.path() / "gallery";
  auto entries = paintGallery(dir, 1, {GetParam()});
  ASSERT_EQ(entries.size(), SceneRegistry::shared().all().size() * 2);
  std::ifstream index(dir / "index.html");
  std::stringstream html;
  html << index.rdbuf();
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.scene + " " + entry.device + (entry.landscape ? " landscape" : ""));
    EXPECT_EQ(entry.device, GetParam());
    ASSERT_FALSE(entry.file.empty());
    EXPECT_GT(std::filesystem::file_size(dir / entry.file), 100u);
    EXPECT_NE(html.str().find(entry.file), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, GalleryTest, testing::ValuesIn(deviceProfileNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name;
                           for (char c : info.param)
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

}  // namespace
}  // namespace pavona::scenes
