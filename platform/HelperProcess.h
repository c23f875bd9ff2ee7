#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>

namespace pavona::platform {

/// A helper started with nothing of ours but its socket: only the environment it is given,
/// "/" as its working directory, and its standard error read into `errors` (the first
/// kMaxErrors bytes kept, the rest not read) instead of left ours.
struct HelperConfinement {
  static constexpr std::size_t kMaxErrors = 4096;
  std::string* errors = nullptr;
};

/// How a helper's exchange ended.
enum class HelperOutcome { kReplied, kTimedOut, kTooLarge, kCancelled, kNotStarted };

/// Runs one exchange with a helper process started from `command` (the program, then its
/// arguments): it reads `request` on its standard input and writes its reply, at most
/// `maxReply` bytes, on its standard output, both one socket of ours, so that a helper that
/// answers before reading, or never reads, cannot block us. `started` (when given) is called
/// with the helper's id before anything is written to it; false ends the helper at once. The
/// helper leads a process group of its own, which is ended whole once the exchange is over,
/// at `deadline`, or when `wanted` (checked as it runs) says it is no longer wanted, so
/// nothing it started outlives it. Its standard error stays ours. `usage` (when given) receives
/// what the helper itself used: its processor time and peak memory. `environment` ("NAME=value"
/// entries) is set in the helper's environment over ours (or alone, when `confinement` is
/// given).
HelperOutcome exchangeWithHelper(const std::vector<std::string>& command,
                                 const std::string& request, std::size_t maxReply,
                                 std::chrono::steady_clock::time_point deadline,
                                 const std::function<bool()>& wanted, std::string* reply,
                                 const std::function<bool(pid_t)>& started = {},
                                 rusage* usage = nullptr,
                                 const std::vector<std::string>& environment = {},
                                 const HelperConfinement* confinement = nullptr);

/// A helper kept for several exchanges, started as exchangeWithHelper starts a confined one:
/// nothing of ours, only `environment`, "/" as its working directory, a process group of its
/// own, its standard error read into errors() (the first kMaxErrors bytes, the rest not read).
/// One exchange at a time; end() may come from any thread. The helper's group is ended, and
/// the helper reaped, when the session goes.
class HelperSession {
 public:
  HelperSession();
  ~HelperSession();
  HelperSession(const HelperSession&) = delete;
  HelperSession& operator=(const HelperSession&) = delete;

  /// Starts it; `started` (when given) is called with its id first, and false ends it.
  /// `passed` (when given) is the helper's descriptor 3 besides.
  bool start(const std::vector<std::string>& command, const std::vector<std::string>& environment,
             const std::function<bool(pid_t)>& started = {}, int passed = -1);
  /// Writes `request` and reads the reply, appended to `reply`, until `whole` says it is whole.
  /// Gives up (ending the helper) at `deadline`, past `maxReply` bytes, when the helper ends,
  /// or when `stop` (asked every few milliseconds) says so.
  HelperOutcome exchange(const std::string& request, std::size_t maxReply,
                         std::chrono::steady_clock::time_point deadline,
                         const std::function<bool(const std::string&)>& whole,
                         const std::function<bool()>& stop, std::string* reply);
  /// Ends the helper's group now.
  void end();
  bool ended() const;
  pid_t pid() const { return pid_; }
  /// What it said on its standard error so far.
  std::string errors() const;
  /// Once ended: waits for it, then how it ended (as waitpid says) and what it used.
  int wait(rusage* usage);

 private:
  struct State;
  std::unique_ptr<State> state_;
  pid_t pid_ = 0;
};

/// The kit's helper program `name`: beside the running program, else `built` (where the build
/// put it); empty when neither is there.
std::string helperProgramPath(const char* name, const char* built);

}  // namespace pavona::platform
