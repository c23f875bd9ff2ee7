#include "keyboard/data/KLSearching.h"

#include "keyboard/data/KLEnglishOperator.h"
#include "keyboard/data/KLNineKeyPinyinSearch.h"
#include "keyboard/data/KLNineKeySearchPool.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/data/KLUserDictOperate.h"

namespace pavona {

KLCandidateListRef KLSearching::searchNineKey(const std::optional<std::string>&,
                                              const std::optional<std::string>&) {
  return std::make_shared<KLCandidateList>();
}

std::optional<std::vector<std::string>> KLSearching::getCurrentPinyin(
    const std::optional<std::string>&) {
  return std::vector<std::string>{};
}

KLCandidateListRef KLSearching::searchMultipleObjectPinyin(const std::vector<std::string>&,
                                                           const std::vector<int64_t>&) {
  return std::make_shared<KLCandidateList>();
}

KLDataOperate::SearchResult KLSearching::searchLetters(const std::string& letters) {
  KLDataOperate::SearchResult nothing;
  nothing.pinyin = letters;
  nothing.list = std::make_shared<KLCandidateList>();
  return nothing;
}

// Only the list is set, to an empty one; the other fields keep their default values.
KLDataOperate::ChooseResult KLSearching::chooseCandidate(int32_t,
                                                         const std::optional<std::string>&) {
  KLDataOperate::ChooseResult nothing;
  nothing.list = std::make_shared<KLCandidateList>();
  return nothing;
}

namespace {

class EngineSearch : public KLSearching {
 public:
  KLCandidateListRef searchNineKey(const std::optional<std::string>& digits,
                                   const std::optional<std::string>& fixedPinyin) override {
    return nineKey()->searchNineKey(digits, fixedPinyin);
  }
  std::optional<std::vector<std::string>> getCurrentPinyin(
      const std::optional<std::string>& digits) override {
    return nineKey()->getCurrentPinyin(digits);
  }
  KLCandidateListRef searchMultipleObjectPinyin(const std::vector<std::string>& pinyins,
                                                const std::vector<int64_t>& weights) override {
    return nineKey()->searchMultipleObjectPinyin(pinyins, weights);
  }
  void resetSearch() override { nineKey()->resetSearch(); }
  void warmUp() override {
    // Called for its side effect alone: it asks the pool for its main search before the decoder's
    // default search and the syllable numbers are loaded.
    nineKey();
    KLNineKeyPinyinSearch::defautSearch();
    KLResourceManager::sharedManager()->pinyinNumbers();
    // The word list last: it hands the start's freed memory back once it is out, while a key
    // typed meanwhile, which needed all of these, goes on.
    KLUserDictOperate::warmUp();
    KLEnglishOperator::loadWordList();
  }

  KLDataOperate::SearchResult searchLetters(const std::string& letters) override {
    return KLDataOperate::getDataOperate()->searchUnit(letters);
  }
  KLDataOperate::ChooseResult chooseCandidate(int32_t index,
                                              const std::optional<std::string>& text) override {
    return KLDataOperate::getDataOperate()->chooseUnit(index, text);
  }
  void resetLetterSearch() override { KLDataOperate::getDataOperate()->resetSearch(); }
  // Nothing is loaded when this returns: the lambda captures nothing and does the work only when
  // the caller runs it.
  std::function<void()> letterWarmUp() override {
    // All on the searches' own thread: loaded on other threads they kept memory of their own
    // (a malloc arena each), two to three megabytes in all.
    return [] {
      KLDataOperate::getDataOperate();
      KLEnglishOperator::loadWordList();
      KLUserDictOperate::warmUp();
    };
  }
  std::function<void()> letterSearchWarmUp() override {
    return [] { KLDataOperate::getDataOperate()->warmUpSearch(); };
  }

 private:
  // Asked of the pool at every call, not kept here, so each forwarded call goes to whatever search
  // the pool names main at that moment.
  static std::shared_ptr<KLNineKeyAtomicSearch> nineKey() {
    return KLNineKeySearchPool::defaultPool()->mainSearch();
  }
};

}  // namespace

// A new object at each call; since it holds nothing, every copy reaches the same pool and the same
// shared KLDataOperate.
std::shared_ptr<KLSearching> KLSearching::engine() { return std::make_shared<EngineSearch>(); }

}  // namespace pavona
