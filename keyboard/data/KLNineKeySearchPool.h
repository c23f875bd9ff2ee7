#pragma once
// The process-wide holder of the nine-key panel's engine search (its main search),
// with a small lending list of further search objects.

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "keyboard/data/KLNineKeyAtomicSearch.h"

namespace pavona {

class KLNineKeySearchPool {
 public:
  /// The shared pool, created once.
  static std::shared_ptr<KLNineKeySearchPool> defaultPool();
  /// Tests: replaces the shared pool; nullptr makes the next call create one.
  static void setDefaultPool(std::shared_ptr<KLNineKeySearchPool> pool);

  /// The main search, created on the first request (which opens the decoder and loads the
  /// syllable frequencies) and kept for the life of the pool.
  std::shared_ptr<KLNineKeyAtomicSearch> mainSearch();
  void setMainSearch(std::shared_ptr<KLNineKeyAtomicSearch> search);

  /// The last idle object, or a new one; moved to the using list and marked searching.
  std::shared_ptr<KLNineKeyAtomicSearch> getASearch();
  /// Marks the object not searching and moves it to the idle list.
  void returnSearch(const std::shared_ptr<KLNineKeyAtomicSearch>& search);
  /// Objects in use plus idle ones.
  std::size_t totalNumber();

 private:
  std::mutex mutex_;
  std::shared_ptr<KLNineKeyAtomicSearch> mainSearch_;
  std::vector<std::shared_ptr<KLNineKeyAtomicSearch>> using_;
  std::vector<std::shared_ptr<KLNineKeyAtomicSearch>> idle_;
};

}  // namespace pavona
