#pragma once

#include <optional>
#include <string>

namespace pavona::tools {

/// Lines of the standard input, read as they come, for the interactive mode: a wait for the
/// next line also ends when a signal asks the program to end (platform::Termination), so that
/// it ends in order without waiting for input.
class InputLines {
 public:
  /// The next line, without its line break; nothing at the end of the input, on a read error,
  /// or once the end was asked for. A last line without a break is a line.
  std::optional<std::string> next();

 private:
  std::string buffered_;
  bool ended_ = false;
};

}  // namespace pavona::tools
