#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "platform/Tracked.h"
#include "platform/WebPage.h"

namespace pavona::platform {

class HelperSession;
class PageThreadSupervisor;

/// Web pages are read, laid out and painted in the page process, "pavona-page", never in the
/// program that shows them: whatever a page makes the HTML engine do, that happens in a
/// process held to these bounds, which ends when it passes one. It starts with nothing of
/// ours (no environment, descriptors or working directory of ours), and takes away its own
/// rights before it reads the page (PageSandbox.h). The program that shows a page never waits
/// for it on the main thread.
struct WebPageProcess {
  /// User and system time together, for one band (the first one's layout included).
  static constexpr double kMaxProcessorSeconds = 1;
  /// For all the bands of one page process's life.
  static constexpr double kMaxLifeProcessorSeconds = 10;
  static constexpr std::size_t kMaxAddressSpace = 300u << 20;
  static constexpr std::size_t kMaxOpenFiles = 64;
  /// Wall time for one band, the process's start included: only a process that stopped
  /// working outlives its processor bound by this much.
  static constexpr double kMaxSeconds = 10;
  /// Where the page process finds the id of the program that started it: it ends with it.
  static constexpr const char* kParentVariable = "PAVONA_PAGE_PARENT";

  /// The program: beside the running program, else where the build put it; empty when
  /// neither is there.
  static std::string path();
  /// Tests: starts the process from `command` instead (empty: the program above). Returns the
  /// command before.
  static std::vector<std::string> setCommand(std::vector<std::string> command);

  /// What the last band cost the page process: its processor time, the process's own peak
  /// memory (negative when it ended before saying it), and the processor time of its whole
  /// life so far.
  struct Figures {
    double processorSeconds = 0;
    double peakMegabytes = -1;
    double lifeProcessorSeconds = 0;
  };
  /// Of the last band painted (for benchmarks).
  static Figures lastFigures();

  using Result = std::variant<WebPage, std::string>;
  /// The band `request` asks for, by a page process of its own started for it and ended after
  /// (WebPageSession); the band, or why it cannot be shown. Waits for the process: never on
  /// the main thread. Ends the process as soon as `wanted` (when given) says no.
  static Result render(const WebPage::Request& request, const std::function<bool()>& wanted = {});
};

/// One page's page process, for as long as the page shows: started with the page's first
/// band, it lays the page out once and paints every later band from that layout (laying it
/// out again only at another width or viewport). Each band is held to kMaxProcessorSeconds of
/// processor time and kMaxSeconds of wall time, the process to kMaxLifeProcessorSeconds in all,
/// its memory bounds and PageThreadSupervisor::kMaxThreads threads. A process that passes a bound,
/// ends, or answers what is not a page fails the session for good (failed()); a band it says it
/// cannot paint fails that band alone. Bands are painted one at a time.
class WebPageSession : public std::enable_shared_from_this<WebPageSession> {
 public:
  explicit WebPageSession(std::string html);
  ~WebPageSession();
  WebPageSession(const WebPageSession&) = delete;
  WebPageSession& operator=(const WebPageSession&) = delete;

  /// The band `request` asks for (its page is the session's, whatever it holds). Waits for
  /// the process: never on the main thread. `wanted` (when given) saying no ends the process.
  WebPageProcess::Result band(WebPage::Request request, const std::function<bool()>& wanted = {});
  /// The same on the pages' queue; `done` gets the result on the main run loop, unless
  /// `owner` has gone or `wanted` says no by then (a band under way is finished all the same,
  /// its layout kept).
  void bandLater(WebPage::Request request, Owner owner, std::function<bool()> wanted,
                 std::function<void(WebPageProcess::Result)> done);
  /// Whether the process has failed: no band of the page comes any more.
  bool failed() const;
  /// Ends the process now; later bands fail.
  void close();

 private:
  WebPageProcess::Result fail(std::string why);
  std::string html_;
  mutable std::mutex lock_;  // one band at a time; guards what follows
  bool sentPage_ = false;
  std::string failure_;             // once failed, why
  mutable std::mutex processLock_;  // guards process_ being made, for close()
  std::unique_ptr<HelperSession> process_;
  std::unique_ptr<PageThreadSupervisor> supervisor_;  // made with process_, ends with the session
  std::atomic<bool> closed_{false};
};

}  // namespace pavona::platform
