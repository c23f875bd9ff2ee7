/*
 * Supplies the engine the nine-key panel searches through: PoolSearch forwards each search and the
 * reset to the search pool's main search, and warmUp touches each shared loader so the first
 * search finds them ready.
 */
#include "keyboard/host/KLNineKeySearching.h"

#include "keyboard/data/KLEnglishOperator.h"
#include "keyboard/data/KLNineKeyPinyinSearch.h"
#include "keyboard/data/KLNineKeySearchPool.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/data/KLUserDictOperate.h"

namespace pavona {
namespace {

class PoolSearch : public KLNineKeySearching {
 public:
  KLCandidateListRef searchNineKey(const std::optional<std::string>& digits,
                                   const std::optional<std::string>& fixedPinyin) override {
    return main()->searchNineKey(digits, fixedPinyin);
  }
  std::optional<std::vector<std::string>> getCurrentPinyin(
      const std::optional<std::string>& digits) override {
    return main()->getCurrentPinyin(digits);
  }
  KLCandidateListRef searchMultipleObjectPinyin(const std::vector<std::string>& pinyins,
                                                const std::vector<int64_t>& weights) override {
    return main()->searchMultipleObjectPinyin(pinyins, weights);
  }
  void resetSearch() override { main()->resetSearch(); }
  void warmUp() override {
    // The pool's main search is requested only so that it gets created; this result and those of
    // the calls below are discarded.
    main();
    KLNineKeyPinyinSearch::defautSearch();
    KLResourceManager::sharedManager()->pinyinNumbers();
    KLEnglishOperator::loadWordList();
    KLUserDictOperate::warmUp();
  }

 private:
  // The search is fetched from the pool at each call instead of being kept, so a PoolSearch holds
  // no state.
  static std::shared_ptr<KLNineKeyAtomicSearch> main() {
    return KLNineKeySearchPool::defaultPool()->mainSearch();
  }
};

}  // namespace

std::shared_ptr<KLNineKeySearching> KLNineKeySearching::engine() {
  // Each call makes a new PoolSearch, but none holds state, so every one reaches the same pool
  // search.
  return std::make_shared<PoolSearch>();
}

}  // namespace pavona
