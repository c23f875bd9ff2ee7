// Prints timings of the resource manager with the shipped bundle, in a temporary home:
// the first install, the currency test the controller runs at every showing, and the
// hanzi-to-pinyin and letters-to-digits conversions.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "keyboard/data/HanziToPinyin.h"
#include "keyboard/data/KLResourceManager.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/TemporaryHome.h"

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed seconds as a double; callers scale the result by 1e3 for milliseconds or by 1e6 for
// microseconds.
double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
  using namespace pavona;
  platform::TemporaryHome home;
  platform::Bundle::setMain(std::make_shared<platform::Bundle>(PAVONA_BUNDLE_DIR));
  // A manager of its own rather than the shared one, so the transferResources timed below is its
  // first call, made in the temporary home.
  KLResourceManager manager;

  auto start = Clock::now();
  manager.transferResources();
  std::printf("first install (copies + extraction): %.1f ms, current afterwards: %s\n",
              secondsSince(start) * 1e3, manager.isDateNew() ? "yes" : "no");

  constexpr int kChecks = 2000;
  start = Clock::now();
  int current = 0;
  // Each bool result adds 0 or 1, so current counts how many of the 2000 calls report the data as
  // current.
  for (int i = 0; i < kChecks; ++i) current += manager.isDateNew();
  std::printf("isDateNew: %.1f us per call (%d of %d current)\n",
              secondsSince(start) * 1e6 / kChecks, current, kChecks);

  start = Clock::now();
  // The tables are loaded and timed on their own, so the conversion loops below exclude the
  // loading.
  HanziToPinyin::shared()->loadTables();
  std::printf("hanzi-to-pinyin tables: loaded in %.1f ms\n", secondsSince(start) * 1e3);

  const std::vector<std::string> words = {"你好",     "中华人民共和国", "睡着",   "银行行长",
                                          "重庆火锅", "张三",           "欧阳修", "一目了然"};
  constexpr int kRounds = 2000;
  start = Clock::now();
  // bytes sums the sizes of every conversion result across the three loops and is printed as a
  // checksum, so each result is used.
  size_t bytes = 0;
  for (int r = 0; r < kRounds; ++r)
    for (const auto& w : words) bytes += manager.pinyinOfHanzi(w).size();
  // The divisor is 2000 rounds times 8 words, or 16000 conversions.
  std::printf("pinyinOfHanzi: %.2f us per word\n",
              secondsSince(start) * 1e6 / (kRounds * words.size()));

  start = Clock::now();
  for (int r = 0; r < kRounds; ++r)
    for (const auto& w : words) bytes += manager.pinyinArrayOfHanzi(w).size();
  std::printf("pinyinArrayOfHanzi: %.2f us per word\n",
              secondsSince(start) * 1e6 / (kRounds * words.size()));

  start = Clock::now();
  // Ten times the rounds, 20000 calls on one fixed string, since a single call is much cheaper.
  for (int r = 0; r < kRounds * 10; ++r)
    bytes += KLResourceManager::numberOfPinyin("zhong'hua'ren'min").size();
  std::printf("numberOfPinyin: %.3f us per call (checksum %zu)\n",
              secondsSince(start) * 1e6 / (kRounds * 10), bytes);
  // The main bundle is cleared before main returns and the temporary home is destroyed.
  platform::Bundle::setMain(nullptr);
  return 0;
}
