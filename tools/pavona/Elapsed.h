#pragma once

#include <chrono>
#include <cmath>
#include <string>
#include <string_view>

#include "platform/Log.h"

namespace pavona::tools {

/// Says with --verbose what a command did, as "WHAT in N ms": the time since `start` on the
/// steady clock, which never runs backwards.
inline void logDone(std::string_view area, const std::string& what,
                    std::chrono::steady_clock::time_point start) {
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  platform::Log::info(area, what + " in " + std::to_string(std::lround(ms)) + " ms");
}

}  // namespace pavona::tools
