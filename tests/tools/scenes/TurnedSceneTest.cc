// Every scene the gallery knows follows a turn: built straight, turned, it paints as it paints
// built straight in the new orientation, and turned back as it painted before; or, where the
// rule is that it closes on a turn, as the scene with it closed. Every device, both ways.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Bitmap.h"
#include "platform/Renderer.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "tests/tools/PictureDifference.h"
#include "tests/tools/scenes/SceneViews.h"
#include "tools/pavona/scenes/Scenes.h"

namespace pavona::scenes {
namespace {

using platform::Bitmap;
using platform::Renderer;
using platform::Scene;
using platform::ScenePicture;
using testing_support::differingShare;
using testing_support::kDifferingShare;

// Scenes a turn cannot drive, by the start of their names, and why.
const std::map<std::string_view, std::string_view> kNotTurned = {
    {"app/", "the containing application's pages: no keyboard, no turn of the keyboard's"},
    {"candidates/",
     "parts of the bar placed by the scene as their key panel places them: the panel lays "
     "them out anew on a turn (the host/ scenes show them there)"},
    {"demo/", "plain kit views placed at fixed points by the scene"},
    {"expressions/share-page", "the containing application's share page"},
    // The scene gives the People group as many emoji as fill whole rows of the page in the
    // orientation it is built in: turned, the page holds the other orientation's count.
    {"expressions/emoji-tab", "the emoji list is made for the orientation built in"},
    {"expressions/emoji-history", "the emoji list is made for the orientation built in"},
    {"expressions/full-access-hint", "the emoji list is made for the orientation built in"},
    {"expressions/toast", "the emoji list is made for the orientation built in"},
};

// Scenes whose picture a turn closes (a list the bar opened, a pop-up, a held card or key,
// the quick settings), and the scenes that show what is left.
const std::map<std::string_view, std::string_view> kClosesTo = {
    {"host/26key-symbols", "host/26key-chinese"},
    {"host/26key-at", "host/26key-english"},
    {"host/26key-bubble-g", "host/26key-chinese"},
    {"host/26key-bubble-p", "host/26key-chinese"},
    {"host/26key-bubble-q", "host/26key-chinese"},
    {"host/26key-longpress", "host/26key-english"},
    {"host/26key-longpress-p", "host/26key-english"},
    {"host/26key-longpress-q", "host/26key-english"},
    {"host/longpress-p", "host/26key-english"},
    {"host/longpress-q", "host/26key-english"},
    {"host/time-popup", "host/26key-chinese"},
    {"host/date-popup", "host/26key-chinese"},
    {"host/mail-popup", "host/26key-chinese"},
    {"host/ninekey-symbols", "host/ninekey"},
    {"host/ninekey-emoticons", "host/ninekey"},
    {"host/ninekey-longpress", "host/ninekey"},
    {"host/ninekey-longpress-iphone5", "host/ninekey"},
    {"host/quick-settings", "host/keyboard-ninekey"},
    {"host/quick-settings-landscape", "host/keyboard-ninekey"},
    {"host/quick-settings-tablet", "host/keyboard-ninekey"},
    {"host/quick-settings-26key", "host/keyboard-26key"},
    {"host/ipad-panel-26key-symbols", "host/26key-chinese-tablet"},
    {"host/ipad-panel-26key-at", "host/26key-english-tablet"},
};

// Scenes that share a name with another orientation's scene but show something else, and so
// are no picture of it turned.
const std::map<std::string_view, std::string_view> kNotKin = {
    {"host/ipad-panel-26key-landscape", "the QWERTY panel on the other side, on the mini"},
};

// Each device's scenes run in this many tests (every kShards-th scene in each), to keep each
// well under a minute in the sanitizer build.
constexpr int kShards = 8;

// Whether `word` only says where a scene is shown ("landscape", "tablet", a device's name):
// "host/ninekey-iphone5" and "host/ninekey-landscape" are pictures of "host/ninekey".
bool placeWord(std::string_view word) {
  if (word == "landscape" || word == "tablet") return true;
  return std::ranges::find(platform::deviceProfileNames(), word) !=
         platform::deviceProfileNames().end();
}

// `name` without the place words at its end.
std::string placeless(std::string name) {
  for (auto dash = name.rfind('-'); dash != std::string::npos && dash > name.find('/');
       dash = name.rfind('-')) {
    if (!placeWord(std::string_view(name).substr(dash + 1))) break;
    name.erase(dash);
  }
  return name;
}

// The scene that shows `name` built straight on `device` in the orientation asked: the scene
// itself where it is for it, else the first of its kin ("host/26key-chinese",
// "host/26key-chinese-landscape-iphone6", ...) that is; null when none is.
const Scene* straightScene(const std::string& name, const std::string& device, bool landscape) {
  const auto& registry = platform::SceneRegistry::shared();
  if (const Scene* scene = registry.find(name); scene && scene->isFor(device, landscape))
    return scene;
  if (kNotKin.contains(name)) return nullptr;
  const std::string base = placeless(name);
  for (const Scene* scene : registry.all()) {
    if (kNotKin.contains(scene->name) || name == scene->name) continue;
    if (placeless(scene->name) == base && scene->isFor(device, landscape)) return scene;
  }
  return nullptr;
}

struct Picture {
  Bitmap pixels;
  std::string png;
};

Picture picture(const ScenePicture& built) {
  return {Renderer::render(*built.root, 1), Renderer::pngData(*built.root, 1).value_or("")};
}

// Where failing pictures go when PAVONA_TURN_SHOTS names a folder (to look at them).
void keep(const Picture& shown, const Picture& wanted, std::string name) {
  const char* folder = std::getenv("PAVONA_TURN_SHOTS");
  if (folder == nullptr) return;
  for (char& c : name) {
    if (c == ' ' || c == ':' || c == '/') c = '_';
  }
  std::filesystem::create_directories(folder);
  for (const auto& [p, suffix] : {std::pair{&shown, "-shown.png"}, {&wanted, "-wanted.png"}})
    std::ofstream(std::filesystem::path(folder) / (name + suffix), std::ios::binary) << p->png;
}

class TurnedSceneTest : public testing::TestWithParam<std::tuple<std::string, int>> {};

TEST_P(TurnedSceneTest, EverySceneTurnedPaintsAsBuiltStraightAndTurnedBackAsBefore) {
  const std::string device = std::get<0>(GetParam());
  const int shard = std::get<1>(GetParam());
  registerAllScenes();
  const auto all = platform::SceneRegistry::shared().all();
  for (std::size_t index = shard; index < all.size(); index += kShards) {
    const Scene& scene = *all[index];
    if (std::ranges::any_of(kNotTurned,
                            [&](const auto& entry) { return scene.name.starts_with(entry.first); }))
      continue;
    const auto closes = kClosesTo.find(scene.name);
    const std::string after = closes == kClosesTo.end() ? scene.name : std::string(closes->second);
    // What each orientation shows built straight (the scene, or what is left once it closed),
    // and its size; a scene with no picture in the other orientation is not turned.
    const Scene* straight[2] = {straightScene(after, device, false),
                                straightScene(after, device, true)};
    if (straight[0] == nullptr || straight[1] == nullptr) continue;
    Picture wanted[2];
    platform::Size size[2];
    for (bool landscape : {false, true}) {
      EXPECT_TRUE(withScene(*straight[landscape], {device, landscape, 1},
                            [&](const ScenePicture& built) {
                              wanted[landscape] = picture(built);
                              size[landscape] = built.root->frame().size;
                            }))
          << straight[landscape]->name;
    }
    for (bool landscape : {false, true}) {
      if (!scene.isFor(device, landscape)) continue;
      withScene(scene, {device, landscape, 1}, [&](const ScenePicture& built) {
        std::string steps = scene.name + " on " + device + (landscape ? " landscape" : " portrait");
        for (bool to : {!landscape, landscape}) {
          turnPicture(built, to, size[to]);
          steps += to ? ", turned sideways" : ", turned upright";
          const Picture shown = picture(built);
          const double share = differingShare(shown.pixels, wanted[to].pixels);
          if (share > kDifferingShare) {
            keep(shown, wanted[to], steps);
            ADD_FAILURE() << steps << ": " << share * 100 << "% of the pixels differ from "
                          << straight[to]->name << " built straight";
          }
        }
      });
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, TurnedSceneTest,
                         testing::Combine(testing::ValuesIn(platform::deviceProfileNames()),
                                          testing::Range(0, kShards)),
                         [](const auto& info) {
                           return testNameOf(std::get<0>(info.param)) + "_" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace pavona::scenes
