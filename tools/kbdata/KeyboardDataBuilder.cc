/*
 * Turns word lists into keyboard data files. Text inputs go through dataLines and splitOn;
 * readLexiconWords gives word, pinyin and count entries, and withCounts replaces their counts from
 * a second list. keypadDigits keys everything by letters mapped through engine::digit_of_letter:
 * pinyin syllables, English words, readings and first letters. buildNumberFrequencyRows adds
 * estimated runs of several words to the lexicon's readings and keeps the heaviest per digit key,
 * and writeNumberFrequencyDb stores those rows in a fresh SQLite file. buildFirstLetterCache and
 * buildHanziTables derive further tables from the lexicon and from reading lists.
 */
#include "tools/kbdata/KeyboardDataBuilder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <sstream>
#include <unordered_map>

#include <SQLiteCpp/SQLiteCpp.h>

#include "engine/digitpinyinconv.h"
#include "platform/Utf.h"

namespace pavona::tools {
namespace {

using platform::PlistValue;

// The result always has at least one element. Empty text gives one empty string, and "a''b" gives
// "a", "", "b"; a trailing separator yields a trailing empty field.
std::vector<std::string> splitOn(std::string_view text, char separator) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    out.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

// The whole field must be a decimal integer in range: "12x", an empty field, a leading "+" or an
// overflowing value all fail.
bool parseCount(std::string_view text, int64_t& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// Lines without the trailing carriage return; empty lines and "#" comments dropped.
std::vector<std::string> dataLines(std::istream& in) {
  // getline drops the "\n"; the "\r" is removed below so CRLF files read the same. A "#" counts as
  // a comment only in the first column.
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    lines.push_back(std::move(line));
  }
  return lines;
}

// Counts code points, not bytes, so one Chinese character counts as 1.
size_t utf8Characters(std::string_view text) { return platform::Utf::codePointCount(text); }

// Removes the syllable apostrophes, so "hao'de" becomes "haode".
std::string trimmed(std::string_view pinyin) {
  std::string out;
  for (char c : pinyin)
    if (c != '\'') out += c;
  return out;
}

}  // namespace

std::vector<LexiconWord> readLexiconWords(std::istream& in, size_t* skipped) {
  std::vector<LexiconWord> words;
  size_t bad = 0;
  for (const std::string& line : dataLines(in)) {
    auto fields = splitOn(line, '\t');
    LexiconWord entry;
    // A valid line has exactly three fields: a non-empty word, a non-empty pinyin and an integer
    // count. Any other line is only counted in `skipped`, when that pointer is given.
    if (fields.size() != 3 || fields[0].empty() || fields[1].empty() ||
        !parseCount(fields[2], entry.count)) {
      ++bad;
      continue;
    }
    entry.word = fields[0];
    entry.pinyin = fields[1];
    words.push_back(std::move(entry));
  }
  if (skipped) *skipped = bad;
  return words;
}

std::vector<LexiconWord> withCounts(std::vector<LexiconWord> lexicon,
                                    const std::vector<LexiconWord>& counts) {
  // Keys are views into `counts`, which outlives this call. For a repeated pair the later count
  // wins, and lexicon entries absent from `counts` keep their own count.
  std::map<std::pair<std::string_view, std::string_view>, int64_t> given;
  for (const LexiconWord& entry : counts) given[{entry.word, entry.pinyin}] = entry.count;
  for (LexiconWord& entry : lexicon)
    if (auto it = given.find({entry.word, entry.pinyin}); it != given.end())
      entry.count = it->second;
  return lexicon;
}

std::string keypadDigits(std::string_view letters) {
  std::string out;
  // Characters for which digit_of_letter gives 0 add no digit.
  for (char c : letters)
    if (char digit = engine::digit_of_letter(c)) out += digit;
  return out;
}

PlistValue buildPinyinNumbers() {
  std::map<std::string, PlistValue::Array> byInitial;
  // Syllables are grouped under their first letter, in the order of kSyllableTable. Each item is a
  // one-key dictionary from syllable to digits.
  for (size_t i = 0; i < engine::kSyllableTableSize; ++i) {
    std::string syllable(engine::kSyllableTable[i]);
    if (syllable.empty()) continue;
    // The bare initials are entries of the converter, not syllables.
    if (syllable.size() == 1 &&
        std::string_view("bcdfmn").find(syllable[0]) != std::string_view::npos)
      continue;
    PlistValue::Dictionary entry;
    entry.emplace(syllable, PlistValue(keypadDigits(syllable)));
    byInitial[syllable.substr(0, 1)].emplace_back(std::move(entry));
  }
  PlistValue::Dictionary table;
  // std::map keeps the initials in byte order.
  for (auto& [initial, list] : byInitial) table.emplace(initial, PlistValue(std::move(list)));
  return PlistValue(std::move(table));
}

PlistValue buildEnglishWords(std::istream& in) {
  struct Word {
    std::string text;
    int64_t frequency;
    size_t order;
  };
  std::map<std::string, std::vector<Word>> byDigits;
  std::set<std::string> seen;
  size_t order = 0;
  for (const std::string& line : dataLines(in)) {
    auto fields = splitOn(line, '\t');
    int64_t frequency = 0;
    // Only lines of exactly two fields with an integer frequency are used; a letters-only check
    // and a first-spelling rule follow.
    if (fields.size() != 2 || fields[0].empty() || !parseCount(fields[1], frequency)) continue;
    const std::string& word = fields[0];
    bool letters = std::all_of(word.begin(), word.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    // Duplicates are matched on the exact spelling, so "Apple" and "apple" are both kept, under
    // the same digits.
    if (!letters || !seen.insert(word).second) continue;
    std::string lower = word;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    byDigits[keypadDigits(lower)].push_back({word, frequency, order++});
  }
  PlistValue::Dictionary table;
  for (auto& [digits, words] : byDigits) {
    // Heaviest first; stable_sort keeps file order among equal frequencies.
    std::stable_sort(words.begin(), words.end(),
                     [](const Word& a, const Word& b) { return a.frequency > b.frequency; });
    PlistValue::Array list;
    for (const Word& w : words)
      list.push_back(PlistValue(PlistValue::Dictionary{{w.text, w.frequency}}));
    table[digits] = PlistValue(std::move(list));
  }
  return PlistValue(std::move(table));
}

namespace {

// A reading of at most `maxSyllables` syllables that people write as one run of
// words: one of its words, with its count, and the syllables it spans.
struct RunUnit {
  // Points at a key of the weights map; map nodes do not move while entries are added.
  const std::string* reading;
  double count;
  size_t syllables;
};

// Adds to `runs` the estimated counts of every run that starts with `reading`
// (`count` times, `syllables` long) and goes on with one unit or more, as long
// as a run is estimated at kMinRunCount or more. Units are heaviest first, so
// the loop ends at the first that makes the run too rare.
void extendRuns(const std::vector<RunUnit>& units, const std::string& reading, double count,
                size_t syllables, size_t maxSyllables, double words,
                std::map<std::string, double>& runs) {
  for (const RunUnit& unit : units) {
    // Each step multiplies by kRunWeight times the unit's share of all words. For example, count
    // 1000 and unit count 500 out of 100000 words give 5 * kRunWeight.
    const double estimate = count * kRunWeight * unit.count / words;
    // The units are sorted heaviest first, so every later unit would give a smaller estimate
    // still.
    if (estimate < kMinRunCount) break;
    // A unit too long to fit is only skipped, since a lighter but shorter unit may still fit.
    if (syllables + unit.syllables > maxSyllables) continue;
    const std::string longer = reading + "'" + *unit.reading;
    runs[longer] += estimate;
    // Every unit spans at least one syllable, so the recursion ends within maxSyllables levels.
    extendRuns(units, longer, estimate, syllables + unit.syllables, maxSyllables, words, runs);
  }
}

}  // namespace

NumberFrequencyRows buildNumberFrequencyRows(const std::vector<LexiconWord>& lexicon,
                                             size_t maxSyllables, size_t perKey, int64_t minCount) {
  std::map<std::string, int64_t> weights;  // reading -> weight
  double words = 0;
  for (const LexiconWord& entry : lexicon) {
    // The total includes every non-negative count, also those of words dropped below.
    words += static_cast<double>(std::max<int64_t>(entry.count, 0));
    if (entry.count < minCount) continue;
    size_t syllables = splitOn(entry.pinyin, '\'').size();
    bool single = utf8Characters(entry.word) == 1;
    // Readings of one syllable count only through single characters: a word
    // would count its syllable twice.
    if ((syllables == 1) != single || syllables > maxSyllables) continue;
    // Words sharing a reading add their counts together.
    weights[entry.pinyin] += entry.count;
  }

  // Runs of words, single characters included (hao'de for 好 then 的), each
  // word drawn at its share as if words followed one another independently.
  std::vector<RunUnit> units;
  for (const auto& [reading, weight] : weights) {
    const size_t syllables = splitOn(reading, '\'').size();
    // A reading already maxSyllables long can neither start nor continue a run, so it is left out
    // of the units.
    if (weight > 0 && syllables < maxSyllables)
      units.push_back({&reading, static_cast<double>(weight), syllables});
  }
  // extendRuns depends on this order for its early break.
  std::stable_sort(units.begin(), units.end(),
                   [](const RunUnit& a, const RunUnit& b) { return a.count > b.count; });
  std::map<std::string, double> runs;
  // With no counted words there are no runs, and the division in extendRuns never happens.
  if (words > 0) {
    for (const RunUnit& unit : units)
      extendRuns(units, *unit.reading, unit.count, unit.syllables, maxSyllables, words, runs);
  }
  // A run that equals an existing reading adds its rounded estimate to that reading's weight.
  for (const auto& [reading, count] : runs) weights[reading] += std::llround(count);

  NumberFrequencyRows rows;
  for (const auto& [reading, weight] : weights) {
    if (weight <= 0) continue;
    // The key drops the apostrophes and the stored reading keeps them, so "hao'de" is filed under
    // the digits of "haode".
    rows[keypadDigits(trimmed(reading))].emplace_back(reading, weight);
  }
  for (auto& [digits, readings] : rows) {
    std::stable_sort(readings.begin(), readings.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    // Only the perKey heaviest readings remain; ties keep the map's alphabetical order.
    if (readings.size() > perKey) readings.resize(perKey);
  }
  return rows;
}

bool writeNumberFrequencyDb(const std::filesystem::path& path, const NumberFrequencyRows& rows,
                            std::string* error) {
  try {
    // The table is always built in a fresh file; a missing file is not an error here.
    std::filesystem::remove(path);
    SQLite::Database db(path.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // The columns are py_number, py_part, then py1/freq1 up to kPairsPerRow pairs.
    std::string columns = "py_number TEXT, py_part TEXT";
    std::string marks = "?, ?";
    for (size_t k = 1; k <= kPairsPerRow; ++k) {
      columns += ", py" + std::to_string(k) + " TEXT, freq" + std::to_string(k) + " INTEGER";
      marks += ", ?, ?";
    }
    db.exec("CREATE TABLE py_number_freq (" + columns + ")");
    db.exec("CREATE INDEX py_number_index ON py_number_freq (py_number)");
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db, "INSERT INTO py_number_freq VALUES (" + marks + ")");
    for (const auto& [digits, readings] : rows) {
      // A key with more readings than one row holds spills into further rows, numbered from "1" as
      // text. For example, 7 readings at 3 pairs a row give parts 1, 2 and 3, the last with one
      // pair.
      for (size_t first = 0, part = 1; first < readings.size(); first += kPairsPerRow, ++part) {
        insert.reset();
        insert.clearBindings();  // the unpaired tail stays NULL
        insert.bind(1, digits);
        insert.bind(2, std::to_string(part));
        for (size_t k = 0; k < kPairsPerRow && first + k < readings.size(); ++k) {
          // Pair k goes to parameters 3 + 2k and 4 + 2k.
          insert.bind(static_cast<int>(3 + 2 * k), readings[first + k].first);
          insert.bind(static_cast<int>(4 + 2 * k),
                      static_cast<int64_t>(readings[first + k].second));
        }
        insert.exec();
      }
    }
    // If anything throws before this commit, the Transaction's destructor rolls the inserts back.
    transaction.commit();
    // VACUUM runs after the commit because SQLite refuses it inside a transaction.
    db.exec("VACUUM");
    return true;
  } catch (const std::exception& e) {
    // Any exception from SQLite or the filesystem becomes a false return with its message.
    if (error) *error = e.what();
    return false;
  }
}

PlistValue buildFirstLetterCache(const std::vector<LexiconWord>& lexicon, size_t perDigit) {
  struct Character {
    int64_t total = 0;
    int64_t best = -1;
    std::string reading;
    size_t order = 0;
  };
  std::unordered_map<std::string, Character> characters;
  size_t order = 0;
  for (const LexiconWord& entry : lexicon) {
    if (utf8Characters(entry.word) != 1) continue;
    // Only single-character words count. A character's total sums all its entries, its reading is
    // the one with the largest count (the first wins a tie), and `order` records where it first
    // appeared.
    auto [it, added] = characters.try_emplace(entry.word);
    if (added) it->second.order = order++;
    it->second.total += entry.count;
    if (entry.count > it->second.best) {
      it->second.best = entry.count;
      it->second.reading = entry.pinyin;
    }
  }
  std::map<char, std::vector<std::pair<const std::string*, const Character*>>> byDigit;
  for (const auto& [text, c] : characters) {
    std::string digits = keypadDigits(c.reading.substr(0, 1));
    // A character is filed under the digit of its reading's first letter; one whose letter maps to
    // no digit is left out.
    if (!digits.empty()) byDigit[digits[0]].emplace_back(&text, &c);
  }
  PlistValue::Dictionary cache;
  for (auto& [digit, list] : byDigit) {
    // Sorted by total, heaviest first, then by first appearance, so the output does not depend on
    // the unordered_map's order.
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
      return a.second->total != b.second->total ? a.second->total > b.second->total
                                                : a.second->order < b.second->order;
    });
    PlistValue::Array words;
    // At most perDigit characters are kept for each digit.
    for (size_t i = 0; i < list.size() && i < perDigit; ++i)
      words.push_back(PlistValue(*list[i].first));
    cache[std::string(1, digit)] = PlistValue(std::move(words));
  }
  return PlistValue(std::move(cache));
}

std::string buildHanziTables(std::istream& customaryIn, std::istream& readingsIn,
                             std::istream& phrasesIn) {
  // The output is a header line, then one "C" line per character with its readings, then one "P"
  // line per phrase.
  std::map<std::string, std::string> customary;
  for (const std::string& line : dataLines(customaryIn)) {
    auto f = splitOn(line, '\t');
    // For a character listed twice, the first customary reading is kept.
    if (f.size() == 2 && !f[0].empty() && !f[1].empty()) customary.emplace(f[0], f[1]);
  }
  std::map<std::string, std::vector<std::string>> readings;
  for (const std::string& line : dataLines(readingsIn)) {
    auto f = splitOn(line, '\t');
    if (f.size() != 2 || f[0].empty()) continue;
    auto& list = readings[f[0]];
    // Readings are space-separated; repeats are dropped and the first-seen order is kept.
    for (const std::string& r : splitOn(f[1], ' '))
      if (!r.empty() && std::find(list.begin(), list.end(), r) == list.end()) list.push_back(r);
  }
  for (const auto& [ch, reading] : customary) {
    auto& list = readings[ch];
    // The customary reading is moved to the front. A character with no readings line gets a list
    // of just that reading.
    list.erase(std::remove(list.begin(), list.end(), reading), list.end());
    list.insert(list.begin(), reading);  // the customary reading leads
  }
  std::ostringstream out;
  out << "pavona-hanzi-pinyin\t1\n";
  for (const auto& [ch, list] : readings) {
    // A readings line with an empty second field leaves an empty list, and no line is written for
    // it.
    if (list.empty()) continue;
    out << "C\t" << ch << '\t';
    for (size_t i = 0; i < list.size(); ++i) out << (i ? " " : "") << list[i];
    out << '\n';
  }
  std::map<std::string, std::string> phrases;
  for (const std::string& line : dataLines(phrasesIn)) {
    auto f = splitOn(line, '\t');
    // Phrases need at least two code points; for a phrase listed twice, the first reading is kept.
    if (f.size() == 2 && utf8Characters(f[0]) >= 2 && !f[1].empty()) phrases.emplace(f[0], f[1]);
  }
  // Phrase lines follow all character lines, in the phrases' byte order.
  for (const auto& [phrase, reading] : phrases) out << "P\t" << phrase << '\t' << reading << '\n';
  return out.str();
}

}  // namespace pavona::tools
