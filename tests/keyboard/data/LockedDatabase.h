#pragma once
// Another connection to a store's file that holds an exclusive lock for a while, as a
// second process writing the same database would.

#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>

#include <SQLiteCpp/SQLiteCpp.h>

namespace pavona::test {

class LockedDatabase {
 public:
  /// Returns once the lock is held; it is released after `hold`.
  LockedDatabase(const std::filesystem::path& path, std::chrono::milliseconds hold) {
    thread_ = std::thread([this, path, hold] {
      try {
        SQLite::Database db(path.string(), SQLite::OPEN_READWRITE);
        db.exec("begin exclusive");
        signal(true);
        std::this_thread::sleep_for(hold);
        db.exec("commit");
      } catch (const std::exception&) {
        signal(false);
      }
    });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return done_; });
  }
  /// Whether the lock was taken at all.
  bool locked() const { return locked_; }
  ~LockedDatabase() { thread_.join(); }
  LockedDatabase(const LockedDatabase&) = delete;
  LockedDatabase& operator=(const LockedDatabase&) = delete;

 private:
  void signal(bool locked) {
    {
      std::lock_guard lock(mutex_);
      if (done_) return;
      done_ = true;
      locked_ = locked;
    }
    changed_.notify_all();
  }

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  bool locked_ = false;
};

}  // namespace pavona::test
