/*
 * Turns a frequency lexicon into the engine's binary system dictionary, and checks, zips or seeds
 * the files around it. The spelling list must be loaded first, since read_counts refuses
 * otherwise. Then comes the lexicon, and optionally the written-text counts, which replace each
 * entry's written figure. build reads spellings_ and entries_ and appends four sections to a byte
 * vector in this order: spelling records, lemma list, trie over spelling ids, and the unigram code
 * book. build also constructs the engine's shared SpellingTrie instance and uses its half-id
 * mapping while writing. stats_ gathers how many lines and lemmas each step read or dropped.
 */
#include "tools/dictbuild/DictBuilder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include <minizip/zip.h>

#include "engine/dictdef.h"
#include "engine/dicttrie.h"
#include "engine/spellingtable.h"
#include "engine/spellingtrie.h"
#include "engine/userdict.h"

namespace pavona::tools {

using engine::kFullSplIdStart;
using engine::kMaxLemmaSize;

namespace {

// Number of psb classes. Class indices go into one byte per lemma, so this cannot exceed 256.
constexpr size_t kCodeBookSize = 256;
// Extra cost of a one-character lemma. jieba's counts of single characters
// include the leftovers of its own word cuts, so taken at face value two
// frequent characters outvote the word they spell. How much a character's
// count is such leftovers shows in how seldom it stands alone: with r its
// count over its count plus the counts of the words that hold it, the cost is
// kSingleCharCostLow + (kSingleCharCostHigh - kSingleCharCostLow) * sqrt(1 - r).
// 我 (r 0.82) pays about 840 less than 税 (r 0.19). The ends and the root
// were chosen by a sweep on the development sets.
constexpr double kSingleCharCostLow = 450.0;
constexpr double kSingleCharCostHigh = 1300.0;
// get_lemma_splids gathers the readings of a lemma's characters in 40 places
// and each lookup keeps one spare, so all readings together must fit in 39.
constexpr size_t kReadingBudget = engine::kMaxSplidCandidates - 1;

// Appends little-endian values to a vector the caller owns and keeps alive. u32(0x01020304), for
// example, appends 04 03 02 01.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<unsigned char>* out) : out_(out) {}
  void u8(uint8_t value) { out_->push_back(value); }
  void u16(uint16_t value) {
    u8(static_cast<uint8_t>(value & 0xff));
    u8(static_cast<uint8_t>(value >> 8));
  }
  void u32(uint32_t value) {
    u16(static_cast<uint16_t>(value & 0xffff));
    u16(static_cast<uint16_t>(value >> 16));
  }
  // Copies the float's bit pattern unchanged rather than converting it to an integer.
  void f32(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    u32(bits);
  }
  void bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    out_->insert(out_->end(), p, p + size);
  }

 private:
  std::vector<unsigned char>* out_;
};

// UTF-8 to UTF-16 for characters of the basic plane; anything else (bad
// sequences, control characters, supplementary characters) is refused.
bool decode_bmp(const std::string& text, std::u16string* out) {
  // Decodes one-, two- and three-byte UTF-8 sequences only. A four-byte lead byte falls to the
  // final else branch and is refused. min_cp rejects overlong forms such as C0 80, and the checks
  // after it refuse surrogates and code points below 0x20.
  out->clear();
  size_t pos = 0;
  while (pos < text.size()) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    uint32_t cp = 0;
    size_t extra = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xe0) == 0xc0) {
      cp = lead & 0x1f;
      extra = 1;
    } else if ((lead & 0xf0) == 0xe0) {
      cp = lead & 0x0f;
      extra = 2;
    } else {
      return false;
    }
    // Refuses a sequence whose continuation bytes would run past the end of the text. When extra
    // is 0, pos is always less than size, so this check passes.
    if (pos + extra >= text.size()) return false;
    for (size_t i = 1; i <= extra; ++i) {
      const auto next = static_cast<unsigned char>(text[pos + i]);
      if ((next & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3f);
    }
    const uint32_t min_cp = extra == 0 ? 0 : extra == 1 ? 0x80 : 0x800;
    if (cp < min_cp || cp < 0x20 || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    out->push_back(static_cast<char16_t>(cp));
    pos += extra + 1;
  }
  return true;
}

// Keeps empty fields. "a''b" split on the apostrophe gives "a", "", "b", and an empty line gives
// one empty field. An empty syllable therefore fails the later lookup instead of vanishing.
std::vector<std::string> split(const std::string& line, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = line.find(sep, start);
    parts.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

std::string trim(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
    line.pop_back();
  }
  return line;
}

// Spellings are upper case except the h of Ch, Sh or Zh, which must be lower case at position 1.
// "ZhANG" passes, while "ZHANG" and "zhang" fail. The final line also refuses three particular
// spellings.
bool valid_spelling(const std::string& spelling) {
  if (spelling.empty() || spelling.size() > engine::kMaxPinyinSize) return false;
  for (size_t i = 0; i < spelling.size(); ++i) {
    const char ch = spelling[i];
    if (ch >= 'A' && ch <= 'Z' && !(i == 1 && ch == 'H' && std::strchr("CSZ", spelling[0]))) {
      continue;
    }
    if (ch == 'h' && i == 1 && std::strchr("CSZ", spelling[0]) != nullptr) continue;
    return false;
  }
  return spelling != "HM" && spelling != "HNG" && spelling != "NG";
}

// centroids must be sorted ascending. Ties go to the lower class: with centroids {0, 40, 80}, the
// value 20 returns 0 and the value 21 returns 1. A value below the first or above the last
// centroid clamps to the end.
size_t nearest(const std::vector<double>& centroids, double value) {
  const auto it = std::lower_bound(centroids.begin(), centroids.end(), value);
  if (it == centroids.begin()) return 0;
  if (it == centroids.end()) return centroids.size() - 1;
  const size_t hi = static_cast<size_t>(it - centroids.begin());
  return (value - centroids[hi - 1] <= centroids[hi] - value) ? hi - 1 : hi;
}

}  // namespace

DictBuilder::DictBuilder() = default;
DictBuilder::~DictBuilder() = default;

// Gives the case the spelling list uses. "zhang" becomes "ZhANG" and "an" becomes "AN". Characters
// other than letters pass through unchanged.
std::string DictBuilder::to_spelling_case(const std::string& pinyin) {
  std::string out;
  for (size_t i = 0; i < pinyin.size(); ++i) {
    const char ch = pinyin[i];
    const bool zh =
        i == 1 && (ch == 'h' || ch == 'H') && std::strchr("cszCSZ", pinyin[0]) != nullptr;
    if (zh) {
      out.push_back('h');
    } else {
      out.push_back(ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch);
    }
  }
  return out;
}

// Maps the lexicon's syllables to the lower-case form of the spelling list. Both ü (UTF-8 C3 BC)
// and "u:" become v, and upper-case letters are lowered. Trailing text after the ü is kept, so
// "nüe" becomes "nve".
std::string DictBuilder::normalise_syllable(const std::string& syllable) {
  std::string out;
  for (size_t i = 0; i < syllable.size(); ++i) {
    const char ch = syllable[i];
    if (ch == '\xc3' && i + 1 < syllable.size() && syllable[i + 1] == '\xbc') {  // ü
      out.push_back('v');
      ++i;
    } else if (ch == 'u' && i + 1 < syllable.size() && syllable[i + 1] == ':') {
      out.push_back('v');
      ++i;
    } else {
      out.push_back(ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch);
    }
  }
  // "lve" and "nve" become "lue" and "nue". After j, q, x or y, a v in second place becomes u, so
  // "xu:e" goes to "xve" and then to "xue".
  if (out == "lve" || out == "nve") out[1] = 'u';
  // After j, q, x and y the dots are not written.
  if (out.size() >= 2 && out[1] == 'v' && std::strchr("jqxy", out[0]) != nullptr) out[1] = 'u';
  return out;
}

bool DictBuilder::load_spellings(const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read the spelling list " + path;
    return false;
  }
  // A failed load can leave spellings_ partly filled. stats_ is set only on success.
  spellings_.clear();
  std::string line;
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (!valid_spelling(line)) {
      *error = "bad spelling in the list: " + line;
      return false;
    }
    // The list must be strictly ascending, and that also rules out duplicates. build later
    // compares the arranged table against this order.
    if (!spellings_.empty() && spellings_.back() >= line) {
      *error = "the spelling list is not sorted or repeats: " + line;
      return false;
    }
    spellings_.push_back(line);
  }
  if (spellings_.size() < 2 || spellings_.size() > engine::kMaxSpellingNum) {
    *error = "the spelling list needs 2 to 2018 spellings";
    return false;
  }
  stats_.spellings = spellings_.size();
  return true;
}

bool DictBuilder::read_counts(const std::string& path, CountMap* counts, std::string* error) {
  if (spellings_.empty()) {
    *error = "load the spelling list first";
    return false;
  }
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read the lexicon " + path;
    return false;
  }
  // Keys are the lower-cased spellings, so "ZhANG" is found as "zhang". Ids count up from
  // kFullSplIdStart in list order.
  std::map<std::string, uint16_t> spelling_ids;
  for (size_t i = 0; i < spellings_.size(); ++i) {
    std::string lower;
    for (char ch : spellings_[i]) lower.push_back(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    spelling_ids[lower] = static_cast<uint16_t>(kFullSplIdStart + i);
  }

  std::string line;
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    ++stats_.lexicon_lines;
    const auto fields = split(line, '\t');
    std::u16string text;
    uint64_t count = 0;
    // A line must have three tab-separated fields: text, syllables joined by apostrophes, and a
    // decimal count. Lines that fail count as bad_lines, not as errors.
    if (fields.size() != 3 || !decode_bmp(fields[0], &text) || text.empty() ||
        text.size() > kMaxLemmaSize) {
      ++stats_.bad_lines;
      continue;
    }
    const auto [ptr, ec] =
        std::from_chars(fields[2].data(), fields[2].data() + fields[2].size(), count);
    const auto syllables = split(fields[1], '\'');
    // A count with trailing characters, or a syllable count differing from the character count,
    // makes the line bad. For example, "你好\tni'hao\t12x" is refused.
    if (ec != std::errc() || ptr != fields[2].data() + fields[2].size() ||
        syllables.size() != text.size()) {
      ++stats_.bad_lines;
      continue;
    }
    std::vector<uint16_t> splids;
    for (const auto& syllable : syllables) {
      const auto it = spelling_ids.find(normalise_syllable(syllable));
      if (it == spelling_ids.end()) break;
      splids.push_back(it->second);
    }
    // The loop stops at the first syllable missing from the list, so a short splids vector marks
    // an unknown spelling.
    if (splids.size() != text.size()) {
      ++stats_.unknown_spelling;
      continue;
    }
    (*counts)[{text, splids}] += count;
  }
  return true;
}

bool DictBuilder::load_lexicon(const std::string& path, std::string* error) {
  CountMap merged;
  if (!read_counts(path, &merged, error)) return false;
  entries_.clear();
  // Each entry starts with its written figure equal to its count. load_written_counts can
  // overwrite that figure afterwards.
  for (auto& [key, count] : merged) entries_.push_back(Entry{key.first, key.second, count, count});
  return true;
}

bool DictBuilder::load_written_counts(const std::string& path, std::string* error) {
  CountMap written;
  // read_counts increments stats_ for every line it reads. Saving stats_ and restoring it keeps
  // the written-count file out of the lexicon's figures.
  const DictBuildStats kept = stats_;
  const bool read = read_counts(path, &written, error);
  stats_ = kept;  // the figures are the lexicon's
  if (!read) return false;
  // Only entries already loaded with the same text and readings take a written count; the others
  // keep their lexicon count. Call this after load_lexicon, because on an empty entries_ it
  // changes nothing.
  for (Entry& entry : entries_)
    if (auto it = written.find({entry.text, entry.splids}); it != written.end())
      entry.written = it->second;
  return true;
}

bool DictBuilder::build(std::vector<unsigned char>* out, std::string* error) {
  const size_t spl_num = spellings_.size();
  if (spl_num == 0) {
    *error = "no spelling list";
    return false;
  }

  // Section 1: spelling records scored by how often each syllable is used.
  std::vector<double> syllable_freq(spl_num, 0.0);
  for (const auto& entry : entries_) {
    for (uint16_t splid : entry.splids) {
      syllable_freq[splid - kFullSplIdStart] += static_cast<double>(entry.count);
    }
  }
  size_t longest = 0;
  for (const auto& spelling : spellings_) longest = std::max(longest, spelling.size());
  engine::SpellingTable table;
  if (!table.init_table(longest, spl_num, true)) {
    *error = "cannot set up the spelling table";
    return false;
  }
  for (size_t i = 0; i < spl_num; ++i) {
    // Syllables no kept entry uses still get a score of 1, which is always above zero.
    if (!table.put_spelling(spellings_[i].c_str(), std::max(1.0, syllable_freq[i]))) {
      *error = "the spelling table refused " + spellings_[i];
      return false;
    }
  }
  size_t item_size = 0;
  size_t item_num = 0;
  const char* records = table.arrange(&item_size, &item_num);
  if (records == nullptr || item_num != spl_num) {
    *error = "cannot arrange the spelling table";
    return false;
  }
  // The engine table must keep the list's order, because full spelling ids are list positions. A
  // reordered table would give every lemma's splids the wrong syllables.
  for (size_t i = 0; i < spl_num; ++i) {
    if (spellings_[i] != &records[i * item_size]) {
      *error = "arranged spellings differ from the frozen list at " + spellings_[i];
      return false;
    }
  }
  // This is the engine's process-wide instance. full_to_half in section 2 depends on this
  // construction, so construction has to come first.
  engine::SpellingTrie& spl_trie = engine::SpellingTrie::get_instance();
  if (!spl_trie.construct(records, item_size, item_num, table.get_score_amplifier(),
                          table.get_average_score())) {
    *error = "the spelling trie refused the spelling list";
    return false;
  }

  // Choose the lemmas. Readings are counted over every candidate, so
  // dropping lemmas can only shrink a surviving lemma's reading count.
  std::map<char16_t, std::set<uint16_t>> readings;
  for (const auto& entry : entries_) {
    for (size_t i = 0; i < entry.text.size(); ++i) readings[entry.text[i]].insert(entry.splids[i]);
  }
  std::vector<const Entry*> kept;
  for (const auto& entry : entries_) {
    size_t tries = 0;
    // Sums, over each character, how many distinct readings that character has anywhere in the
    // lexicon, counting a repeated character each time it occurs. Two characters with 20 and 25
    // readings total 45, which is over 39, so the entry is dropped.
    for (char16_t ch : entry.text) tries += readings[ch].size();
    if (tries > kReadingBudget) {
      ++stats_.over_reading_budget;
      continue;
    }
    kept.push_back(&entry);
  }
  // Orders by descending count and breaks ties by text, then by readings. The caps that use it are
  // therefore deterministic.
  auto more_probable = [](const Entry* a, const Entry* b) {
    if (a->count != b->count) return a->count > b->count;
    if (a->text != b->text) return a->text < b->text;
    return a->splids < b->splids;
  };
  // A node below the first level holds at most 255 lemmas.
  {
    std::map<std::vector<uint16_t>, std::vector<const Entry*>> by_path;
    for (const Entry* entry : kept) by_path[entry->splids].push_back(entry);
    kept.clear();
    for (auto& [path, group] : by_path) {
      // Single-syllable paths are left uncapped, because first-level nodes store their lemma count
      // in 16 bits.
      if (path.size() >= 2 && group.size() > engine::kMaxHomophonesGe1) {
        std::sort(group.begin(), group.end(), more_probable);
        stats_.over_node_capacity += group.size() - engine::kMaxHomophonesGe1;
        group.resize(engine::kMaxHomophonesGe1);
      }
      kept.insert(kept.end(), group.begin(), group.end());
    }
  }
  const size_t id_room = engine::kSysDictIdEnd - engine::kSysDictIdStart + 1;
  if (kept.size() > id_room) {
    // When lemmas exceed the id range, the least probable across the whole list go.
    std::sort(kept.begin(), kept.end(), more_probable);
    stats_.over_id_range = kept.size() - id_room;
    kept.resize(id_room);
  }
  if (kept.empty()) {
    *error = "no lemma left to write";
    return false;
  }
  // Grouping by length is required, because start_pos and start_id describe one contiguous run per
  // length. Within a length, the order fixes each lemma's id.
  std::sort(kept.begin(), kept.end(), [](const Entry* a, const Entry* b) {
    if (a->text.size() != b->text.size()) return a->text.size() < b->text.size();
    if (a->text != b->text) return a->text < b->text;
    return a->splids < b->splids;
  });
  const size_t lemma_num = kept.size();
  stats_.lemmas = lemma_num;

  // Section 2: the lemma list. Lemma id = 1 + position.
  uint32_t start_pos[kMaxLemmaSize + 1] = {};
  uint32_t start_id[kMaxLemmaSize + 1] = {};
  std::vector<char16_t> text_buf;
  // Holds the distinct (character, reading) pairs the kept lemmas use, sorted by character and
  // then by reading.
  std::set<std::pair<char16_t, uint16_t>> index;
  {
    // start_pos[len-1] is the offset in char16 units where lemmas of length len begin, and
    // start_id[len-1] is their first id. The final slot closes the last run. With three
    // one-character lemmas and two two-character lemmas, start_pos begins 0, 3, 7, 7, … and
    // start_id begins S, S+3, S+5, ….
    size_t pos = 0;
    for (size_t len = 1; len <= kMaxLemmaSize; ++len) {
      start_pos[len - 1] = static_cast<uint32_t>(text_buf.size());
      start_id[len - 1] = static_cast<uint32_t>(engine::kSysDictIdStart + pos);
      while (pos < lemma_num && kept[pos]->text.size() == len) {
        text_buf.insert(text_buf.end(), kept[pos]->text.begin(), kept[pos]->text.end());
        for (size_t i = 0; i < len; ++i) index.insert({kept[pos]->text[i], kept[pos]->splids[i]});
        ++pos;
      }
    }
    start_pos[kMaxLemmaSize] = static_cast<uint32_t>(text_buf.size());
    start_id[kMaxLemmaSize] = static_cast<uint32_t>(engine::kSysDictIdStart + lemma_num);
  }
  stats_.indexed_readings = index.size();

  // Section 4: unigram psb from the counts (add-one smoothing), in 256 classes.
  double total = 0;
  for (const Entry* entry : kept) total += static_cast<double>(entry->count);
  // How often each character stands alone, over every entry read.
  // Reckoned from written text: the counts lifted for chat phrases (吃饭了吗, 好吧) say
  // nothing of how often 吗 or 吧 stands alone, and would price the particles out of
  // sentences.
  std::map<char16_t, double> alone;
  std::map<char16_t, double> within;
  // Runs over every entry read, including dropped ones, and uses written counts. A character
  // repeated inside one word adds that word's count to within only once.
  for (const auto& entry : entries_) {
    if (entry.text.size() == 1) {
      alone[entry.text[0]] += static_cast<double>(entry.written);
      continue;
    }
    std::u16string seen;
    for (char16_t c : entry.text) {
      if (seen.find(c) != std::u16string::npos) continue;
      seen.push_back(c);
      within[c] += static_cast<double>(entry.written);
    }
  }
  std::vector<double> psb(lemma_num);
  for (size_t i = 0; i < lemma_num; ++i) {
    // This is add-one smoothing over the kept lemmas. A count of 99 with total plus lemma_num
    // equal to 10000 gives p = 0.01 and a psb of about 3684. Lower psb means more probable.
    const double p = (static_cast<double>(kept[i]->count) + 1.0) / (total + lemma_num);
    psb[i] = -800.0 * std::log(p);
    if (kept[i]->text.size() == 1) {
      const char16_t c = kept[i]->text[0];
      // The added 1 keeps the ratio defined for a character with no written counts, and it keeps r
      // just below 1. r = 0 adds 1300, and r = 0.19 adds 450 + 850 × 0.9 = 1215.
      const double r = alone[c] / (alone[c] + within[c] + 1.0);
      psb[i] +=
          kSingleCharCostLow + (kSingleCharCostHigh - kSingleCharCostLow) * std::sqrt(1.0 - r);
    }
  }
  // Evenly spaced classes over the used range: every lemma lands within half
  // a step (about 20, 2.5 % in probability) of its psb, the frequent ones too,
  // whose close races decide most sentences.
  const auto [lowest, highest] = std::minmax_element(psb.begin(), psb.end());
  std::vector<double> centroids;
  for (size_t c = 0; c < kCodeBookSize; ++c) {
    // 256 evenly spaced values from the lowest psb to the highest. If every psb is equal, all
    // centroids coincide and every lemma gets class 0.
    centroids.push_back(*lowest +
                        (*highest - *lowest) * static_cast<double>(c) / (kCodeBookSize - 1));
  }
  uint16_t codes[kCodeBookSize] = {};
  for (size_t c = 0; c < kCodeBookSize; ++c) {
    // The codes are written as 16-bit values, hence the clamp to 0…60000.
    codes[c] = static_cast<uint16_t>(std::clamp(std::lround(centroids[c]), 0L, 60000L));
  }
  std::vector<uint8_t> lemma_class(lemma_num);
  for (size_t i = 0; i < lemma_num; ++i) {
    lemma_class[i] = static_cast<uint8_t>(nearest(centroids, psb[i]));
  }

  // Section 3: the trie over spelling ids.
  struct TrieNode {
    uint16_t splid = 0;
    std::vector<uint32_t> lemmas;       // positions in kept
    std::map<uint16_t, uint32_t> sons;  // spelling id -> node
  };
  // Node 0 is the root. Node i+1 is the first-level node of full spelling id kFullSplIdStart+i.
  // Deeper nodes are appended as paths require them.
  std::vector<TrieNode> nodes(spl_num + 1);
  for (size_t i = 0; i < spl_num; ++i)
    nodes[i + 1].splid = static_cast<uint16_t>(kFullSplIdStart + i);
  for (size_t pos = 0; pos < lemma_num; ++pos) {
    const auto& splids = kept[pos]->splids;
    uint32_t cur = static_cast<uint32_t>(splids[0] - kFullSplIdStart + 1);
    for (size_t i = 1; i < splids.size(); ++i) {
      const auto found = nodes[cur].sons.find(splids[i]);
      if (found != nodes[cur].sons.end()) {
        cur = found->second;
        continue;
      }
      const auto created = static_cast<uint32_t>(nodes.size());
      nodes[cur].sons[splids[i]] = created;
      nodes.emplace_back();
      nodes.back().splid = splids[i];
      cur = created;
    }
    // A lemma sits at the node its full reading path ends at, so the node depth equals the lemma
    // length.
    nodes[cur].lemmas.push_back(static_cast<uint32_t>(pos));
  }
  for (auto& node : nodes) {
    // Most probable first: by written code, then by exact psb, then by id. Lemmas that share a
    // code still keep their finer order.
    std::sort(node.lemmas.begin(), node.lemmas.end(), [&](uint32_t a, uint32_t b) {
      if (codes[lemma_class[a]] != codes[lemma_class[b]]) {
        return codes[lemma_class[a]] < codes[lemma_class[b]];
      }
      if (psb[a] != psb[b]) return psb[a] < psb[b];
      return a < b;
    });
  }
  // Breadth-first order of the deeper nodes; a node's children follow one
  // another. A leaf points at the next free place, so no offset is 0.
  std::vector<uint32_t> ge1_order;
  std::vector<uint32_t> son_first(nodes.size(), 0);
  // For first-level nodes, son_first is an index into the deeper-node array, where each node's
  // children were queued together. When a deeper node is processed, the current queue end is
  // exactly where its children are about to be pushed.
  for (size_t i = 1; i <= spl_num; ++i) {
    son_first[i] = static_cast<uint32_t>(ge1_order.size());
    for (const auto& [splid, son] : nodes[i].sons) ge1_order.push_back(son);
  }
  for (size_t k = 0; k < ge1_order.size(); ++k) {
    const uint32_t node = ge1_order[k];
    son_first[node] = static_cast<uint32_t>(ge1_order.size());
    for (const auto& [splid, son] : nodes[node].sons) ge1_order.push_back(son);
  }
  // Offsets to deeper nodes are written as 16 low bits plus 8 high bits, so they must fit in 24
  // bits.
  if (ge1_order.size() > 0xffffff) {
    *error = "too many trie nodes";
    return false;
  }
  stats_.le0_nodes = spl_num + 1;
  stats_.ge1_nodes = ge1_order.size();

  std::vector<uint32_t> homo_buf;
  std::vector<uint32_t> homo_off(nodes.size(), 0);
  // homo_off counts lemma ids, not bytes. Lemmas are placed root first, then first-level nodes,
  // then deeper nodes in queue order, matching the order the nodes are written in.
  auto place_lemmas = [&](uint32_t node) {
    homo_off[node] = static_cast<uint32_t>(homo_buf.size());
    for (uint32_t pos : nodes[node].lemmas) {
      homo_buf.push_back(static_cast<uint32_t>(engine::kSysDictIdStart + pos));
    }
  };
  for (uint32_t i = 0; i <= spl_num; ++i) place_lemmas(i);
  for (uint32_t node : ge1_order) place_lemmas(node);

  // Write the four sections.
  out->clear();
  ByteWriter w(out);
  // Section 1: record size, record count, the table's score amplifier and average score, then the
  // arranged records.
  w.u32(static_cast<uint32_t>(item_size));
  w.u32(static_cast<uint32_t>(item_num));
  w.f32(table.get_score_amplifier());
  w.u8(table.get_average_score());
  w.bytes(records, item_size * item_num);

  // Section 2: the pair count, the length offsets and first ids, all characters, then one packed
  // reading per pair, then the lemma text.
  w.u32(static_cast<uint32_t>(index.size()));
  for (uint32_t pos : start_pos) w.u32(pos);
  for (uint32_t id : start_id) w.u32(id);
  for (const auto& [hanzi, splid] : index) w.u16(hanzi);
  for (const auto& [hanzi, splid] : index) {
    // ORs the spelling's half id with its full id shifted five places left.
    w.u16(static_cast<uint16_t>(spl_trie.full_to_half(splid) | (splid << 5)));
  }
  for (char16_t unit : text_buf) w.u16(unit);

  // Section 3: node counts, the byte size of the homophone ids and the top-lemma count, then the
  // nodes.
  w.u32(static_cast<uint32_t>(spl_num + 1));
  w.u32(static_cast<uint32_t>(ge1_order.size()));
  w.u32(static_cast<uint32_t>(homo_buf.size() * engine::kLemmaIdSize));
  w.u32(0);  // top lemmas: none are marked
  // Root, then one first-level node per full spelling id.
  w.u32(1);
  w.u32(0);
  w.u16(0);
  w.u16(static_cast<uint16_t>(spl_num));
  w.u16(0);
  w.u16(0);
  for (size_t i = 1; i <= spl_num; ++i) {
    w.u32(son_first[i]);
    w.u32(homo_off[i]);
    w.u16(nodes[i].splid);
    w.u16(static_cast<uint16_t>(nodes[i].sons.size()));
    w.u16(static_cast<uint16_t>(nodes[i].lemmas.size()));
    w.u16(0);
  }
  for (uint32_t node : ge1_order) {
    const uint32_t son = son_first[node];
    const uint32_t homo = homo_off[node];
    w.u16(static_cast<uint16_t>(son & 0xffff));
    w.u16(static_cast<uint16_t>(homo & 0xffff));
    w.u16(nodes[node].splid);
    w.u16(static_cast<uint16_t>(nodes[node].sons.size()));
    // The lemma count fits one byte because of the homophone cap applied earlier. Lemma counts on
    // first-level nodes can be larger and use 16 bits.
    w.u8(static_cast<uint8_t>(nodes[node].lemmas.size()));
    w.u8(static_cast<uint8_t>(son >> 16));
    w.u8(static_cast<uint8_t>(homo >> 16));
    w.u8(0);
  }
  // Each lemma id takes three bytes, least significant first.
  for (uint32_t id : homo_buf) {
    w.u8(static_cast<uint8_t>(id & 0xff));
    w.u8(static_cast<uint8_t>((id >> 8) & 0xff));
    w.u8(static_cast<uint8_t>((id >> 16) & 0xff));
  }

  // Section 4: the class count per id, the 256 codes, class 0 for the unused id 0, then one class
  // per lemma in id order.
  w.u32(static_cast<uint32_t>(lemma_num + 1));  // ids 0 (none) to the last
  for (uint16_t code : codes) w.u16(code);
  w.u8(0);
  for (uint8_t cls : lemma_class) w.u8(cls);
  return true;
}

bool write_file(const std::string& path, const std::vector<unsigned char>& bytes,
                std::string* error) {
  // Failure to open or to write leaves the stream failed, and the check after close reports both
  // cases.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

// Loads the file as the engine would. Every id must round-trip: text from the id, an id from the
// text, readings of the same length, and the id among the lemmas listed for those readings. The
// first id that fails stops the check.
bool verify_dict(const std::string& path, std::string* error) {
  engine::DictTrie dict;
  if (!dict.load_dict(path.c_str(), engine::kSysDictIdStart, engine::kSysDictIdEnd)) {
    *error = "the engine does not load " + path;
    return false;
  }
  // Sized to 65536 so that get_lpis can list every lemma of a reading.
  std::vector<engine::LmaPsbItem> items(65536);
  const size_t lemma_num = dict.get_lemma_num();
  for (engine::LemmaIdType id = engine::kSysDictIdStart; id < engine::kSysDictIdStart + lemma_num;
       ++id) {
    char16_t text[kMaxLemmaSize + 1];
    const uint16_t len = dict.get_lemma_str(id, text, kMaxLemmaSize + 1);
    uint16_t splids[kMaxLemmaSize] = {};
    bool found = false;
    if (len > 0 && dict.get_lemma_id(text, len) != 0 &&
        dict.get_lemma_splids(id, splids, kMaxLemmaSize, false) == len) {
      const size_t num = dict.get_lpis(splids, len, items.data(), items.size());
      for (size_t i = 0; i < num && !found; ++i) found = items[i].id == id;
    }
    if (!found) {
      *error = "lemma " + std::to_string(id) + " cannot be found again in " + path;
      return false;
    }
  }
  return true;
}

// Returns the engine's own empty user dictionary as bytes.
std::vector<unsigned char> user_dict_seed() { return engine::UserDict::empty_file(); }

bool write_zip(const std::string& zip_path, const std::string& entry_name,
               const std::vector<unsigned char>& bytes, std::string* error) {
  // The old archive is deleted first so that creation starts empty instead of adding to a previous
  // file.
  std::remove(zip_path.c_str());
  zipFile zip = zipOpen(zip_path.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) {
    *error = "cannot create " + zip_path;
    return false;
  }
  // A fixed date keeps the archive byte-identical between builds.
  zip_fileinfo info{};
  info.tmz_date.tm_year = 2020;
  info.tmz_date.tm_mon = 0;
  info.tmz_date.tm_mday = 1;
  bool ok = zipOpenNewFileInZip(zip, entry_name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                Z_DEFLATED, Z_BEST_COMPRESSION) == ZIP_OK;
  ok = ok && zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
  // The close call comes before && so it runs even after an earlier failure, while any failure
  // still clears ok. The archive is closed the same way.
  ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
  ok = zipClose(zip, nullptr) == ZIP_OK && ok;
  if (!ok) *error = "cannot write " + zip_path;
  return ok;
}

}  // namespace pavona::tools
