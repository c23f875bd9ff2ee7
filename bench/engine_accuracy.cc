// Top-1 and top-5 accuracy of the decoder on the development sets, typed as
// the panels type them, with per-keystroke and per-digit latency.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchData.h"

namespace {

using namespace pavona::bench;
using pavona::engine::ImLock;

// With --dump FILE every miss is written as one line: set, keys, expected
// hanzi, its syllables, the expected rank (-1 when not in the list), the
// decoded letter count, then the first candidates as text:psb (nine-key:
// text:pinyin).
FILE* g_dump = nullptr;

void dump_miss(const char* set, const DevLine& d, long rank, bool digits) {
  if (g_dump == nullptr) return;
  char16_t buf[500];
  char py[500];
  size_t decoded = 0;
  im_get_sps_str(&decoded);
  std::fprintf(g_dump, "%s\t%s\t%s\t%s\t%ld\t%zu", set, d.keys.c_str(), d.hanzi.c_str(),
               d.syllables.c_str(), rank, decoded);
  for (size_t i = 0; i < 8; ++i) {
    if (digits) {
      // The nine-key psb numbering differs from the text's; show the pinyin.
      if (im_get_candidate_with_pinyin(i, buf, 500, py, 500) == nullptr) break;
      std::fprintf(g_dump, "\t%s:%s", utf16_to_utf8(buf).c_str(), py);
    } else {
      if (im_get_candidate_iOS(i, buf, 500) == nullptr) break;
      const uint16_t psb = im_get_candidate_with_psb(i, buf, 500);
      std::fprintf(g_dump, "\t%s:%u", utf16_to_utf8(buf).c_str(), psb);
    }
  }
  std::fprintf(g_dump, "\n");
}

// Rank of the expected text among the first `limit` candidates, or -1.
long find_rank(const DevLine& d, size_t count, size_t limit, bool digits) {
  char16_t buf[500];
  char py[500];
  for (size_t i = 0; i < count && i < limit; ++i) {
    const char16_t* got = digits ? im_get_candidate_with_pinyin(i, buf, 500, py, 500)
                                 : im_get_candidate_iOS(i, buf, 500);
    if (got != nullptr && utf16_to_utf8(buf) == d.hanzi) return static_cast<long>(i);
  }
  return -1;
}

struct Score {
  size_t total = 0;
  size_t top1 = 0;
  size_t top5 = 0;
  void print(const char* name) const {
    double n = total == 0 ? 1 : static_cast<double>(total);
    std::printf("%-22s n=%-5zu top-1 %5.1f %%  top-5 %5.1f %%\n", name, total, 100.0 * top1 / n,
                100.0 * top5 / n);
  }
};

// Letters typed one by one; candidate 0 and the first five of the list.
void run_letters(const char* set, const std::vector<DevLine>& lines, Score& score,
                 std::vector<double>& latency) {
  for (const DevLine& d : lines) {
    im_reset_search();
    size_t count = 0;
    char16_t buf[250];
    for (size_t n = 1; n <= d.keys.size(); ++n) {
      ImLock lock;
      auto t0 = Clock::now();
      count = im_search(d.keys.data(), n);
      for (size_t i = 0; i < count; ++i) im_get_candidate_iOS(i, buf, 250);
      latency.push_back(micros_since(t0));
    }
    ImLock lock;
    ++score.total;
    const long rank = find_rank(d, count, g_dump != nullptr ? count : 5, false);
    if (rank == 0) ++score.top1;
    if (rank >= 0 && rank < 5) ++score.top5;
    if (rank != 0) dump_miss(set, d, rank, false);
  }
}

// Digits typed one by one through the digit search; every candidate read
// with its pinyin, as the nine-key panel does.
void run_digits(const char* set, const std::vector<DevLine>& lines, Score& score,
                std::vector<double>& latency) {
  char16_t buf[500];
  char py[500];
  for (const DevLine& d : lines) {
    size_t count = 0;
    for (size_t n = 1; n <= d.keys.size(); ++n) {
      ImLock lock;
      std::string prefix = d.keys.substr(0, n);
      auto t0 = Clock::now();
      count = im_search_by_digit(nullptr, prefix.c_str()) + 1;
      for (size_t i = 0; i < count; ++i) im_get_candidate_with_pinyin(i, buf, 500, py, 500);
      latency.push_back(micros_since(t0));
    }
    ImLock lock;
    ++score.total;
    const long rank = find_rank(d, count, g_dump != nullptr ? count : 5, true);
    if (rank == 0) ++score.top1;
    if (rank >= 0 && rank < 5) ++score.top5;
    if (rank != 0) dump_miss(set, d, rank, true);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::strcmp(argv[argc - 2], "--dump") == 0) {
    g_dump = std::fopen(argv[argc - 1], "w");
    if (g_dump == nullptr) {
      std::fprintf(stderr, "cannot write %s\n", argv[argc - 1]);
      return 1;
    }
    argc -= 2;
  }
  std::filesystem::path dir = dev_dir(argc, argv);
  std::vector<DevLine> sentences = load_dev(dir / "dev-sentences.tsv");
  std::vector<DevLine> words = load_dev(dir / "dev-words.tsv");
  std::vector<DevLine> digits = load_dev(dir / "dev-digits.tsv");
  if (sentences.empty() || words.empty() || digits.empty() ||
      !open_bundle_decoder(std::filesystem::temp_directory_path() / "pavona-bench-accuracy")) {
    std::fprintf(stderr, "needs the bundle's dict_pinyin.dat and the dev-*.tsv files\n");
    return 1;
  }
  Score s_sent, s_words, s_digits;
  std::vector<double> key_lat, word_lat, digit_lat;
  run_letters("sentences", sentences, s_sent, key_lat);
  run_letters("words", words, s_words, word_lat);
  run_digits("digits", digits, s_digits, digit_lat);
  im_close_decoder();
  if (g_dump != nullptr) std::fclose(g_dump);

  s_sent.print("sentences (26-key)");
  s_words.print("words (26-key)");
  s_digits.print("words (nine-key)");
  key_lat.insert(key_lat.end(), word_lat.begin(), word_lat.end());
  print_percentiles("per keystroke", key_lat);
  print_percentiles("per nine-key digit", digit_lat);
  return 0;
}
