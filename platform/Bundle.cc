/*
 * Holds the process-wide main bundle and resolves resource paths inside a bundle folder. The main
 * bundle is made on first use from $PAVONA_BUNDLE_DIR when it is set and non-empty, else from the
 * build's default folder, and setMain swaps it through the same Shared holder. A bundle's info
 * dictionary starts from built-in product keys that the folder's Info.plist may override. Lookups
 * reject names and folders that could step outside the resource folder, then return a path only
 * when a file exists there.
 */
#include "platform/Bundle.h"

#include <cstdlib>
#include <mutex>

#include "platform/FileManager.h"
#include "platform/PropertyList.h"
#include "platform/Shared.h"

#ifndef PAVONA_VERSION
#error "PAVONA_VERSION must be defined by the build"
#endif
#ifndef PAVONA_DEFAULT_BUNDLE_DIR
#error "PAVONA_DEFAULT_BUNDLE_DIR must be defined by the build"
#endif

namespace pavona::platform {
namespace {

// Factory handed to the Shared holder, which calls it when a bundle is first needed.
std::shared_ptr<Bundle> makeDefault() {
  const char* env = std::getenv("PAVONA_BUNDLE_DIR");
  return std::make_shared<Bundle>(env && *env ? env : PAVONA_DEFAULT_BUNDLE_DIR);
}

// A function-local static, so the holder is built on first use.
Shared<Bundle>& mainBundle() {
  static Shared<Bundle> bundle(makeDefault);
  return bundle;
}

// A name must stay inside the bundle: no separators, no "..".
bool isPlainName(std::string_view s) {
  // An empty string passes this check, which lets `type` be empty; `name` is tested for emptiness
  // separately.
  return s.find('/') == std::string_view::npos && s != ".." && s != ".";
}

}  // namespace

Bundle::Bundle(std::filesystem::path resourcePath) : resourcePath_(std::move(resourcePath)) {
  // Built-in values go in first so that any matching key from Info.plist replaces them.
  info_["CFBundleShortVersionString"] = PAVONA_VERSION;
  info_["CFBundleVersion"] = PAVONA_VERSION;
  info_["CFBundleIdentifier"] = "com.pavona.keyboard";
  info_["CFBundleName"] = "Pavona";
  // A missing or unreadable Info.plist, or one whose top level is not a dictionary, leaves only
  // the built-in keys.
  if (auto plist = PropertyList::readFile(resourcePath_ / "Info.plist")) {
    if (const auto* dict = plist->dictionary()) {
      for (const auto& [key, value] : *dict) info_[key] = value;
    }
  }
}

std::shared_ptr<Bundle> Bundle::main() { return mainBundle().shared(); }

std::shared_ptr<Bundle> Bundle::setMain(std::shared_ptr<Bundle> bundle) {
  return mainBundle().replace(std::move(bundle));
}

std::optional<std::filesystem::path> Bundle::pathForResource(std::string_view name,
                                                             std::string_view type,
                                                             std::string_view directory) const {
  if (name.empty() || !isPlainName(name) || !isPlainName(type)) return std::nullopt;
  std::string file(name);
  if (!type.empty()) {
    file += '.';
    file += type;
  }
  std::filesystem::path dir = resourcePath_;
  if (!directory.empty()) {
    std::filesystem::path sub(directory);
    // Every component is checked, so "a/../b" is refused as well as a leading "..".
    for (const auto& part : sub) {
      if (part == "..") return std::nullopt;
    }
    if (sub.is_absolute()) return std::nullopt;
    // For example, directory "images/keys" with name "shift" and type "png" gives
    // <resourcePath>/images/keys/shift.png.
    dir /= sub;
  }
  std::filesystem::path path = dir / file;
  if (!FileManager::fileExists(path)) return std::nullopt;
  return path;
}

std::string Bundle::shortVersionString() const {
  auto it = info_.find("CFBundleShortVersionString");
  // Empty when the key is absent.
  return it == info_.end() ? std::string() : it->second.asString();
}

}  // namespace pavona::platform
