// Per-keystroke cost of the 26-key unit (search, read every candidate, read
// the spelling starts) over the development sentences, plus abbreviations,
// the 39-letter worst case, backspace, choose and cancel.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchData.h"

namespace {

using namespace pavona::bench;
using pavona::engine::ImLock;

// Samples of one kind of keystroke, pushed together by keystroke, so the three vectors have equal
// length and total[i] is search[i] plus read[i].
struct Unit {
  std::vector<double> search;
  std::vector<double> read;
  std::vector<double> total;
};

// One keystroke: search the first n letters, then read what the panel reads.
void keystroke(const std::string& letters, size_t n, Unit& unit) {
  // Taken before the clock starts, so waiting for the lock is in no figure.
  ImLock lock;
  auto t0 = Clock::now();
  // The first n letters of the whole string: typing is timed as a search of each longer prefix.
  size_t count = im_search(letters.data(), n);
  double s = micros_since(t0);
  auto t1 = Clock::now();
  char16_t buf[250];
  for (size_t i = 0; i < count; ++i) im_get_candidate_iOS(i, buf, 250);
  const uint16_t* starts = nullptr;
  // Read only for its cost; the starts are not used.
  im_get_spl_start_pos(starts);
  double r = micros_since(t1);
  unit.search.push_back(s);
  unit.read.push_back(r);
  unit.total.push_back(s + r);
}

// Keeps the first letter of each apostrophe-separated syllable, e.g. "ni'hao" gives "nh".
std::string initials(const std::string& syllables) {
  std::string out;
  bool start = true;
  for (char c : syllables) {
    if (c == '\'') {
      start = true;
    } else if (start) {
      out += c;
      start = false;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<DevLine> sentences = load_dev(dev_dir(argc, argv) / "dev-sentences.tsv");
  if (sentences.empty() ||
      !open_bundle_decoder(std::filesystem::temp_directory_path() / "pavona-bench-latency")) {
    std::fprintf(stderr, "needs the bundle's dict_pinyin.dat and dev-sentences.tsv\n");
    return 1;
  }
  Unit typing;
  Unit abbrev;
  std::vector<double> backspace;
  std::vector<double> choose;
  std::vector<double> cancel;
  for (const DevLine& d : sentences) {
    // Each sentence starts from an empty composition.
    im_reset_search();
    for (size_t n = 1; n <= d.keys.size(); ++n) keystroke(d.keys, n, typing);
    {
      ImLock lock;
      auto t0 = Clock::now();
      // A backspace is timed as the search of one letter fewer; the full search after it restores
      // the composition that choose works on.
      im_search(d.keys.data(), d.keys.size() - 1);
      backspace.push_back(micros_since(t0));
      im_search(d.keys.data(), d.keys.size());
      // Choosing candidate 1 needs at least two candidates; its cancel is timed straight after,
      // undoing it.
      if (im_current_candidate_num() > 1) {
        t0 = Clock::now();
        im_choose(1);
        choose.push_back(micros_since(t0));
        t0 = Clock::now();
        im_cancel_last_choice();
        cancel.push_back(micros_since(t0));
      }
    }
    std::string abbr = initials(d.syllables);
    im_reset_search();
    for (size_t n = 1; n <= abbr.size(); ++n) keystroke(abbr, n, abbrev);
  }

  // The longest input the decoder keeps, typed letter by letter and at once.
  std::string longest;
  // Joins the sentences' letters until there are at least 39, then cuts them to 39.
  for (const DevLine& d : sentences) {
    if (longest.size() >= 39) break;
    longest += d.keys;
  }
  longest.resize(39);
  Unit worst_typed;
  Unit worst_once;
  // Twenty rounds give each worst case enough samples for its percentiles.
  for (int rep = 0; rep < 20; ++rep) {
    im_reset_search();
    for (size_t n = 1; n <= longest.size(); ++n) keystroke(longest, n, worst_typed);
    im_reset_search();
    // After a reset, one search of all 39 letters with no shorter prefix searched before it.
    keystroke(longest, longest.size(), worst_once);
  }
  im_close_decoder();

  std::printf("26-key decoding over %zu sentences\n", sentences.size());
  print_percentiles("keystroke search", typing.search);
  print_percentiles("keystroke read all", typing.read);
  print_percentiles("keystroke search+read", typing.total);
  print_percentiles("abbreviation search+read", abbrev.total);
  print_percentiles("39 letters, per keystroke", worst_typed.total);
  print_percentiles("39 letters at once", worst_once.total);
  print_percentiles("backspace", backspace);
  print_percentiles("choose candidate 1", choose);
  print_percentiles("cancel last choice", cancel);
  return 0;
}
