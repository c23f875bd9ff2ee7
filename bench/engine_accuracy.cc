// Accuracy of the decoder on the development sets, measured as the keyboard
// types: the 26-key panel searches the whole composition after every letter
// and, when the engine decoded less than the whole input (it keeps at most nine
// syllables), takes the first candidate, which the data layer's sentence cut
// ends between words before the limit, and goes on with the letters after it
// as a new composition; the nine-key panel searches through the data layer's
// nine-key bridge after every digit, for the words and for the phrases of up
// to nine syllables spelled as keypad digits; and how often the nine-key
// spelling table's first reading of a word's digits is the word's pinyin. Also
// prints per-keystroke latency and the decoder open time with the resident
// memory after it. --sample N (given first) measures N lines of each set, spread
// over it: a run of seconds, for a quick look (the figures are coarser).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchData.h"
#include "engine/digitpinyinconv.h"
#include "keyboard/data/KLEngineDecoder.h"
#include "keyboard/data/KLNineKeyAtomicSearch.h"
#include "keyboard/data/KLNineKeyPinyinSearch.h"
#include "keyboard/data/KLNineKeySearchPool.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/data/KLSentenceCut.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/TemporaryHome.h"
#include "platform/Utf.h"

namespace {

using namespace pavona::bench;
using pavona::engine::ImLock;

// With --dump FILE every miss is written as one line: set, keys, expected
// hanzi, its syllables, the expected rank (-1 when not in the list), the
// decoded letter count of the last composition, the committed text, then the
// first candidates as text:psb (nine-key: text:pinyin).
FILE* g_dump = nullptr;

std::u32string to_u32(const std::string& utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : c & (0x3F >> (n - 1));
    for (size_t k = 1; k < n && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

size_t edit_distance(const std::u32string& a, const std::u32string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

struct Score {
  size_t total = 0;
  size_t top1 = 0;
  size_t top5 = 0;
  size_t chars = 0;      // expected characters
  size_t char_errs = 0;  // edit distance of the committed text from them
  void add(long rank, const std::string& expected, const std::string& got) {
    ++total;
    if (rank == 0) ++top1;
    if (rank >= 0 && rank < 5) ++top5;
    const std::u32string want = to_u32(expected);
    chars += want.size();
    char_errs += std::min(want.size(), edit_distance(want, to_u32(got)));
  }
  void print(const char* name) const {
    const double n = total == 0 ? 1 : static_cast<double>(total);
    const double c = chars == 0 ? 1 : static_cast<double>(chars);
    std::printf("%-26s n=%-5zu top-1 %5.1f %%  top-5 %5.1f %%  chars %5.1f %%\n", name, total,
                100.0 * top1 / n, 100.0 * top5 / n, 100.0 * (1.0 - char_errs / c));
  }
};

size_t syllable_count(const DevLine& d) {
  return static_cast<size_t>(std::count(d.syllables.begin(), d.syllables.end(), '\'')) + 1;
}

std::string candidate_text(size_t i) {
  char16_t buf[500];
  return im_get_candidate_iOS(i, buf, 500) == nullptr ? std::string() : utf16_to_utf8(buf);
}

void dump_letters(const char* set, const DevLine& d, long rank, const std::string& committed,
                  size_t count) {
  if (g_dump == nullptr) return;
  char16_t buf[500];
  size_t decoded = 0;
  im_get_sps_str(&decoded);
  std::fprintf(g_dump, "%s\t%s\t%s\t%s\t%ld\t%zu\t%s", set, d.keys.c_str(), d.hanzi.c_str(),
               d.syllables.c_str(), rank, decoded, committed.c_str());
  for (size_t i = 0; i < 8 && i < count; ++i) {
    if (im_get_candidate_iOS(i, buf, 500) == nullptr) break;
    const uint16_t psb = im_get_candidate_with_psb(i, buf, 500);
    std::fprintf(g_dump, "\t%s:%u", utf16_to_utf8(buf).c_str(), psb);
  }
  std::fprintf(g_dump, "\n");
}

struct Typed {
  std::string committed;  // texts taken as candidate 0 of earlier compositions
  size_t count = 0;       // candidates of the last composition
};

// Types `keys` letter by letter as the 26-key panel does and leaves the last
// composition's candidates in the engine. A letter the engine refuses stays in
// the composition. Once every letter is typed, a composition longer than the
// engine decodes is taken a part at a time: the first candidate (cut between
// words before the limit), then the letters after it as the next composition.
Typed type_letters(const std::string& keys, std::vector<double>* latency) {
  Typed t;
  std::string composition;
  char16_t buf[250];
  im_reset_search();
  for (char letter : keys) {
    composition.push_back(letter);
    ImLock lock;
    auto t0 = Clock::now();
    t.count = im_search(composition.data(), composition.size());
    for (size_t i = 0; i < t.count; ++i) im_get_candidate_iOS(i, buf, 250);
    if (latency != nullptr) latency->push_back(micros_since(t0));
  }
  for (;;) {
    ImLock lock;
    size_t decoded = 0;
    im_get_sps_str(&decoded);
    if (decoded >= composition.size() || decoded == 0 || t.count == 0) break;
    if (auto cut = pavona::KLSentenceCut::ofCurrentSearch(composition.size())) {
      t.committed += cut->hanzi;
      decoded = static_cast<size_t>(cut->length);
    } else {
      t.committed += candidate_text(0);
      im_choose(0);
    }
    composition.erase(0, decoded);
    im_reset_search();
    t.count = im_search(composition.data(), composition.size());
  }
  return t;
}

// Rank of the expected text among the first `limit` whole answers (the
// committed text followed by a candidate of the last composition), or -1.
long letters_rank(const DevLine& d, const Typed& t, size_t limit) {
  if (d.hanzi.compare(0, t.committed.size(), t.committed) != 0) return -1;
  for (size_t i = 0; i < t.count && i < limit; ++i)
    if (t.committed + candidate_text(i) == d.hanzi) return static_cast<long>(i);
  return -1;
}

void run_letters(const char* set, const std::vector<DevLine>& lines, Score& all, Score* short_s,
                 Score* long_s, std::vector<double>& latency) {
  for (const DevLine& d : lines) {
    const Typed t = type_letters(d.keys, &latency);
    ImLock lock;
    const long rank = letters_rank(d, t, g_dump != nullptr ? t.count : 5);
    const std::string got = t.committed + candidate_text(0);
    all.add(rank, d.hanzi, got);
    Score* split = syllable_count(d) <= 9 ? short_s : long_s;
    if (split != nullptr) split->add(rank, d.hanzi, got);
    if (rank != 0) dump_letters(set, d, rank, t.committed, t.count);
  }
}

// The phrases of up to nine syllables with their letters spelled as keypad digits.
std::vector<DevLine> short_phrases_as_digits(const std::vector<DevLine>& sentences) {
  std::vector<DevLine> out;
  for (const DevLine& d : sentences) {
    if (syllable_count(d) > 9) continue;
    DevLine digits = d;
    digits.keys.clear();
    for (char letter : d.keys) digits.keys += pavona::engine::digit_of_letter(letter);
    out.push_back(std::move(digits));
  }
  return out;
}

// Digits typed one by one through the nine-key bridge, as the nine-key panel
// searches; every candidate is read with its pinyin there. Digit strings that
// several words share count the expected word wherever it ranks.
void run_digits(const char* set, const std::vector<DevLine>& lines, Score& score,
                std::vector<double>* latency) {
  auto search = pavona::KLNineKeySearchPool::defaultPool()->mainSearch();
  for (const DevLine& d : lines) {
    pavona::KLCandidateListRef list;
    search->resetSearch();
    for (size_t n = 1; n <= d.keys.size(); ++n) {
      const std::string digits = d.keys.substr(0, n);
      auto t0 = Clock::now();
      search->getCurrentPinyin(digits);
      list = search->searchNineKey(digits, std::nullopt);
      if (latency != nullptr) latency->push_back(micros_since(t0));
    }
    long rank = -1;
    std::string first;
    for (size_t i = 0; list && i < list->size(); ++i) {
      const std::string text = pavona::candidateText((*list)[i]).value_or("");
      if (i == 0) first = text;
      if (text == d.hanzi) {
        rank = static_cast<long>(i);
        break;
      }
    }
    score.add(rank, d.hanzi, first);
    if (rank != 0 && g_dump != nullptr) {
      std::fprintf(g_dump, "%s\t%s\t%s\t%s\t%ld\t%zu\t", set, d.keys.c_str(), d.hanzi.c_str(),
                   d.syllables.c_str(), rank, d.keys.size());
      for (size_t i = 0; list && i < 8 && i < list->size(); ++i) {
        auto word = pavona::candidateWord((*list)[i]);
        std::fprintf(g_dump, "\t%s:%s", pavona::candidateText((*list)[i]).value_or("").c_str(),
                     word && word->pinyin() ? word->pinyin()->c_str() : "");
      }
      std::fprintf(g_dump, "\n");
    }
  }
}

// Readings of the words' digits by the nine-key spelling search (its frequency
// table, or its segmentation tree for digits the table lacks): the rank of the
// word's own pinyin.
void run_spellings(const std::filesystem::path& database, const std::vector<DevLine>& lines,
                   Score& score) {
  pavona::KLNineKeyPinyinSearch search(database.string());
  for (const DevLine& d : lines) {
    search.resetSearch();
    const pavona::KLPinyinList readings = search.searchPinyin(d.keys);
    long rank = -1;
    for (size_t i = 0; i < readings.size() && rank < 0; ++i)
      if (readings[i] && readings[i]->pinyin() == d.syllables) rank = static_cast<long>(i);
    const std::string first = readings.empty() || !readings[0] ? "" : readings[0]->pinyin();
    score.add(rank, d.syllables, first);
  }
}

// Phrases typed whole: one whose typing passes letters the engine refuses
// mid-way, and one of fourteen syllables that is committed a part at a time,
// each cut between words.
void check_long_phrases() {
  const struct {
    const char* keys;
    const char* hanzi;
  } phrases[] = {{"bixumashangcaiquxingdong", "必须马上采取行动"},
                 {"woshizhongguorenwoaibeijingtiananmen", "我是中国人我爱北京天安门"}};
  for (const auto& p : phrases) {
    const Typed t = type_letters(p.keys, nullptr);
    ImLock lock;
    const std::string got = t.committed + candidate_text(0);
    std::printf("%-26s %s -> %s (%s)\n", "long phrase check", p.keys, got.c_str(),
                got == p.hanzi ? "ok" : "WRONG");
  }
}

long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// Opens the decoder on the bundle's dictionary a few times: the time of each
// open, and the resident memory after the first (with nothing else loaded).
bool measure_open(const std::filesystem::path& scratch) {
  const long before = resident_kib();
  std::vector<double> times;
  for (int i = 0; i < 20; ++i) {
    auto t0 = Clock::now();
    if (!open_bundle_decoder(scratch)) return false;
    times.push_back(micros_since(t0) / 1000.0);
    if (i == 0)
      std::printf("%-26s %.1f MB after open (%.1f MB before)\n", "resident memory",
                  resident_kib() / 1024.0, before / 1024.0);
    im_close_decoder();
  }
  std::sort(times.begin(), times.end());
  std::printf("%-26s first %.1f ms  median %.1f ms  max %.1f ms\n", "decoder open", times.front(),
              times[times.size() / 2], times.back());
  return true;
}

// `lines` thinned to `count` spread evenly over it (all of them when count is 0 or more).
std::vector<DevLine> sampled(std::vector<DevLine> lines, std::size_t count) {
  if (count == 0 || count >= lines.size()) return lines;
  std::vector<DevLine> kept;
  for (std::size_t i = 0; i < count; ++i) kept.push_back(lines[i * lines.size() / count]);
  return kept;
}

}  // namespace

int main(int argc, char** argv) {
  // --sample N (first): N lines of each set, spread over it, for a run of seconds.
  std::size_t sample = 0;
  if (argc > 2 && std::strcmp(argv[1], "--sample") == 0) {
    sample = std::strtoul(argv[2], nullptr, 10);
    if (sample == 0) {
      std::fprintf(stderr, "--sample takes a count of lines over 0\n");
      return 1;
    }
    argv[2] = argv[0];
    argv += 2;
    argc -= 2;
  }
  if (argc > 2 && std::strcmp(argv[argc - 2], "--dump") == 0) {
    g_dump = std::fopen(argv[argc - 1], "w");
    if (g_dump == nullptr) {
      std::fprintf(stderr, "cannot write %s\n", argv[argc - 1]);
      return 1;
    }
    argc -= 2;
  }
  // Figures only: the data layer's info lines would mix with them.
  pavona::platform::Log::setMinimumLevel(pavona::platform::LogLevel::Warning);
  pavona::platform::TemporaryHome home;  // the resource manager must not touch the real home
  const std::filesystem::path scratch = home.path() / "scratch";
  std::filesystem::path dir = dev_dir(argc, argv);
  std::vector<DevLine> sentences = sampled(load_dev(dir / "dev-sentences.tsv"), sample);
  std::vector<DevLine> words = sampled(load_dev(dir / "dev-words.tsv"), sample);
  std::vector<DevLine> digits = sampled(load_dev(dir / "dev-digits.tsv"), sample);
  if (sentences.empty() || words.empty() || digits.empty() || !measure_open(scratch) ||
      !open_bundle_decoder(scratch)) {
    std::fprintf(stderr, "needs the bundle's dict_pinyin.dat and the dev-*.tsv files in %s\n",
                 dir.c_str());
    return 1;
  }
  check_long_phrases();
  Score s_sent, s_short, s_long, s_words, s_digits, s_digit_phrases, s_spellings;
  std::vector<double> key_lat, digit_lat;
  run_letters("sentences", sentences, s_sent, &s_short, &s_long, key_lat);
  run_letters("words", words, s_words, nullptr, nullptr, key_lat);
  im_close_decoder();

  // The nine-key bridge opens the decoder itself, on the paths the resource
  // manager gives: point them at the bundle's dictionary and a scratch user one.
  const std::filesystem::path bundle(PAVONA_BUNDLE_DIR);
  pavona::platform::Bundle::setMain(std::make_shared<pavona::platform::Bundle>(bundle));
  auto manager = std::make_shared<pavona::KLResourceManager>();
  manager->setPinyinDictPath((bundle / "dict_pinyin.dat").string());
  manager->setUserDictPath((scratch / "usr_dict_ninekey.dat").string());
  pavona::KLResourceManager::setSharedManager(manager);
  run_digits("digits", digits, s_digits, &digit_lat);
  run_digits("digit-phrases", short_phrases_as_digits(sentences), s_digit_phrases, nullptr);
  run_spellings(bundle / "number_frequency.db", digits, s_spellings);
  pavona::KLNineKeySearchPool::setDefaultPool(nullptr);
  pavona::KLEngineDecoder::close();
  if (g_dump != nullptr) std::fclose(g_dump);

  s_sent.print("phrases (26-key)");
  s_short.print("  up to 9 syllables");
  s_long.print("  10 syllables or more");
  s_words.print("words (26-key)");
  s_digits.print("words (nine-key)");
  s_digit_phrases.print("phrases (nine-key, <=9)");
  s_spellings.print("word spellings (nine-key)");
  print_percentiles("per keystroke", key_lat);
  print_percentiles("per nine-key digit", digit_lat);
  return 0;
}
