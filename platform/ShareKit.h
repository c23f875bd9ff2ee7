#pragma once

#include <cctype>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Image.h"
#include "platform/Recorder.h"

namespace pavona::platform {

/// The social-sharing kit: registration, platform connectors and shares. Nothing is sent:
/// shares are recorded and answered with the result a test chose (success by default),
/// on the calling thread. Thread-safe.
class ShareKit : public Recorder<ShareKit> {
 public:
  enum class Result { Success, Fail, Cancel };
  /// A news item: title, text, picture and web address, with the text an editing screen
  /// starts from and the line a target shows under the title.
  struct Content {
    std::string text;
    std::string defaultText;
    std::string title;
    std::string url;
    std::string description;
    ImagePtr image;
  };
  struct Share {
    std::string platform;  // "sinaweibo", "wechatsession", "wechattimeline", "qzone"...
    Content content;
  };

  static void registerApp(const std::string& appKey) {
    std::lock_guard lock(mutex());
    state().appKey = appKey;
  }
  static void connectPlatform(const std::string& platform,
                              std::map<std::string, std::string> settings) {
    std::lock_guard lock(mutex());
    state().connectors[platform] = std::move(settings);
  }
  static void share(const std::string& platform, Content content,
                    const std::function<void(Result)>& done) {
    Result r;
    {
      std::lock_guard lock(mutex());
      state().shares.push_back({platform, std::move(content)});
      r = state().result;
    }
    if (done) done(r);
  }

  /// A URL with which a sharing service hands control back to the program. Recorded; true
  /// when its scheme (compared without case) is the "urlScheme" setting of a connector.
  static bool handleOpenURL(const std::string& url) {
    std::lock_guard lock(mutex());
    state().openedURLs.push_back(url);
    auto lower = [](std::string s) {
      for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return s;
    };
    std::string scheme = lower(url.substr(0, url.find(':')));
    for (auto& [platform, settings] : state().connectors) {
      auto it = settings.find("urlScheme");
      if (it != settings.end() && !it->second.empty() && lower(it->second) == scheme) return true;
    }
    return false;
  }
  static std::vector<std::string> openedURLs() {
    std::lock_guard lock(mutex());
    return state().openedURLs;
  }

  static std::string appKey() {
    std::lock_guard lock(mutex());
    return state().appKey;
  }
  static std::map<std::string, std::map<std::string, std::string>> connectors() {
    std::lock_guard lock(mutex());
    return state().connectors;
  }
  static std::vector<Share> shares() {
    std::lock_guard lock(mutex());
    return state().shares;
  }
  static void setResult(Result r) {
    std::lock_guard lock(mutex());
    state().result = r;
  }
  /// What a failed share reports: the kit's error code and description.
  struct Error {
    long code = 0;
    std::string description;
  };
  static void setError(Error e) {
    std::lock_guard lock(mutex());
    state().error = std::move(e);
  }
  static Error error() {
    std::lock_guard lock(mutex());
    return state().error;
  }

 private:
  friend class Recorder<ShareKit>;
  struct State {
    std::string appKey;
    std::map<std::string, std::map<std::string, std::string>> connectors;
    std::vector<Share> shares;
    std::vector<std::string> openedURLs;
    Result result = Result::Success;
    Error error{-1, "share failed"};
  };
};

}  // namespace pavona::platform
