#include "platform/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace pavona::platform {
namespace {

std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}
// Never destroyed: stores that save their values as the program exits still log through it
// after the statics made after it are gone.
Log::Sink& sink() {
  static auto* s = new Log::Sink;
  return *s;
}
std::atomic<LogLevel> threshold{LogLevel::Info};

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "debug";
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}

}  // namespace

void Log::write(LogLevel level, std::string_view area, std::string_view line) {
  if (level < threshold.load()) return;
  std::lock_guard lock(sinkMutex());
  if (sink()) {
    sink()(level, area, line);
    return;
  }
  std::fprintf(stderr, "[%s] %.*s: %.*s\n", levelName(level), static_cast<int>(area.size()),
               area.data(), static_cast<int>(line.size()), line.data());
}

Log::Sink Log::setSink(Sink s) {
  std::lock_guard lock(sinkMutex());
  Sink previous = std::move(sink());
  sink() = std::move(s);
  return previous;
}

void Log::setMinimumLevel(LogLevel level) { threshold.store(level); }

LogLevel Log::minimumLevel() { return threshold.load(); }

}  // namespace pavona::platform
