/*
 * Keeps one process-wide pool of engine search objects, reached through defaultPool and swappable
 * with setDefaultPool. The main search is made on first demand and then handed back on every call;
 * getASearch lends an idle or new object, marks it searching and records it in using_, and
 * returnSearch undoes both and parks it in idle_. Every member works under mutex_, and any path
 * that may construct a search also holds KLEngineLock, always taken before mutex_.
 */
#include "keyboard/data/KLNineKeySearchPool.h"

#include <algorithm>

#include "keyboard/data/KLEngineLock.h"
#include "platform/Shared.h"

namespace pavona {
namespace {

platform::Shared<KLNineKeySearchPool>& instance() {
  static platform::Shared<KLNineKeySearchPool> pool;
  return pool;
}

}  // namespace

std::shared_ptr<KLNineKeySearchPool> KLNineKeySearchPool::defaultPool() {
  return instance().shared();
}

void KLNineKeySearchPool::setDefaultPool(std::shared_ptr<KLNineKeySearchPool> pool) {
  instance().replace(std::move(pool));
}

std::shared_ptr<KLNineKeyAtomicSearch> KLNineKeySearchPool::mainSearch() {
  {
    std::lock_guard lock(mutex_);
    // Fast path under the pool lock alone; the lock is let go before the engine lock is taken, so
    // mutex_ is never held while waiting for the engine.
    if (mainSearch_) return mainSearch_;
  }
  // Creation opens the decoder: the engine is taken before the pool, as by every caller.
  KLEngineLock engine;
  std::lock_guard lock(mutex_);
  // Checked again: another thread may have created the main search between the two locks.
  if (!mainSearch_) mainSearch_ = std::make_shared<KLNineKeyAtomicSearch>();
  return mainSearch_;
}

void KLNineKeySearchPool::setMainSearch(std::shared_ptr<KLNineKeyAtomicSearch> search) {
  std::lock_guard lock(mutex_);
  // The swap hands the previous main search to the parameter, so it is released when the call
  // ends, not while the new one is being installed.
  mainSearch_.swap(search);
}

std::shared_ptr<KLNineKeyAtomicSearch> KLNineKeySearchPool::getASearch() {
  KLEngineLock engine;  // a new object opens the decoder
  std::lock_guard lock(mutex_);
  std::shared_ptr<KLNineKeyAtomicSearch> search;
  if (!idle_.empty()) {
    // The most recently returned object is lent first.
    search = idle_.back();
    idle_.pop_back();
  } else {
    search = std::make_shared<KLNineKeyAtomicSearch>();
  }
  search->setSearching(true);
  using_.push_back(search);
  return search;
}

void KLNineKeySearchPool::returnSearch(const std::shared_ptr<KLNineKeyAtomicSearch>& search) {
  if (!search) return;
  std::lock_guard lock(mutex_);
  search->setSearching(false);
  using_.erase(std::remove(using_.begin(), using_.end(), search), using_.end());
  // The find keeps an object returned twice from being listed twice in idle_; an object that never
  // came from getASearch still joins idle_ here.
  if (std::find(idle_.begin(), idle_.end(), search) == idle_.end()) idle_.push_back(search);
}

// mainSearch_ is not counted.
std::size_t KLNineKeySearchPool::totalNumber() {
  std::lock_guard lock(mutex_);
  return using_.size() + idle_.size();
}

}  // namespace pavona
