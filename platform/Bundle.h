#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/PlistValue.h"

namespace pavona::platform {

/// A read-only resource folder and its info dictionary.
/// The main bundle is the build's bundle folder ($PAVONA_BUNDLE_DIR overrides it); tests may
/// install another with setMain. Thread-safe.
class Bundle {
 public:
  /// Info keys: "CFBundleShortVersionString" is the project version, "CFBundleVersion" too,
  /// "CFBundleIdentifier" and "CFBundleName" name the product. An "Info.plist" in the folder
  /// adds to or overrides these.
  explicit Bundle(std::filesystem::path resourcePath);

  static std::shared_ptr<Bundle> main();
  /// Replaces the main bundle; null restores the default. Returns the previous one.
  static std::shared_ptr<Bundle> setMain(std::shared_ptr<Bundle> bundle);

  const std::filesystem::path& resourcePath() const { return resourcePath_; }
  /// Path of the file or folder "<name>.<type>" (or "<name>" when type is empty), or in
  /// `directory` below it; std::nullopt when no such file exists.
  std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view type,
                                                       std::string_view directory = {}) const;
  const PlistValue::Dictionary& infoDictionary() const { return info_; }
  /// "CFBundleShortVersionString", e.g. "0.1.0".
  std::string shortVersionString() const;

 private:
  std::filesystem::path resourcePath_;
  PlistValue::Dictionary info_;
};

}  // namespace pavona::platform
