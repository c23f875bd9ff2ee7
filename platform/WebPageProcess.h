#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/Tracked.h"
#include "platform/WebPage.h"

namespace pavona::platform {

/// Web pages are read, laid out and painted in the page process, "pavona-page", never in the
/// program that shows them: whatever a page makes the HTML engine do, that happens in a
/// process held to these bounds, which ends when it passes one. It starts with nothing of
/// ours (no environment, descriptors or working directory of ours), and takes away its own
/// rights before it reads the page (PageSandbox.h). The program that shows a page never waits
/// for it on the main thread.
struct WebPageProcess {
  /// User and system time together.
  static constexpr double kMaxProcessorSeconds = 1;
  static constexpr std::size_t kMaxAddressSpace = 300u << 20;
  static constexpr std::size_t kMaxOpenFiles = 64;
  /// Wall time for the whole exchange, the process's start included: only a process that
  /// stopped working outlives its processor bound by this much.
  static constexpr double kMaxSeconds = 10;
  /// Where the page process finds the id of the program that started it: it ends with it.
  static constexpr const char* kParentVariable = "PAVONA_PAGE_PARENT";

  /// The program: beside the running program, else where the build put it; empty when
  /// neither is there.
  static std::string path();
  /// Tests: starts the process from `command` instead (empty: the program above). Returns the
  /// command before.
  static std::vector<std::string> setCommand(std::vector<std::string> command);

  /// What one page process used: its processor time and its own peak memory (negative when
  /// it ended before saying it).
  struct Figures {
    double processorSeconds = 0;
    double peakMegabytes = -1;
  };
  /// Of the last page process to end (for benchmarks).
  static Figures lastFigures();

  using Result = std::variant<WebPage, std::string>;
  /// The band `request` asks for, laid out and painted by a page process within the bounds;
  /// the band, or why it cannot be shown (a process that is missing, cannot start, passes a
  /// bound or answers garbage shows nothing). Waits for the process: never on the main
  /// thread. Ends the process as soon as `wanted` (when given) says no.
  static Result render(const WebPage::Request& request, const std::function<bool()>& wanted = {});
  /// The same on a queue of its own; `done` gets the result on the main run loop, unless
  /// `owner` has gone or `wanted` says no by then.
  static void renderLater(WebPage::Request request, Owner owner, std::function<bool()> wanted,
                          std::function<void(Result)> done);
};

}  // namespace pavona::platform
