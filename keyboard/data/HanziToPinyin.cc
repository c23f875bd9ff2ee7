#include "keyboard/data/HanziToPinyin.h"

#include <charconv>

#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "platform/Log.h"
#include "platform/Shared.h"

namespace pavona {
namespace {

using platform::Log;

platform::Shared<HanziToPinyin>& instance() {
  static platform::Shared<HanziToPinyin> converter;
  return converter;
}

// Length of the UTF-8 sequence that starts at s[i]; 1 for a stray byte, so any
// input advances.
std::size_t sequenceLength(std::string_view s, std::size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  std::size_t n = c < 0x80           ? 1
                  : (c >> 5) == 0x6  ? 2
                  : (c >> 4) == 0xE  ? 3
                  : (c >> 3) == 0x1E ? 4
                                     : 1;
  if (i + n > s.size()) return 1;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return n;
}

std::vector<std::string_view> characters(std::string_view s) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = sequenceLength(s, i);
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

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
  std::unordered_map<std::string, std::vector<std::string>> chars;
  std::unordered_map<std::string, std::string> phrases;
  std::size_t longest = 0;
  bool headerSeen = false;
  for (std::string_view line : fields(text, '\n')) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto f = fields(line, '\t');
    if (!headerSeen) {
      int version = 0;
      if (f.size() != 2 || f[0] != kTag ||
          std::from_chars(f[1].data(), f[1].data() + f[1].size(), version).ec != std::errc() ||
          version != kVersion)
        break;
      headerSeen = true;
      continue;
    }
    if (f.size() != 3 || f[1].empty() || f[2].empty()) continue;
    if (f[0] == "C") {
      auto& readings = chars[std::string(f[1])];
      for (std::string_view r : fields(f[2], ' '))
        if (!r.empty()) readings.emplace_back(r);
    } else if (f[0] == "P") {
      std::size_t length = characters(f[1]).size();
      if (length < 2) continue;
      phrases[std::string(f[1])] = std::string(f[2]);
      longest = std::max(longest, length);
    }
  }
  std::lock_guard lock(mutex_);
  if (!headerSeen) {
    characters_.clear();
    phrases_.clear();
    longestPhrase_ = 0;
    loaded_ = false;
    return false;
  }
  characters_ = std::move(chars);
  phrases_ = std::move(phrases);
  longestPhrase_ = longest;
  loaded_ = true;
  return true;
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
    for (std::size_t n = std::min(longestPhrase_, chars.size() - i); n >= 2 && !matched; --n) {
      std::string candidate;
      for (std::size_t k = 0; k < n; ++k) candidate += chars[i + k];
      auto it = phrases_.find(candidate);
      if (it == phrases_.end()) continue;
      pieces.push_back({std::move(candidate), {it->second}});
      i += n;
      matched = true;
    }
    if (matched) continue;
    std::string ch(chars[i]);
    auto it = characters_.find(ch);
    pieces.push_back(
        {std::move(ch), it == characters_.end() ? std::vector<std::string>{} : it->second});
    ++i;
  }
  return pieces;
}

std::string HanziToPinyin::toPinyinString(std::string_view text, std::string_view separator) {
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
  for (std::string_view ch : characters(text)) {
    auto it = characters_.find(std::string(ch));
    pieces.push_back(
        {std::string(ch), it == characters_.end() ? std::vector<std::string>{} : it->second});
  }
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
    if (pieces.empty()) return out;
  }
  return out;
}

}  // namespace pavona
