/*
 * Records analytics calls in memory. Starts and events are appended to lists, the app version is
 * overwritten by each call, and the readers return copies. Every method holds the lock from
 * mutex() while it touches state(), so calls from different threads are applied one at a time.
 */
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Recorder.h"

namespace pavona::platform {

/// The usage-analytics client. Nothing leaves the machine: starts, events and page views are
/// recorded for tests to read. Thread-safe.
class Analytics : public Recorder<Analytics> {
 public:
  struct Start {
    std::string appKey;
    int reportPolicy = 0;
    std::string channel;
  };
  struct Record {
    std::string eventId;
    std::map<std::string, std::string> attributes;
  };

  static void startWithAppkey(const std::string& appKey, int reportPolicy,
                              const std::string& channel = {}) {
    std::lock_guard lock(mutex());
    // Each call is appended, so repeated starts are all kept in order.
    state().starts.push_back({appKey, reportPolicy, channel});
  }
  static void setAppVersion(const std::string& version) {
    std::lock_guard lock(mutex());
    state().appVersion = version;
  }
  static void event(const std::string& eventId,
                    std::map<std::string, std::string> attributes = {}) {
    std::lock_guard lock(mutex());
    state().events.push_back({eventId, std::move(attributes)});
  }
  // A page view is an event named page_begin or page_end with the page under the key "page". So
  // page views appear in events() mixed in order with other events.
  static void beginLogPageView(const std::string& page) { event("page_begin", {{"page", page}}); }
  static void endLogPageView(const std::string& page) { event("page_end", {{"page", page}}); }

  static std::vector<Start> starts() {
    std::lock_guard lock(mutex());
    // A copy taken under the lock, so callers can read it while other threads keep recording.
    return state().starts;
  }
  static std::vector<Record> events() {
    std::lock_guard lock(mutex());
    return state().events;
  }
  static std::string appVersion() {
    std::lock_guard lock(mutex());
    return state().appVersion;
  }

 private:
  friend class Recorder<Analytics>;
  struct State {
    std::vector<Start> starts;
    std::vector<Record> events;
    std::string appVersion;
  };
};

}  // namespace pavona::platform
