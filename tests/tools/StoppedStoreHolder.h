// Another program inside a transaction on an SQLite store, stopped (SIGSTOP) where it holds
// it: a child that opens the store, runs `begin` ("begin", "begin immediate", "begin
// exclusive") and then `statement` (a read or a write), and stops itself. Let go, it commits
// and ends with 0; it ends with 1 when a step fails. A holder still stopped when it goes is
// killed.
#pragma once

#include <csignal>
#include <exception>
#include <string>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pavona::testing_support {

class StoppedStoreHolder {
 public:
  StoppedStoreHolder(const std::string& store, const std::string& begin,
                     const std::string& statement) {
    pid_ = ::fork();
    if (pid_ == 0) {
      try {
        SQLite::Database db(store, SQLite::OPEN_READWRITE);
        db.setBusyTimeout(5000);
        db.exec(begin);
        SQLite::Statement step(db, statement);
        step.executeStep();
        ::raise(SIGSTOP);
        db.exec("commit");
        ::_exit(0);
      } catch (const std::exception&) {
        ::_exit(1);
      }
    }
    int status = 0;
    stopped_ = pid_ > 0 && ::waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
  }
  ~StoppedStoreHolder() {
    if (stopped_) end(SIGKILL);
  }
  StoppedStoreHolder(const StoppedStoreHolder&) = delete;
  StoppedStoreHolder& operator=(const StoppedStoreHolder&) = delete;

  /// Whether it stopped holding the store.
  bool stopped() const { return stopped_; }
  pid_t pid() const { return pid_; }

  /// Lets it go (SIGCONT) or kills it (SIGKILL) and waits for its end: its exit code, or
  /// the signal that ended it; -1 when there was none to end.
  int end(int signal) {
    if (!stopped_) return -1;
    stopped_ = false;
    ::kill(pid_, signal);
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
  }

 private:
  pid_t pid_ = -1;
  bool stopped_ = false;
};

}  // namespace pavona::testing_support
