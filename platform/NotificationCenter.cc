/*
 * Keeps observers in shared state behind one mutex. addObserver appends one and returns a token
 * whose removal holds only weak references, so a token that outlives the center or its observer
 * does nothing. post copies the matching observers under the lock, then calls them with the lock
 * released, so a callback may add or remove observers without deadlocking. Before each call it
 * checks the observer's alive flag.
 */
#include "platform/NotificationCenter.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace pavona::platform {

namespace {
struct Observer {
  std::string name;
  NotificationCenter::Callback callback;
  // The token clears this before erasing the observer, so a post that already copied it skips it.
  std::atomic<bool> alive{true};
};
}  // namespace

struct NotificationCenter::State {
  mutable std::mutex mutex;
  std::vector<std::shared_ptr<Observer>> observers;
};

NotificationCenter::NotificationCenter() : state_(std::make_shared<State>()) {}
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

ObserverToken NotificationCenter::addObserver(std::string_view name, Callback callback) {
  auto observer = std::make_shared<Observer>();
  observer->name = std::string(name);
  observer->callback = std::move(callback);
  {
    std::lock_guard lock(state_->mutex);
    state_->observers.push_back(observer);
  }
  // These are weak references, so the token keeps neither the center's state nor the observer
  // alive.
  std::weak_ptr<State> weakState = state_;
  std::weak_ptr<Observer> weakObserver = observer;
  return ObserverToken([weakState, weakObserver] {
    auto observer = weakObserver.lock();
    if (!observer) return;
    observer->alive = false;
    if (auto state = weakState.lock()) {
      std::lock_guard lock(state->mutex);
      std::erase(state->observers, observer);
    }
  });
}

void NotificationCenter::post(std::string_view name, std::any object,
                              PlistValue::Dictionary userInfo) {
  std::vector<std::shared_ptr<Observer>> targets;
  {
    std::lock_guard lock(state_->mutex);
    for (const auto& observer : state_->observers) {
      if (observer->name == name) targets.push_back(observer);
    }
  }
  if (targets.empty()) return;
  Notification note{std::string(name), std::move(object), std::move(userInfo)};
  for (const auto& observer : targets) {
    if (observer->alive && observer->callback) observer->callback(note);
  }
}

std::size_t NotificationCenter::observerCount(std::string_view name) const {
  std::lock_guard lock(state_->mutex);
  std::size_t count = 0;
  // Each registration counts, so one name observed twice by the same code counts as 2.
  for (const auto& observer : state_->observers) count += observer->name == name ? 1 : 0;
  return count;
}

}  // namespace pavona::platform
