// Prints how long the nine-key segmentation search takes over the bundle's
// frequency database and syllable table: a cold search (empty cache), the same
// search again (cached), and a composition typed one digit at a time.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "keyboard/data/KLNineKeyPinyinSearch.h"
#include "keyboard/data/KLResourceManager.h"
#include "platform/Bundle.h"
#include "platform/TemporaryHome.h"

using pavona::KLNineKeyPinyinSearch;
using pavona::KLNineKeyPinyinTreeNode;

namespace {

// Average wall time of one call to work, in microseconds, over rounds calls; a rounds of zero
// would divide by zero.
double microseconds(const std::function<void()>& work, int rounds) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) work();
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / rounds;
}

// Counts this node and every node below it by recursion, so the result is at least 1 and the
// recursion goes as deep as the tree.
std::size_t nodeCount(const KLNineKeyPinyinTreeNode& node) {
  std::size_t n = 1;
  for (const auto& child : node.childNodes()) n += nodeCount(*child);
  return n;
}

}  // namespace

int main() {
  pavona::platform::TemporaryHome home;  // the resource manager must not touch the real home
  const auto database = pavona::platform::Bundle::main()->pathForResource("number_frequency", "db");
  // Ends with status 1 before any timing when the bundle has no frequency database or the resource
  // manager yields no pinyin digit table.
  if (!database || !pavona::KLResourceManager::sharedManager()->pinyinNumbers()) {
    std::fprintf(stderr, "bundle without number_frequency.db or pinyin_number.plist\n");
    return 1;
  }
  KLNineKeyPinyinSearch search(database->string());

  const std::vector<std::string> inputs = {"64426",
                                           "9426",
                                           "94664",
                                           "7494642",
                                           "2464648264",
                                           "644266446426",
                                           "6442694664244264",
                                           "6442694664244264426",
                                           "64426946642442644264"};
  std::printf("%-22s %10s %10s %6s %6s  %s\n", "digits", "cold us", "cached us", "nodes", "height",
              "best reading");
  for (const auto& digits : inputs) {
    std::string best;
    // Each of the 20 rounds calls resetSearch first, so every round is a cold search; best is
    // rewritten on each round and ends up as the first reading, or "-" when there is none.
    const double cold = microseconds(
        [&] {
          search.resetSearch();
          auto readings = search.searchPinyin(digits);
          best = readings.empty() ? "-" : readings.front()->pinyin();
        },
        20);
    // No reset here, so all 200 rounds reuse whatever the cold rounds left cached for these
    // digits.
    const double cached = microseconds([&] { search.searchPinyin(digits); }, 200);
    std::size_t nodes = 0;
    unsigned long long height = 0;
    // The tree is measured only while the current root still belongs to this input, that is, its
    // remaining digits equal the whole input; otherwise nodes and height print as 0.
    if (auto root = search.currentSearchNode(); root && root->remainNumberString() == digits) {
      nodes = nodeCount(*root);
      height = root->depth();
    }
    std::printf("%-22s %10.1f %10.1f %6zu %6llu  %s\n", digits.c_str(), cold, cached, nodes, height,
                best.c_str());
  }

  // The panel searches the whole remaining string again at every key press.
  const std::string typed = "6442694664244264426";
  const double composition = microseconds(
      [&] {
        search.resetSearch();
        // After one reset, every prefix is searched in turn ("6", "64", "644" and so on up to all
        // 19 digits). A round is therefore 19 searches, and the per-key figure divides the round's
        // average by 19.
        for (std::size_t n = 1; n <= typed.size(); ++n) search.searchPinyin(typed.substr(0, n));
      },
      5);
  std::printf("typing %zu digits one by one: %.1f us in all, %.1f us per key\n", typed.size(),
              composition, composition / static_cast<double>(typed.size()));
  return 0;
}
