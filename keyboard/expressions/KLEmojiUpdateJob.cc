/*
 * Keeps one process-wide set of list names under a mutex. begin inserts a name and refuses a
 * duplicate. The Hold shared by every copy of a job erases the name when the last copy is
 * destroyed. Each job also captures the home and documents paths when it is made, so wanted can
 * tell when the home has been replaced.
 */
#include "keyboard/expressions/KLEmojiUpdateJob.h"

#include <functional>
#include <mutex>
#include <set>

#include "platform/FileManager.h"

namespace pavona {

namespace {

struct RunningUpdates {
  std::mutex mutex;
  std::set<std::string, std::less<>> lists;
};

RunningUpdates& runningUpdates() {
  static auto* running = new RunningUpdates;  // jobs may end during static destruction
  return *running;
}

}  // namespace

// Holds a list's place while any copy of its job lives.
struct KLEmojiUpdateJob::Hold {
  explicit Hold(std::string list) : list(std::move(list)) {}
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
  ~Hold() {
    RunningUpdates& running = runningUpdates();
    std::lock_guard lock(running.mutex);
    running.lists.erase(list);
  }
  std::string list;
};

KLEmojiUpdateJob::KLEmojiUpdateJob(platform::Owner owner, platform::WorkGroup work,
                                   std::shared_ptr<Hold> hold)
    : home_(platform::FileManager::homeDirectory()),
      documents_(platform::FileManager::documentsDirectory()),
      owner_(std::move(owner)),
      work_(std::move(work)),
      hold_(std::move(hold)) {}

std::optional<KLEmojiUpdateJob> KLEmojiUpdateJob::begin(std::string list, platform::Owner owner,
                                                        platform::WorkGroup work) {
  {
    RunningUpdates& running = runningUpdates();
    std::lock_guard lock(running.mutex);
    // insert reports false when the name is already present, so a second begin for the same list
    // gives nothing until the first job's last copy is gone.
    if (!running.lists.insert(list).second) return std::nullopt;
  }
  return KLEmojiUpdateJob(std::move(owner), std::move(work),
                          std::make_shared<Hold>(std::move(list)));
}

KLEmojiUpdateJob KLEmojiUpdateJob::inCurrentHome(platform::WorkGroup work) {
  // A null hold means destroying this job frees no list, and isRunning never counts it.
  return KLEmojiUpdateJob(nullptr, std::move(work), nullptr);
}

bool KLEmojiUpdateJob::wanted() const {
  return owner_.alive() && !work_.stopped() && platform::FileManager::homeDirectory() == home_;
}

bool KLEmojiUpdateJob::isRunning(std::string_view list) {
  RunningUpdates& running = runningUpdates();
  std::lock_guard lock(running.mutex);
  return running.lists.contains(list);
}

}  // namespace pavona
