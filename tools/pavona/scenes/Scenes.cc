#include "tools/pavona/scenes/Scenes.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <utility>

#include <signal.h>
#include <unistd.h>

#include "keyboard/data/KLResourceManager.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLSizeUtil.h"
#include "platform/AddressBook.h"
#include "platform/Alert.h"
#include "platform/Analytics.h"
#include "platform/DispatchQueue.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/PhotoAlbum.h"
#include "platform/PushService.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/ShareKit.h"
#include "platform/TemporaryHome.h"
#include "platform/Termination.h"
#include "platform/TextMeasurer.h"
#include "platform/TouchDispatcher.h"
#include "platform/UrlOpener.h"

namespace pavona::scenes {

using namespace pavona::platform;

void registerAllScenes() {
  static const bool done = [] {
    auto& registry = SceneRegistry::shared();
    registerDemoScenes(registry);
    registerCandidateScenes(registry);
    registerExpressionScenes(registry);
    registerHostScenes(registry);
    registerControllerScenes(registry);
    registerAppScenes(registry);
    return true;
  }();
  (void)done;
}

namespace {

// What one scene may leave in the process for the next: its alerts, what the system
// services recorded, the main loop, the device and the cached images, and what the keyboard
// keeps of its device and its host: the device kind, the host's orientation and the size of
// its input view (read through a controller an earlier scene made), and the resource manager,
// whose images were loaded at an earlier device's scale and whose paths point into an earlier
// scene's home. A scene starts from none of it.
void forgetEarlierScenes() {
  RunLoop::setMain(nullptr);
  Alert::reset();
  PhotoAlbum::reset();
  UrlOpener::reset();
  ShareKit::reset();
  AddressBook::reset();
  PushService::reset();
  Analytics::reset();
  Environment::reset();
  Image::clearCache();
  KLDeviceUtil::resetForTesting();
  KLSizeUtil::setHostState({});
  KLSizeUtil::setInputViewSize({}, {});
  KLResourceManager::setSharedManager(nullptr);
}

// The host as the controller finds it when it appears: a phone application on a tablet is
// given the tablet's width, and every keyboard view reads it.
void installHost() {
  if (!Environment::profile().hostKeyboardWidth) return;
  KLSizeUtil::setHostState({nullptr, [] { return true; }});
  KLSizeUtil::setInputViewSize(nullptr, [] { return Environment::hostKeyboardWidth(); });
}

// Where the scenes' own homes are made: <home>/Library/Caches/scenes. Those of programs that
// ended without removing theirs (killed) are removed first.
std::filesystem::path sceneHomesFolder() {
  const std::filesystem::path folder = FileManager::cachesDirectory() / "scenes";
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with("scene-")) continue;
    const long pid = std::strtol(name.c_str() + 6, nullptr, 10);
    if (pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) continue;
    std::error_code ignored;
    std::filesystem::remove_all(it->path(), ignored);
  }
  return folder;
}

}  // namespace

double keyboardWidth() { return Environment::hostKeyboardWidth(); }

void settlePictureWork() {
  for (int round = 0; round < 50; ++round) {
    const bool idle = DispatchQueue::waitUntilAllIdle(10);
    if (RunLoop::main()->runPending() == 0 && idle) break;
  }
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
    // The home goes last: views and owners may still write settings while they go away. It
    // lies in the home folder, as everything the program writes does.
    const std::filesystem::path scenes = sceneHomesFolder();
    TemporaryHome home(scenes, "scene-" + std::to_string(::getpid()) + "-");
    forgetEarlierScenes();
    Environment::apply(*profile);
    if (options.landscape.value_or(scene.landscape)) {
      Environment::setOrientation(Orientation::LandscapeLeft);
    }
    installHost();
    {
      ScenePicture picture = scene.build();
      if (picture.root != nullptr) {
        picture.root->layoutIfNeeded();
        use(picture);
        painted = true;
      }
    }
    forgetEarlierScenes();
  }
  if (!painted) Log::error("scenes", scene.name + " built nothing");
  return painted;
}

void turnPicture(const ScenePicture& picture, bool landscape, Size size) {
  const Orientation orientation = landscape ? Orientation::LandscapeLeft : Orientation::Portrait;
  if (picture.turn) {
    picture.turn(orientation);
  } else {
    // The system lets go of every finger on a turn.
    TouchDispatcher::cancelTouchesWithin(*picture.root);
    Environment::setOrientation(orientation);
    picture.root->setFrame({picture.root->frame().origin, size});
    View::propagateTraitChange(*picture.root);
  }
  picture.root->layoutIfNeeded();
  settlePictureWork();
  picture.root->layoutIfNeeded();
}

bool paintScene(const Scene& scene, const PaintOptions& options, const std::filesystem::path& out) {
  bool written = false;
  bool built = withScene(scene, options, [&](const ScenePicture& picture) {
    written = Renderer::writePng(*picture.root, out, options.scale);
  });
  return built && written;
}

namespace {

std::string htmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string fileName(const std::string& scene, const std::string& device, bool landscape) {
  std::string name = scene;
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return name + "--" + device + (landscape ? "-landscape" : "-portrait") + ".png";
}

}  // namespace

std::vector<GalleryEntry> paintGallery(const std::filesystem::path& dir, double scale,
                                       const std::vector<std::string>& devices,
                                       const std::vector<std::string>& scenes,
                                       std::optional<bool> landscape) {
  registerAllScenes();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::vector<GalleryEntry> entries;
  // The pictures kept so far (their entries), by device and orientation and by a hash of their
  // bytes.
  std::map<std::pair<std::string, bool>, std::multimap<std::size_t, std::size_t>> kept;
  for (const Scene* scene : SceneRegistry::shared().all()) {
    if (!scenes.empty() && std::find(scenes.begin(), scenes.end(), scene->name) == scenes.end())
      continue;
    for (const std::string& device : devices.empty() ? deviceProfileNames() : devices) {
      for (bool turned : {false, true}) {
        if (landscape.value_or(turned) != turned || !scene->isFor(device, turned)) continue;
        // A signal's end is taken between pictures: the index lists what was painted so far.
        if (Termination::requested()) break;
        GalleryEntry entry{scene->name, device, turned, fileName(scene->name, device, turned), {}};
        if (!paintScene(*scene, {device, turned, scale}, dir / entry.file)) {
          entry.file.clear();
        } else {
          const std::string bytes = fileBytes(dir / entry.file);
          auto& same = kept[{device, turned}];
          const std::size_t hash = std::hash<std::string>{}(bytes);
          for (auto [it, end] = same.equal_range(hash); it != end; ++it) {
            const GalleryEntry& earlier = entries[it->second];
            if (fileBytes(dir / earlier.file) != bytes) continue;
            std::filesystem::remove(dir / entry.file, ec);
            entry.file = earlier.file;
            entry.sameAs = earlier.scene;
            break;
          }
          if (entry.sameAs.empty()) same.emplace(hash, entries.size());
        }
        entries.push_back(std::move(entry));
      }
    }
  }
  std::ofstream html(dir / "index.html");
  html << "<!doctype html>\n<meta charset=\"utf-8\">\n<title>Pavona scenes</title>\n"
          "<style>body{font:14px sans-serif;margin:16px}section{margin-bottom:32px}"
          "div.grid{display:flex;flex-wrap:wrap;gap:12px;align-items:flex-start}"
          "figure{margin:0}img{max-width:480px;border:1px solid #ccc}"
          "figcaption{color:#555}</style>\n";
  std::string current;
  for (const auto& entry : entries) {
    if (entry.scene != current) {
      if (!current.empty()) html << "</div></section>\n";
      current = entry.scene;
      const Scene* scene = SceneRegistry::shared().find(entry.scene);
      html << "<section><h2>" << htmlEscape(entry.scene) << "</h2><p>"
           << htmlEscape(scene != nullptr ? scene->description : "") << "</p><div class=grid>\n";
    }
    std::string caption = entry.device + (entry.landscape ? " landscape" : " portrait");
    html << "<figure>";
    if (entry.file.empty()) {
      html << "<p>(not painted)</p>";
    } else if (!entry.sameAs.empty()) {
      html << "<p>the same picture as " << htmlEscape(entry.sameAs) << "</p>";
    } else {
      html << "<a href=\"" << entry.file << "\"><img src=\"" << entry.file << "\" alt=\""
           << htmlEscape(entry.scene + " " + caption) << "\"></a>";
    }
    html << "<figcaption>" << htmlEscape(caption) << "</figcaption></figure>\n";
  }
  if (!current.empty()) html << "</div></section>\n";
  return entries;
}

}  // namespace pavona::scenes
