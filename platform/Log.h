#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace pavona::platform {

enum class LogLevel { Debug, Info, Warning, Error };

/// One process-wide line sink. Lines go to stderr unless a capture is set, each as one line:
/// one that would break or steer the terminal is escaped whole. Typed words and contacts are
/// logged at Debug only. Thread-safe.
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
  /// The same for text a person gave that the program shows back (an argument, a typed line,
  /// a script step, a window title).
  static std::string escape(std::string_view text, std::size_t most = 120);
  /// A `most` for escape() that shows any file name whole (the longest path a system takes).
  static constexpr std::size_t kWholePath = 4096;

  /// Writes a line to stderr as the program's lines read ("[info] area: line"), escaped
  /// when it would not stay one line: for sinks that keep some lines and drop others.
  static void print(LogLevel level, std::string_view area, std::string_view line);

  /// Replaces the sink; an empty function restores stderr. Returns the previous sink.
  static Sink setSink(Sink sink);
  /// Lines below this level are dropped (default Info).
  static void setMinimumLevel(LogLevel level);
  static LogLevel minimumLevel();
};

}  // namespace pavona::platform
