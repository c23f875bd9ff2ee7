#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace pavona::platform {

enum class LogLevel { Debug, Info, Warning, Error };

/// One process-wide line sink. Lines go to stderr unless a capture is set.
/// Typed words and contacts are logged at Debug only. Thread-safe.
class Log {
 public:
  using Sink = std::function<void(LogLevel, std::string_view area, std::string_view line)>;

  static void write(LogLevel level, std::string_view area, std::string_view line);
  static void debug(std::string_view area, std::string_view line) {
    write(LogLevel::Debug, area, line);
  }
  static void info(std::string_view area, std::string_view line) {
    write(LogLevel::Info, area, line);
  }
  static void warning(std::string_view area, std::string_view line) {
    write(LogLevel::Warning, area, line);
  }
  static void error(std::string_view area, std::string_view line) {
    write(LogLevel::Error, area, line);
  }

  /// Text from outside (a server's reply, a file) made fit for one log line, so that it can
  /// neither end the line nor steer a terminal: backslashes, control characters and bytes
  /// that are not UTF-8 become escapes (a newline reads \n, an escape character \x1b; a
  /// control character of the upper half, a line or paragraph separator, a format character
  /// (a direction mark or override, a zero-width space...) or a noncharacter its code point,
  /// \u2028); a text longer than `most` bytes is cut and ends in "...".
  static std::string escape(std::string_view text, std::size_t most = 120);

  /// Replaces the sink; an empty function restores stderr. Returns the previous sink.
  static Sink setSink(Sink sink);
  /// Lines below this level are dropped (default Info).
  static void setMinimumLevel(LogLevel level);
  static LogLevel minimumLevel();
};

}  // namespace pavona::platform
