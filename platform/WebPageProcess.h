#pragma once

#include <string>
#include <variant>
#include <vector>

#include "platform/WebPage.h"

namespace pavona::platform {

/// Web pages are read, laid out and painted in the page process, "pavona-page", never in the
/// program that shows them: whatever a page makes the HTML engine do, that happens in a
/// process held to these bounds, which ends when it passes one.
struct WebPageProcess {
  static constexpr double kMaxProcessorSeconds = 1;
  static constexpr std::size_t kMaxAddressSpace = 300u << 20;
  /// Wall time for the whole exchange, the process's start included.
  static constexpr double kMaxSeconds = 4;
  /// The largest reply taken.
  static constexpr std::size_t kMaxReply = 64u << 20;

  /// The program: beside the running program, else where the build put it; empty when
  /// neither is there.
  static std::string path();
  /// Tests: starts the process from `command` instead (empty: the program above). Returns the
  /// command before.
  static std::vector<std::string> setCommand(std::vector<std::string> command);

  /// What one page process used.
  struct Figures {
    double processorSeconds = 0;
    double peakMegabytes = 0;
  };
  /// Of the last page process to end (for benchmarks).
  static Figures lastFigures();

  /// `html` laid out `width` points wide (for a viewport `viewport` high) and painted by a
  /// page process within the bounds; the page as it shows, or why it cannot be shown (a
  /// process that is missing, cannot start, passes a bound or answers garbage shows nothing).
  static std::variant<WebPage, std::string> render(const std::string& html, double width,
                                                   double viewport);
};

}  // namespace pavona::platform
