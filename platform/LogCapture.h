#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/Log.h"

namespace pavona::platform {

/// For tests: collects log lines (as "area: line") while it lives, then restores the previous
/// sink and minimum level. Thread-safe.
class LogCapture {
 public:
  explicit LogCapture(LogLevel minimum = LogLevel::Debug) : previousLevel_(Log::minimumLevel()) {
    previous_ = Log::setSink([this](LogLevel, std::string_view area, std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(std::string(area) + ": " + std::string(line));
    });
    Log::setMinimumLevel(minimum);
  }
  ~LogCapture() {
    Log::setMinimumLevel(previousLevel_);
    Log::setSink(previous_);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  /// True when some captured line contains `text`.
  bool contains(std::string_view text) const {
    std::lock_guard lock(mutex_);
    for (const auto& line : lines_) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  Log::Sink previous_;
  LogLevel previousLevel_;
};

}  // namespace pavona::platform
