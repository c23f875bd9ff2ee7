// Top-1 and top-5 accuracy of the decoder on the development sets, typed as
// the panels type them, with per-keystroke and per-digit latency.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchData.h"

namespace {

using namespace pavona::bench;
using pavona::engine::ImLock;

struct Score {
  size_t total = 0;
  size_t top1 = 0;
  size_t top5 = 0;
  void print(const char* name) const {
    double n = total == 0 ? 1 : static_cast<double>(total);
    std::printf("%-22s n=%-5zu top-1 %5.1f %%  top-5 %5.1f %%\n", name, total, 100.0 * top1 / n, 100.0 * top5 / n);
  }
};

// Letters typed one by one; candidate 0 and the first five of the list.
void run_letters(const std::vector<DevLine>& lines, Score& score, std::vector<double>& latency) {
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
    for (size_t i = 0; i < count && i < 5; ++i) {
      if (im_get_candidate_iOS(i, buf, 250) == nullptr || utf16_to_utf8(buf) != d.hanzi) continue;
      if (i == 0) ++score.top1;
      ++score.top5;
      break;
    }
  }
}

// Digits typed one by one through the digit search; every candidate read
// with its pinyin, as the nine-key panel does.
void run_digits(const std::vector<DevLine>& lines, Score& score, std::vector<double>& latency) {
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
    for (size_t i = 0; i < count && i < 5; ++i) {
      if (im_get_candidate_with_pinyin(i, buf, 500, py, 500) == nullptr || utf16_to_utf8(buf) != d.hanzi) continue;
      if (i == 0) ++score.top1;
      ++score.top5;
      break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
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
  run_letters(sentences, s_sent, key_lat);
  run_letters(words, s_words, word_lat);
  run_digits(digits, s_digits, digit_lat);
  im_close_decoder();

  s_sent.print("sentences (26-key)");
  s_words.print("words (26-key)");
  s_digits.print("words (nine-key)");
  key_lat.insert(key_lat.end(), word_lat.begin(), word_lat.end());
  print_percentiles("per keystroke", key_lat);
  print_percentiles("per nine-key digit", digit_lat);
  return 0;
}
