/*
 * Keeps a process-wide record of what the program asked of the push-notification backend: the
 * application id and key, each app opening with its launch options, how many times remote
 * notifications were registered for, each installation record, and each push handled. Every setter
 * and getter takes the one lock from `Recorder`, and the getters return copies, so a test can read
 * the record while other threads keep adding to it. The record lives in `Recorder`'s static
 * `State` for the whole process until `reset()` clears it.
 */
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/PlistValue.h"
#include "platform/Recorder.h"

namespace pavona::platform {

/// The push-notification backend client: application registration, the installation record
/// with the device token, and received pushes. Recorded for tests. Thread-safe.
class PushService : public Recorder<PushService> {
 public:
  // A later call replaces both the id and the key.
  static void setApplicationId(const std::string& appId, const std::string& clientKey) {
    std::lock_guard lock(mutex());
    state().appId = appId;
    state().clientKey = clientKey;
  }
  /// Records that the program was opened, with its launch options.
  static void trackAppOpened(PlistValue::Dictionary launchOptions) {
    std::lock_guard lock(mutex());
    state().openings.push_back(std::move(launchOptions));
  }
  static std::vector<PlistValue::Dictionary> appOpenings() {
    std::lock_guard lock(mutex());
    return state().openings;
  }
  static void registerForRemoteNotifications() {
    std::lock_guard lock(mutex());
    // This only counts calls, so registering three times gives a count of three.
    ++state().registrations;
  }
  /// Saves the installation record for the device token.
  static void saveInstallation(const std::string& deviceToken,
                               std::vector<std::string> channels = {}) {
    std::lock_guard lock(mutex());
    // Each call appends a record, even for a token already saved, so saving the same token twice
    // leaves two entries.
    state().installations.push_back({deviceToken, std::move(channels)});
  }
  static void handlePush(PlistValue::Dictionary userInfo) {
    std::lock_guard lock(mutex());
    state().handled.push_back(std::move(userInfo));
  }

  struct Installation {
    std::string deviceToken;
    std::vector<std::string> channels;
  };
  static std::string applicationId() {
    std::lock_guard lock(mutex());
    return state().appId;
  }
  static int registrationCount() {
    std::lock_guard lock(mutex());
    return state().registrations;
  }
  static std::vector<Installation> installations() {
    std::lock_guard lock(mutex());
    return state().installations;
  }
  static std::vector<PlistValue::Dictionary> handledPushes() {
    std::lock_guard lock(mutex());
    return state().handled;
  }

 private:
  // Lets `Recorder::state()` name the private `State` type.
  friend class Recorder<PushService>;
  // `reset()` assigns `{}`, which puts `registrations` back to 0 and empties every vector.
  struct State {
    std::string appId, clientKey;
    int registrations = 0;
    std::vector<Installation> installations;
    std::vector<PlistValue::Dictionary> handled;
    std::vector<PlistValue::Dictionary> openings;
  };
};

}  // namespace pavona::platform
