/*
 * Loads a tagged, tab-separated table into one owned string plus sorted offset records, and
 * converts text to pinyin. parse checks the header line, collects character and phrase records,
 * and sorts them by key. It publishes them under the mutex. Lookups binary-search the records and
 * must run with mutex_ held, as the conversions do. toPinyinString matches the longest phrase at
 * each place. toPinyinArray adds per-character reading combinations, counted like an odometer and
 * capped at kMaxCombinations.
 */
#include "keyboard/data/HanziToPinyin.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "platform/Log.h"
#include "platform/Shared.h"
#include "platform/Utf.h"

namespace pavona {
namespace {

using platform::Log;

// A function-local static is built on first use, whatever the order of static initialisation.
platform::Shared<HanziToPinyin>& instance() {
  static platform::Shared<HanziToPinyin> converter;
  return converter;
}

// The text's characters; an ill-formed sequence is a piece of its own, which has no reading.
std::vector<std::string_view> characters(std::string_view s) {
  std::vector<std::string_view> out;
  for (std::size_t at = 0; at < s.size();) {
    const std::size_t start = at;
    platform::Utf::next(s, at);
    out.push_back(s.substr(start, at - start));
  }
  return out;
}

// Splits at every sep and keeps empty fields: "a\t\tb" gives three fields, and an empty line gives
// one empty field, so the field-count checks in parse see blanks.
std::vector<std::string_view> fields(std::string_view line, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = line.find(sep, start);
    out.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

// "yin'hang" with separator s: "yin" s "hang" s (every syllable followed by s).
void appendReading(std::string& out, std::string_view reading, std::string_view separator) {
  for (std::string_view syllable : fields(reading, '\'')) {
    out += syllable;
    out += separator;
  }
}

}  // namespace

std::shared_ptr<HanziToPinyin> HanziToPinyin::shared() { return instance().shared(); }

void HanziToPinyin::setShared(std::shared_ptr<HanziToPinyin> converter) {
  instance().replace(std::move(converter));
}

bool HanziToPinyin::loadTables() {
  // A failed load leaves loaded() false, so every later call tries the bundle again.
  if (loaded()) return true;
  auto path = platform::Bundle::main()->pathForResource("hanzi_pinyin", "txt");
  if (!path) {
    Log::warning("hanzi", "no hanzi_pinyin.txt in the bundle");
    return false;
  }
  auto text = platform::FileManager::contentsAtPath(*path);
  if (!text || !parse(*text)) {
    Log::warning("hanzi", "unreadable hanzi_pinyin.txt");
    return false;
  }
  return true;
}

bool HanziToPinyin::parse(std::string_view text) {
  std::string kept(text);
  std::vector<Record> chars;
  std::vector<Record> phrases;
  std::size_t longest = 0;
  bool headerSeen = false;
  const std::string_view all(kept);
  // A field of a line of `all` as a record part; lines and fields longer than a record can
  // point at are not table lines.
  auto offset = [&all](std::string_view field) {
    return static_cast<uint32_t>(field.data() - all.data());
  };
  const bool fits = all.size() <= UINT32_MAX;
  for (std::string_view line : fields(all, '\n')) {
    // Lines ending in CRLF lose the CR, so the last field compares clean.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto f = fields(line, '\t');
    // Only the very first line may be the header; any mismatch there stops parsing and empties the
    // tables below.
    if (!headerSeen) {
      int version = 0;
      if (f.size() != 2 || f[0] != kTag ||
          std::from_chars(f[1].data(), f[1].data() + f[1].size(), version).ec != std::errc() ||
          version != kVersion)
        break;
      headerSeen = true;
      continue;
    }
    // Blank lines, lines with another field count, and lines with an empty key or value are
    // skipped. So are tags other than C and P, further down.
    if (!fits || f.size() != 3 || f[1].empty() || f[2].empty()) continue;
    if (f[1].size() > UINT16_MAX || f[2].size() > UINT16_MAX) continue;
    Record record{offset(f[1]), offset(f[2]), static_cast<uint16_t>(f[1].size()),
                  static_cast<uint16_t>(f[2].size())};
    if (f[0] == "C") {
      chars.push_back(record);
    } else if (f[0] == "P") {
      // A one-character phrase could never be looked up, because split only tries phrases of two
      // or more characters.
      std::size_t length = characters(f[1]).size();
      if (length < 2) continue;
      phrases.push_back(record);
      longest = std::max(longest, length);
    }
  }
  std::lock_guard lock(mutex_);
  if (!headerSeen) {
    text_.clear();
    characters_.clear();
    phrases_.clear();
    longestPhrase_ = 0;
    loaded_ = false;
    return false;
  }
  // The same byte-wise order that recordsOf searches with; stable sorting keeps file order among
  // equal keys, which gives customary-first readings and the last-line phrase.
  auto byKey = [&all](const Record& a, const Record& b) {
    return all.substr(a.key, a.keyLength) < all.substr(b.key, b.keyLength);
  };
  std::stable_sort(chars.begin(), chars.end(), byKey);
  std::stable_sort(phrases.begin(), phrases.end(), byKey);
  chars.shrink_to_fit();
  phrases.shrink_to_fit();
  text_ = std::move(kept);  // the records hold offsets, not pointers
  characters_ = std::move(chars);
  phrases_ = std::move(phrases);
  longestPhrase_ = longest;
  loaded_ = true;
  return true;
}

namespace {

// The records whose key is `key`, in file order.
template <typename Records, typename KeyOf>
auto recordsOf(const Records& records, std::string_view key, KeyOf keyOf) {
  // Needs records sorted by keyOf; the equal run is walked one record at a time.
  auto first = std::lower_bound(records.begin(), records.end(), key,
                                [&](const auto& r, std::string_view k) { return keyOf(r) < k; });
  auto last = first;
  while (last != records.end() && keyOf(*last) == key) ++last;
  return std::make_pair(first, last);
}

}  // namespace

std::vector<std::string> HanziToPinyin::characterReadings(std::string_view character) const {
  std::vector<std::string> readings;
  auto [first, last] =
      recordsOf(characters_, character, [this](const Record& r) { return keyOf(r); });
  for (auto it = first; it != last; ++it) {
    // "chang zhang" gives {"chang", "zhang"}; runs of blanks leave no empty readings.
    for (std::string_view r : fields(valueOf(*it), ' '))
      if (!r.empty()) readings.emplace_back(r);
  }
  return readings;
}

std::string_view HanziToPinyin::phraseReading(std::string_view phrase) const {
  auto [first, last] = recordsOf(phrases_, phrase, [this](const Record& r) { return keyOf(r); });
  return first == last ? std::string_view() : valueOf(*(last - 1));
}

bool HanziToPinyin::loaded() const {
  std::lock_guard lock(mutex_);
  return loaded_;
}

std::vector<HanziToPinyin::Piece> HanziToPinyin::split(std::string_view text) const {
  std::vector<Piece> pieces;
  auto chars = characters(text);
  for (std::size_t i = 0; i < chars.size();) {
    // Longest phrase first.
    bool matched = false;
    // n stops at 2, so the unsigned count never wraps. For "银行家" with longestPhrase_ 2, "银行"
    // matches at 0, and "家" then falls to a single character.
    for (std::size_t n = std::min(longestPhrase_, chars.size() - i); n >= 2 && !matched; --n) {
      std::string candidate;
      for (std::size_t k = 0; k < n; ++k) candidate += chars[i + k];
      std::string_view reading = phraseReading(candidate);
      if (reading.empty()) continue;
      pieces.push_back({std::move(candidate), {std::string(reading)}});
      i += n;
      matched = true;
    }
    if (matched) continue;
    pieces.push_back({std::string(chars[i]), characterReadings(chars[i])});
    ++i;
  }
  return pieces;
}

std::string HanziToPinyin::toPinyinString(std::string_view text, std::string_view separator) {
  // Tables that fail to load leave every piece without readings, so the text comes back unchanged;
  // "银行a" with separator " " gives "yin hang a".
  loadTables();
  std::lock_guard lock(mutex_);
  std::string out;
  for (const Piece& piece : split(text)) {
    if (piece.readings.empty())
      out += piece.text;
    else
      appendReading(out, piece.readings.front(), separator);
  }
  return out;
}

std::vector<std::string> HanziToPinyin::toPinyinArray(std::string_view text,
                                                      std::string_view separator) {
  loadTables();
  std::string first = toPinyinString(text, separator);
  // Drops one trailing separator, so "chang chang " becomes "chang chang".
  auto strip = [&](std::string s) {
    if (!separator.empty() && s.size() >= separator.size() &&
        std::string_view(s).substr(s.size() - separator.size()) == separator)
      s.resize(s.size() - separator.size());
    return s;
  };
  std::vector<std::string> out{strip(first)};

  std::lock_guard lock(mutex_);
  // Per character (no phrases): an odometer over the readings of each character.
  std::vector<Piece> pieces;
  for (std::string_view ch : characters(text))
    pieces.push_back({std::string(ch), characterReadings(ch)});
  // Indexes into each piece's readings. For "长长", they step [0,1], [1,0] and [1,1] after [0,0],
  // which equals the first string and is skipped.
  std::vector<std::size_t> choice(pieces.size(), 0);
  while (out.size() < kMaxCombinations) {
    std::string combination;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (pieces[i].readings.empty())
        combination += pieces[i].text;
      else
        appendReading(combination, pieces[i].readings[choice[i]], separator);
    }
    combination = strip(std::move(combination));
    if (combination != out.front()) out.push_back(std::move(combination));
    // The rightmost index advances. An index that runs out resets and carries left, and a carry
    // out of index 0 has visited every combination.
    std::size_t i = pieces.size();
    while (i > 0) {
      --i;
      if (pieces[i].readings.size() > choice[i] + 1) {
        ++choice[i];
        break;
      }
      choice[i] = 0;
      if (i == 0) return out;
    }
    // Empty text gives no pieces: the carry loop never runs, and the empty combination always
    // equals the first string, so this ends the loop.
    if (pieces.empty()) return out;
  }
  return out;
}

}  // namespace pavona
