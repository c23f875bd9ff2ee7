#pragma once
// A fresh home whose documents directory can hold the fixture system dictionary, a
// bundle folder of its own, and clean shared search objects and decoder afterwards.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard/data/KLCandidateList.h"
#include "keyboard/data/KLDataOperate.h"
#include "keyboard/data/KLEngineDecoder.h"
#include "keyboard/data/KLEnglishOperator.h"
#include "keyboard/data/KLNineKeySearchPool.h"
#include "keyboard/data/KLResourceManager.h"
#include "platform/Bundle.h"
#include "platform/TemporaryHome.h"

namespace pavona::test {

class SearchHome {
 public:
  /// `withDictionary`: install the fixture dictionary before anything opens the decoder.
  explicit SearchHome(bool withDictionary = true) {
    bundle_ = home_.path() / "bundle";
    std::filesystem::create_directories(bundle_);
    // The syllable frequencies come from the build's bundle when it has them.
    const std::filesystem::path freq = std::filesystem::path(PAVONA_BUNDLE_DIR) / "pinyin_freq.dat";
    if (std::filesystem::exists(freq))
      std::filesystem::copy_file(freq, bundle_ / "pinyin_freq.dat");
    previousBundle_ = platform::Bundle::setMain(std::make_shared<platform::Bundle>(bundle_));
    KLResourceManager::setSharedManager(std::make_shared<KLResourceManager>());
    KLEnglishOperator::reloadWordList();
    if (withDictionary) installDictionary();
  }
  ~SearchHome() {
    // Dropped before the home goes: closing the decoder writes the user dictionary.
    KLDataOperate::setDataOperate(nullptr);
    KLNineKeySearchPool::setDefaultPool(nullptr);
    KLEngineDecoder::close();
    KLEnglishOperator::reloadWordList();
    KLResourceManager::setSharedManager(nullptr);
    platform::Bundle::setMain(previousBundle_);
  }
  SearchHome(const SearchHome&) = delete;
  SearchHome& operator=(const SearchHome&) = delete;

  static std::filesystem::path systemDictionary() { return PAVONA_SEARCH_FIXTURE_DICT; }
  std::filesystem::path installedDictionary() const {
    return KLResourceManager::sharedManager()->pinyinDictPath();
  }
  void installDictionary() const {
    std::filesystem::copy_file(systemDictionary(), installedDictionary(),
                               std::filesystem::copy_options::overwrite_existing);
  }
  const std::filesystem::path& bundle() const { return bundle_; }

 private:
  platform::TemporaryHome home_;
  std::filesystem::path bundle_;
  std::shared_ptr<platform::Bundle> previousBundle_;
};

/// The texts of a list's elements, "<none>" for an element without one.
inline std::vector<std::string> texts(const KLCandidateListRef& list) {
  std::vector<std::string> out;
  if (!list) return out;
  for (const auto& item : *list) out.push_back(candidateText(item).value_or("<none>"));
  return out;
}

/// The words of a list (all elements must be words).
inline std::vector<std::shared_ptr<KLNineKeyWord>> words(const KLCandidateListRef& list) {
  std::vector<std::shared_ptr<KLNineKeyWord>> out;
  for (const auto& item : *list) {
    auto word = candidateWord(item);
    EXPECT_NE(word, nullptr);
    if (word) out.push_back(word);
  }
  return out;
}

}  // namespace pavona::test
