#pragma once

#include <filesystem>
#include <random>
#include <string>

#include "platform/FileManager.h"
#include "platform/SettingsStore.h"

namespace pavona::platform {

/// For tests: points the home folder at a fresh temporary folder for the object's lifetime,
/// then drops the shared settings stores, restores the previous home and deletes the folder.
class TemporaryHome {
 public:
  TemporaryHome() : TemporaryHome(std::filesystem::temp_directory_path(), "pavona-home-") {}
  /// A home folder "<prefix><random>" inside `parent` (created when missing).
  TemporaryHome(const std::filesystem::path& parent, const std::string& prefix) {
    std::random_device rd;
    path_ = parent / (prefix + std::to_string(rd()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
    previous_ = FileManager::homeDirectory();
    FileManager::setHomeDirectory(path_);
    SettingsStore::setStandard(nullptr);
    SettingsStore::setAppGroup(nullptr);
  }
  ~TemporaryHome() {
    // Dropped first: a store with unsaved values writes them while its folder still exists.
    SettingsStore::setStandard(nullptr);
    SettingsStore::setAppGroup(nullptr);
    FileManager::setHomeDirectory(previous_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

}  // namespace pavona::platform
