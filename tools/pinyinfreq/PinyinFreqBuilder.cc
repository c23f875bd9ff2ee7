/*
 * Turns a tab-separated lexicon into the converter's syllable frequency image. readLexicon parses
 * lines into entries and counts words with a syllable outside the converter's table as skipped. A
 * malformed line clears all entries and sets the error. buildPinyinFreq totals word-initial,
 * word-final and inside-word pair counts per syllable. It smooths the unigrams, mixes in a
 * weighted cross-word guess for each pair, and keeps pairs above kPairFloor. The image is a
 * little-endian u32 syllable count and one head record per syllable (8-byte name, float unigram,
 * first pair index, pair count). After them come a u32 pair total and the pair records (8-byte
 * name, float value).
 */
#include "tools/pinyinfreq/PinyinFreqBuilder.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <string_view>

#include "engine/digitpinyinconv.h"

namespace pavona::tools {
namespace {

// Little-endian, lowest byte first, whatever the host's order.
void putU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Stored as single precision, its bit pattern written as a u32.
void putFloat(std::vector<uint8_t>& out, double v) {
  putU32(out, std::bit_cast<uint32_t>(static_cast<float>(v)));
}

void putSyllable(std::vector<uint8_t>& out, const std::string& s) {
  // Fixed 8 bytes: zero-padded, and bytes past the eighth are dropped.
  for (size_t i = 0; i < 8; ++i) out.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

// Keeps empty fields, so "a\t\tb" gives three parts, and the result always has at least one part.
std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t end = text.find(sep, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

LexiconReadResult readLexicon(std::istream& in) {
  // std::less<> lets string_view pieces be looked up without building a string.
  std::map<std::string, bool, std::less<>> known;
  for (const char* s : engine::kSyllableTable) known.emplace(s, true);

  LexiconReadResult result;
  std::string line;
  size_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Drops the carriage return of CRLF files.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string_view> fields = split(line, '\t');
    double count = 0;
    // The word field itself is never checked.
    bool good = fields.size() == 3 && !fields[1].empty();
    if (good) {
      const char* first = fields[2].data();
      const char* last = first + fields[2].size();
      auto [end, ec] = std::from_chars(first, last, count);
      // The count must fill its whole field and be finite and non-negative: "12x", "inf" and "-1"
      // all fail.
      good = ec == std::errc() && end == last && std::isfinite(count) && count >= 0;
    }
    if (!good) {
      // One bad line fails the whole read, with its number counted over all lines, comments and
      // blanks included; `skipped` keeps its count so far.
      result.error = "line " + std::to_string(number) + ": expected word, syllables and count";
      result.entries.clear();
      return result;
    }
    LexiconEntry entry;
    entry.count = count;
    bool all_known = true;
    for (std::string_view s : split(fields[1], '\'')) {
      all_known = all_known && known.find(s) != known.end();
      entry.syllables.emplace_back(s);
    }
    if (!all_known) {
      ++result.skipped;
      continue;
    }
    result.entries.push_back(std::move(entry));
  }
  return result;
}

std::vector<uint8_t> buildPinyinFreq(const std::vector<LexiconEntry>& entries) {
  // Syllables in byte-wise order, which is the file's record order.
  std::vector<std::string> syllables(std::begin(engine::kSyllableTable),
                                     std::end(engine::kSyllableTable));
  std::sort(syllables.begin(), syllables.end());
  std::map<std::string, size_t, std::less<>> index;
  for (size_t i = 0; i < syllables.size(); ++i) index.emplace(syllables[i], i);
  const size_t n = syllables.size();

  std::vector<double> word_initial(n, 0.0), word_final(n, 0.0), inside(n * n, 0.0);
  double words = 0;
  for (const LexiconEntry& entry : entries) {
    std::vector<size_t> ids;
    for (const std::string& s : entry.syllables) {
      auto it = index.find(s);
      // Entries are not assumed to be pre-filtered: a word with an unknown syllable stops here and
      // is dropped by the size check below.
      if (it == index.end()) break;
      ids.push_back(it->second);
    }
    if (ids.size() != entry.syllables.size() || ids.empty() || entry.count <= 0) continue;
    const double c = entry.count;
    words += c;
    // A word "ni'hao'ma" counted 10 adds 10 to ni→hao and to hao→ma.
    for (size_t k = 0; k + 1 < ids.size(); ++k) inside[ids[k] * n + ids[k + 1]] += c;
    word_initial[ids.front()] += c;
    word_final[ids.back()] += c;
  }

  // Unigrams: where a typed spelling starts, which is where a word starts.
  double starts = 0;
  for (size_t i = 0; i < n; ++i) starts += word_initial[i] + kFloorCount;
  std::vector<double> unigram(n);
  // Every syllable gets kFloorCount added, so the unigrams sum to 1 and an unused syllable gets
  // 100 / starts rather than zero.
  for (size_t i = 0; i < n; ++i) unigram[i] = (word_initial[i] + kFloorCount) / starts;

  // A pair's value is P(a) * P(b | a). A token of a is followed inside its word
  // (the pairs seen there) or, when it ends its word, by the next word's first
  // syllable, guessed as if words followed one another independently.
  std::vector<std::vector<std::pair<size_t, double>>> pairs(n);
  size_t pair_count = 0;
  std::vector<double> row(n);
  for (size_t a = 0; a < n; ++a) {
    double weighted = 0;
    for (size_t b = 0; b < n; ++b) {
      row[b] = inside[a * n + b];
      // A syllable ending 50 of 1000 words, with b starting 30 of them, gains 0.2 * 50 * 30 / 1000
      // = 0.3 here.
      if (words > 0) row[b] += kCrossWordWeight * word_final[a] * word_initial[b] / words;
      weighted += row[b];
    }
    // Dividing by the row total makes P(b | a) sum to 1; a syllable with no followers at all gets
    // no pairs.
    for (size_t b = 0; b < n && weighted > 0; ++b) {
      const double value = unigram[a] * row[b] / weighted;
      // A value equal to the floor is dropped too.
      if (value > kPairFloor) {
        pairs[a].emplace_back(b, value);
        ++pair_count;
      }
    }
  }
  if (pair_count == 0) return {};

  std::vector<uint8_t> out;
  putU32(out, static_cast<uint32_t>(n));
  // Running offset into the pair table: head a's pairs are entries [first, first + count), in the
  // same a-then-b order they are written below.
  uint32_t first = 0;
  for (size_t a = 0; a < n; ++a) {
    putSyllable(out, syllables[a]);
    putFloat(out, unigram[a]);
    putU32(out, first);
    putU32(out, static_cast<uint32_t>(pairs[a].size()));
    first += static_cast<uint32_t>(pairs[a].size());
  }
  putU32(out, static_cast<uint32_t>(pair_count));
  for (size_t a = 0; a < n; ++a) {
    for (const auto& [b, value] : pairs[a]) {
      putSyllable(out, syllables[b]);
      putFloat(out, value);
    }
  }
  return out;
}

}  // namespace pavona::tools
