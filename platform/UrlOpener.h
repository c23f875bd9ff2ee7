#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/Recorder.h"

namespace pavona::platform {

/// Hands URLs of other applications (custom schemes) to the system. Headless: the URL is
/// recorded and reported as opened. Thread-safe.
class UrlOpener : public Recorder<UrlOpener> {
 public:
  static bool openURL(const std::string& url) {
    std::lock_guard lock(mutex());
    state().opened.push_back(url);
    return state().canOpen;
  }
  static bool canOpenURL(const std::string&) {
    std::lock_guard lock(mutex());
    return state().canOpen;
  }
  static std::vector<std::string> openedURLs() {
    std::lock_guard lock(mutex());
    return state().opened;
  }
  /// Tests: whether the system pretends an application answers the URLs.
  static void setCanOpen(bool can) {
    std::lock_guard lock(mutex());
    state().canOpen = can;
  }

 private:
  friend class Recorder<UrlOpener>;
  struct State {
    std::vector<std::string> opened;
    bool canOpen = true;
  };
};

}  // namespace pavona::platform
