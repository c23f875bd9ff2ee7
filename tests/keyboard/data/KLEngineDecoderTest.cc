// The engine's decoder has one owner: search objects come and go without closing it, it is
// closed once, and at exit it is closed before the engine's own state is destroyed.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/im.h"
#include "keyboard/data/KLDataOperate.h"
#include "keyboard/data/KLEngineDecoder.h"
#include "keyboard/data/KLNineKeySearchPool.h"
#include "keyboard/data/KLResourceManager.h"
#include "tests/keyboard/data/SearchFixtures.h"
#include "tests/tools/WriteLimit.h"

namespace pavona {
namespace {

using test::SearchHome;

bool searches() {
  auto data = KLDataOperate::getDataOperate();
  data->resetSearch();
  return data->search("nihao") > 0;
}

TEST(KLEngineDecoderTest, SearchObjectsLetGoLeaveTheDecoderOpen) {
  SearchHome home;
  ASSERT_TRUE(searches());
  auto pool = KLNineKeySearchPool::defaultPool();
  pool->mainSearch();
  pool->returnSearch(pool->getASearch());
  // The pool and every search it made go: the 26-key search still has its decoder.
  pool.reset();
  KLNineKeySearchPool::setDefaultPool(nullptr);
  EXPECT_TRUE(KLEngineDecoder::isReady());
  EXPECT_TRUE(searches());
}

TEST(KLEngineDecoderTest, ClosingTwiceIsHarmlessAndTheNextSearchOpensAgain) {
  SearchHome home;
  ASSERT_TRUE(searches());
  KLEngineDecoder::close();
  KLEngineDecoder::close();
  EXPECT_FALSE(KLEngineDecoder::isReady());
  {
    engine::ImLock lock;
    EXPECT_EQ(im_search("nihao", 5), 0u);  // nothing to search with
  }
  EXPECT_TRUE(searches());  // a search opens it again
  EXPECT_TRUE(KLEngineDecoder::isReady());
}

bool savedInUserDictionary(const std::u16string& word) {
  std::ifstream in(KLResourceManager::sharedManager()->userDictPath(), std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string wanted(reinterpret_cast<const char*>(word.data()), 2 * word.size());
  return bytes.find(wanted) != std::string::npos;
}

// Whatever opens the decoder again while the disk takes nothing keeps what was learned
// before: once there is room, the next save writes it.
TEST(KLEngineDecoderTest, NothingThatOpensTheDecoderAgainOnAFullDiskLosesWhatWasLearned) {
  const std::vector<std::pair<std::string, std::function<void()>>> reopens = {
      {"the keypad's search", [] { KLNineKeySearchPool::defaultPool()->mainSearch(); }},
      {"a new 26-key search",
       [] {
         KLDataOperate::setDataOperate(nullptr);
         KLDataOperate::getDataOperate();
       }},
      {"a system dictionary's check",
       [] { KLEngineDecoder::checkSystemDictionary(SearchHome::systemDictionary().string()); }},
      {"a close and an open",
       [] {
         KLEngineDecoder::close();
         KLEngineDecoder::open();
       }},
  };
  for (const auto& [name, reopen] : reopens) {
    SCOPED_TRACE(name);
    SearchHome home;
    ASSERT_TRUE(searches());
    ASSERT_TRUE(KLEngineDecoder::saveLearned());
    {
      testing_support::WriteLimit full;
      ASSERT_TRUE(KLEngineDecoder::learnPhrase("泥好", "nihao"));
      KLEngineDecoder::saveLearned();
      reopen();
      ASSERT_TRUE(KLEngineDecoder::isReady());
    }
    EXPECT_FALSE(savedInUserDictionary(u"泥好"));
    KLEngineDecoder::saveLearned();
    EXPECT_TRUE(savedInUserDictionary(u"泥好"));
  }
}

// In a child process: shutting down is for good, and the exit that follows (with the shared
// search objects still alive, as in the keyboard) closes nothing a second time.
[[noreturn]] void shutDownThenExit() {
  {
    SearchHome home;
    if (!searches()) std::_Exit(2);
    KLNineKeySearchPool::defaultPool()->mainSearch();
    KLEngineDecoder::shutdown();
    KLEngineDecoder::shutdown();
    KLEngineDecoder::close();
    if (!KLEngineDecoder::isShutDown() || KLEngineDecoder::isReady()) std::_Exit(3);
    if (KLEngineDecoder::open() || KLEngineDecoder::retryOpen()) std::_Exit(4);
    if (!KLEngineDecoder::splStartPositions().empty()) std::_Exit(5);
  }
  std::exit(0);
}

// The child's home outlives its exit, as the keyboard's does; it is removed after the decoder
// closed (a handler registered before the decoder's runs after it).
std::filesystem::path& childHome() {
  static std::filesystem::path path;
  return path;
}

[[noreturn]] void exitWithSearchObjectsAlive() {
  static SearchHome* home = new SearchHome;  // never deleted: held to the end
  childHome() = home->bundle().parent_path();
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(childHome(), ec);
  });
  if (!searches()) std::_Exit(2);
  auto search = KLNineKeySearchPool::defaultPool()->mainSearch();
  search->searchNineKey(std::string("64426"), std::nullopt);
  std::exit(0);
}

TEST(KLEngineDecoderDeathTest, ShutdownIsFinalAndExitClosesOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(shutDownThenExit(), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(exitWithSearchObjectsAlive(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pavona
