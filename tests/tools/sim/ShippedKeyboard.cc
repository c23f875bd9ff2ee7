/*
 * Gives tests the real keyboard on the shipped data. A model home is made once per process by
 * letting a keyboard do its first start, and each ShippedKeyboard then copies it into its own
 * temporary home. Before its SimKeyboard starts, it drops the shared search objects and main run
 * loop and writes the starting settings. Teardown destroys the SimKeyboard first, then drops
 * shared search while the copied home still exists.
 */
#include "tests/tools/sim/ShippedKeyboard.h"

#include <cstdlib>
#include <filesystem>
#include <random>

#include "keyboard/data/KLDataOperate.h"
#include "keyboard/data/KLEngineDecoder.h"
#include "keyboard/data/KLNineKeySearchPool.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "platform/Alert.h"
#include "platform/FileManager.h"
#include "platform/RunLoop.h"
#include "platform/Scene.h"
#include "platform/SettingsStore.h"
#include "tools/pavona/sim/KeyboardFactory.h"

namespace pavona::sim {
namespace {

namespace fs = std::filesystem;

// A home folder with the shipped data installed, made by the keyboard's own first start.
class ModelHome {
 public:
  ModelHome() {
    std::random_device rd;
    // A random suffix gives separate processes making a model home at once separate folders.
    path_ = fs::temp_directory_path() / ("pavona-model-home-" + std::to_string(rd()));
    const fs::path previous = platform::FileManager::homeDirectory();
    platform::FileManager::setHomeDirectory(path_);
    platform::SettingsStore::setStandard(nullptr);
    platform::SettingsStore::setAppGroup(nullptr);
    startingSettings("qwerty");
    { SimKeyboard first(keyboardControllerFactory(), platform::DeviceProfile::iPhone6(), false); }
    // Run while the model home is still current, so the decoder's closing write lands there.
    dropSharedSearch();
    platform::SettingsStore::setStandard(nullptr);
    platform::SettingsStore::setAppGroup(nullptr);
    platform::FileManager::setHomeDirectory(previous);
  }
  ~ModelHome() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

const fs::path& modelHome() {
  // Built on first call, then shared by every keyboard of the process; its destructor removes the
  // folder at exit.
  static ModelHome home;
  return home.path();
}

}  // namespace

void dropSharedSearch() {
  settleBackgroundWork();
  KLDataOperate::setDataOperate(nullptr);
  KLNineKeySearchPool::setDefaultPool(nullptr);
  KLEngineDecoder::close();
  KLResourceManager::setSharedManager(nullptr);
  KLDeviceUtil::resetForTesting();
}

void startingSettings(const std::string& panel) {
  platform::Environment::setFullAccess(true);
  // "ninekey" stores 0; any other panel name stores 1.
  platform::SettingsStore::standard()->setInteger(panel == "ninekey" ? 0 : 1, "keyboard_switch");
  platform::SettingsStore::standard()->synchronize();
  // Nothing listens there: server requests fail at once instead of waiting for a network.
  platform::SettingsStore::appGroup()->setString("http://127.0.0.1:9", "server_base_url");
  platform::SettingsStore::appGroup()->synchronize();
}

ShippedKeyboard::ShippedKeyboard() : ShippedKeyboard(Options{}) {}

ShippedKeyboard::ShippedKeyboard(const Options& options) : options_(options) {
  const fs::path& model = modelHome();
  platform::Alert::reset();  // the model's first start asked too
  platform::SettingsStore::setStandard(nullptr);
  platform::SettingsStore::setAppGroup(nullptr);
  // home_ is built before this body runs, so the copy fills the keyboard's own temporary folder.
  fs::copy(model, home_.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  dropSharedSearch();
  platform::RunLoop::setMain(nullptr);
  startingSettings(options.panel);
  // An unknown device name falls back to the iPhone 6 profile.
  const platform::DeviceProfile* device = platform::deviceProfileNamed(options.device);
  sim_ = std::make_unique<SimKeyboard>(keyboardControllerFactory(),
                                       device ? *device : platform::DeviceProfile::iPhone6(),
                                       options.landscape, options.settleAtStart);
}

ShippedKeyboard::~ShippedKeyboard() {
  sim_.reset();
  // Closing the decoder writes its user dictionary while this home still exists.
  dropSharedSearch();
  platform::RunLoop::setMain(nullptr);
}

std::string ShippedKeyboard::simOptions() const {
  // Default options give "--device iphone6 --panel qwerty"; landscape adds " --landscape" after
  // the device.
  return "--device " + options_.device + (options_.landscape ? " --landscape" : "") + " --panel " +
         options_.panel;
}

}  // namespace pavona::sim
