/*
 * Turns Unicode emoji data, CLDR annotation XML and hand-kept tab-separated expression tables into
 * plist trees for the keyboard's emoji list, text pictures, emoji strings and emoji words.
 * parseEmojiTest and parseCldrAnnotations read the public sources into entries and a
 * code-point-to-name map. parseExpressionTable reads the hand-kept rows. The build functions then
 * combine these. Rows become items through itemOf, and groups take the update's shape through
 * groupOf. Each builder checks ids for duplicates first and returns an empty PlistValue with
 * *error set on the first failure.
 */
#include "tools/exprdata/ExpressionDataBuilder.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace pavona::tools {

using platform::PlistValue;

namespace {

constexpr std::string_view kVariationSelector = "\xEF\xB8\x8F";  // U+FE0F

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

// Empty fields are kept, so "a\t\tb" gives three parts, and an empty input gives one empty part.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string_view::npos ? s.npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return parts;
}

// Encodes one code point in one to four UTF-8 bytes by range; callers reject values above 0x10FFFF
// before calling.
std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// The whole view must be a base-10 integer: "12" parses, while " 12", "12x" or "" give nullopt.
std::optional<std::int64_t> toInteger(std::string_view s) {
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Removes every U+FE0F so that an emoji-test sequence can still match a CLDR key written without
// the selectors.
std::string withoutVariationSelectors(std::string s) {
  size_t at;
  while ((at = s.find(kVariationSelector)) != std::string::npos) {
    s.erase(at, kVariationSelector.size());
  }
  return s;
}

bool hasSkinTone(std::string_view emoji) {
  // U+1F3FB..U+1F3FF are F0 9F 8F BB..BF in UTF-8.
  for (size_t i = 0; i + 3 < emoji.size(); ++i) {
    if (emoji.substr(i, 3) == "\xF0\x9F\x8F" && static_cast<unsigned char>(emoji[i + 3]) >= 0xBB &&
        static_cast<unsigned char>(emoji[i + 3]) <= 0xBF) {
      return true;
    }
  }
  return false;
}

// Only these five named entities are decoded; anything else after '&' is copied byte for byte.
std::string decodeEntities(std::string_view s) {
  static const std::pair<std::string_view, std::string_view> kEntities[] = {
      {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}};
  std::string out;
  for (size_t i = 0; i < s.size();) {
    bool replaced = false;
    if (s[i] == '&') {
      for (auto [entity, text] : kEntities) {
        if (s.substr(i, entity.size()) == entity) {
          out += text;
          i += entity.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += s[i++];
  }
  return out;
}

// A row with no lock gets no "lock" key at all, instead of an empty one.
PlistValue::Dictionary itemOf(const ExpressionRow& row, std::string content) {
  PlistValue::Dictionary item{{"id", PlistValue(row.id)},
                              {"content", PlistValue(std::move(content))},
                              {"status", PlistValue("normal")},
                              {"ctime", PlistValue(row.ctime)}};
  if (!row.lock.empty()) item["lock"] = PlistValue(row.lock);
  return item;
}

// A group of the update's shape: "keys" newest first, then the item map.
PlistValue groupOf(std::vector<const ExpressionRow*> rows, PlistValue::Dictionary items,
                   const char* mapName) {
  // The update orders keys by the text of "ctime", greatest first; the seed does the same.
  std::stable_sort(rows.begin(), rows.end(), [](const ExpressionRow* a, const ExpressionRow* b) {
    // Comparison is by text, not by number: ctime 9 sorts before 10 because "9" > "10". The stable
    // sort keeps the input order for equal ctimes.
    return std::to_string(a->ctime) > std::to_string(b->ctime);
  });
  PlistValue::Array keys;
  for (const auto* row : rows) keys.emplace_back(std::to_string(row->id));
  return PlistValue(
      PlistValue::Dictionary{{"keys", PlistValue(std::move(keys))}, {mapName, PlistValue(items)}});
}

// Reports only the first repeated id, in row order.
bool uniqueIds(const std::vector<ExpressionRow>& rows, std::string* error) {
  std::set<std::int64_t> seen;
  for (const auto& row : rows) {
    if (!seen.insert(row.id).second) {
      *error = "id " + std::to_string(row.id) + " is used twice";
      return false;
    }
  }
  return true;
}

// Starts from 0, so an empty table, or one whose ctimes are all negative, gives "since" 0.
std::int64_t newest(const std::vector<ExpressionRow>& rows) {
  std::int64_t since = 0;
  for (const auto& row : rows) since = std::max(since, row.ctime);
  return since;
}

}  // namespace

// Each data line reads "code points ; status # comment". The latest "# group:" line names the
// group of the lines below it, and only fully-qualified lines are kept.
std::vector<EmojiEntry> parseEmojiTest(std::string_view text) {
  std::vector<EmojiEntry> out;
  std::string group;
  for (std::string_view line : split(text, '\n')) {
    if (line.starts_with("# group:")) {
      // 8 is the length of "# group:".
      group = std::string(trim(line.substr(8)));
      continue;
    }
    if (line.empty() || line.front() == '#') continue;
    size_t semi = line.find(';');
    size_t hash = line.find('#');
    // A line needs a ';' before its '#'; any other line is skipped silently.
    if (semi == line.npos || hash == line.npos || hash < semi) continue;
    if (trim(line.substr(semi + 1, hash - semi - 1)) != "fully-qualified") continue;
    std::string emoji;
    bool ok = true;
    for (auto cp : split(trim(line.substr(0, semi)), ' ')) {
      if (cp.empty()) continue;
      unsigned value = 0;
      auto [end, ec] = std::from_chars(cp.data(), cp.data() + cp.size(), value, 16);
      // A code point that is not hex or lies past U+10FFFF drops the whole line rather than
      // producing a partial emoji.
      if (ec != std::errc() || end != cp.data() + cp.size() || value > 0x10FFFF) {
        ok = false;
        break;
      }
      emoji += utf8(value);
    }
    // The comment reads "<emoji> E<version> <name>".
    auto comment = trim(line.substr(hash + 1));
    size_t version = comment.find(" E");
    if (!ok || emoji.empty() || version == comment.npos) continue;
    // The name is everything after the word that follows " E", so "<emoji> E1.0 grinning face"
    // gives "grinning face".
    size_t nameAt = comment.find(' ', version + 2);
    if (nameAt == comment.npos) continue;
    out.push_back({emoji, group, std::string(trim(comment.substr(nameAt + 1)))});
  }
  return out;
}

// Works line by line and expects each tts annotation on a single line. A later line with the same
// code points replaces the earlier name.
std::map<std::string, std::string> parseCldrAnnotations(std::string_view xml) {
  std::map<std::string, std::string> names;
  for (std::string_view line : split(xml, '\n')) {
    line = trim(line);
    if (!line.starts_with("<annotation cp=\"") || line.find("type=\"tts\"") == line.npos) continue;
    // 16 is the length of the prefix `<annotation cp="`.
    size_t cpStart = 16;
    size_t cpEnd = line.find('"', cpStart);
    size_t textStart = line.find('>');
    size_t textEnd = line.rfind("</annotation>");
    if (cpEnd == line.npos || textStart == line.npos || textEnd == line.npos ||
        textEnd < textStart) {
      continue;
    }
    names[decodeEntities(line.substr(cpStart, cpEnd - cpStart))] =
        decodeEntities(line.substr(textStart + 1, textEnd - textStart - 1));
  }
  return names;
}

// Tries the exact sequence first, then the sequence with its variation selectors removed.
std::optional<std::string> chineseName(const std::map<std::string, std::string>& names,
                                       const std::string& emoji) {
  if (auto it = names.find(emoji); it != names.end()) return it->second;
  if (auto it = names.find(withoutVariationSelectors(emoji)); it != names.end()) return it->second;
  return std::nullopt;
}

std::string emojiListGroup(std::string_view testGroup) {
  static const std::map<std::string_view, std::string_view> kGroups{
      {"Smileys & Emotion", "People"}, {"People & Body", "People"}, {"Animals & Nature", "Nature"},
      {"Food & Drink", "Objects"},     {"Activities", "Objects"},   {"Objects", "Objects"},
      {"Travel & Places", "Places"},   {"Flags", "Places"},         {"Symbols", "Symbols"}};
  auto it = kGroups.find(testGroup);
  // Test-file groups missing from the table map to "", and buildEmojiList skips those entries.
  return it == kGroups.end() ? std::string() : std::string(it->second);
}

PlistValue buildEmojiList(const std::vector<EmojiEntry>& emoji,
                          const std::map<std::string, std::string>& names) {
  PlistValue::Dictionary root;
  // All six groups exist even when empty. "History" is created here but never filled.
  for (const char* group : {"History", "People", "Nature", "Objects", "Places", "Symbols"}) {
    root[group] = PlistValue(PlistValue::Array{});
  }
  for (const auto& entry : emoji) {
    std::string group = emojiListGroup(entry.group);
    // Skin-tone variants and emoji without a name are left out. The rest keep the test file's
    // order within their group.
    if (group.empty() || hasSkinTone(entry.emoji)) continue;
    auto title = chineseName(names, entry.emoji);
    if (!title) continue;
    root[group].array()->emplace_back(
        PlistValue::Dictionary{{"icon", PlistValue(entry.emoji)}, {"title", PlistValue(*title)}});
  }
  return PlistValue(std::move(root));
}

// Columns in order are group, id, ctime, lock ("-", "locked" or "unlocked"), content and an
// optional caption. The first malformed line fails the whole table. Its 1-based number counts
// blank and comment lines too.
ExpressionTable parseExpressionTable(std::string_view text, size_t columns) {
  ExpressionTable table;
  size_t lineNumber = 0;
  for (std::string_view line : split(text, '\n')) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (trim(line).empty() || line.front() == '#') continue;
    auto fields = split(line, '\t');
    // A wrong field count makes id and ctime nullopt, so the check below stops before indexing any
    // field.
    auto id = fields.size() == columns ? toInteger(fields[1]) : std::nullopt;
    auto ctime = fields.size() == columns ? toInteger(fields[2]) : std::nullopt;
    if (!id || !ctime || fields[4].empty() ||
        (fields[3] != "-" && fields[3] != "locked" && fields[3] != "unlocked")) {
      table.error = "line " + std::to_string(lineNumber) + " is malformed";
      table.rows.clear();
      return table;
    }
    ExpressionRow row{std::string(fields[0]),
                      *id,
                      *ctime,
                      fields[3] == "-" ? std::string() : std::string(fields[3]),
                      std::string(fields[4]),
                      ""};
    if (columns > 5) row.caption = std::string(fields[5]);
    table.rows.push_back(std::move(row));
  }
  return table;
}

// Replaces each {name} with the first emoji whose test-file name matches exactly; the text outside
// the braces is copied unchanged.
std::string resolveEmojiNames(std::string_view text, const std::vector<EmojiEntry>& emoji,
                              std::string* error) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '{') {
      out += text[i++];
      continue;
    }
    size_t close = text.find('}', i);
    if (close == text.npos) {
      *error = "unclosed name in " + std::string(text);
      return {};
    }
    std::string_view name = text.substr(i + 1, close - i - 1);
    auto it = std::find_if(emoji.begin(), emoji.end(),
                           [&](const EmojiEntry& e) { return e.name == name; });
    if (it == emoji.end()) {
      *error = "no emoji is called \"" + std::string(name) + "\"";
      return {};
    }
    out += it->emoji;
    i = close + 1;
  }
  return out;
}

const std::vector<std::string>& textPictureGroups() {
  // Fixed group order; buildTextPictures writes one group per name even when no row belongs to it.
  static const std::vector<std::string> kGroups{"热门", "情感", "节日", "日常", "模板", "群聊"};
  return kGroups;
}

PlistValue buildTextPictures(const std::vector<ExpressionRow>& rows, std::string* error) {
  if (!uniqueIds(rows, error)) return {};
  PlistValue::Dictionary root;
  for (const auto& group : textPictureGroups()) {
    std::vector<const ExpressionRow*> members;
    PlistValue::Dictionary images;
    for (const auto& row : rows) {
      if (row.group != group) continue;
      members.push_back(&row);
      // Items are keyed by the decimal id, and uniqueIds above keeps those keys distinct.
      images[std::to_string(row.id)] = PlistValue(itemOf(row, row.content));
    }
    root[group] = groupOf(std::move(members), std::move(images), "images");
  }
  // Rows whose group is not in the list are rejected only after the groups are built, so nothing
  // partial is returned.
  for (const auto& row : rows) {
    if (std::find(textPictureGroups().begin(), textPictureGroups().end(), row.group) ==
        textPictureGroups().end()) {
      *error = "item " + std::to_string(row.id) + " names no group: " + row.group;
      return {};
    }
  }
  root["since"] = PlistValue(newest(rows));
  return PlistValue(std::move(root));
}

PlistValue buildEmojiStrings(const std::vector<ExpressionRow>& rows,
                             const std::vector<EmojiEntry>& emoji, std::string* error) {
  if (!uniqueIds(rows, error)) return {};
  std::vector<const ExpressionRow*> members;
  PlistValue::Dictionary strings;
  for (const auto& row : rows) {
    std::string line = resolveEmojiNames(row.content, emoji, error);
    // An empty result is taken as failure, with *error already set by resolveEmojiNames.
    if (line.empty()) return {};
    // "\\n" puts a backslash and an 'n' into the content, not a line break, between the resolved
    // emoji and the caption.
    auto item = itemOf(row, line + "\\n" + row.caption);
    item["tag"] = PlistValue("emoji");
    strings[std::to_string(row.id)] = PlistValue(std::move(item));
    members.push_back(&row);
  }
  return PlistValue(
      PlistValue::Dictionary{{"emoji", groupOf(std::move(members), std::move(strings), "strings")},
                             {"since", PlistValue(newest(rows))}});
}

PlistValue buildEmojiWords(const std::vector<ExpressionRow>& rows,
                           const std::vector<EmojiEntry>& emoji,
                           const std::map<std::string, std::string>& names, std::string* error) {
  if (!uniqueIds(rows, error)) return {};
  // Unlike the other builders, these two arrays keep row order and are not sorted by ctime.
  PlistValue::Array top, bottom;
  for (const auto& row : rows) {
    if (row.group != "top" && row.group != "bottom") {
      *error = "item " + std::to_string(row.id) + " is neither top nor bottom";
      return {};
    }
    std::string content = resolveEmojiNames(row.content, emoji, error);
    if (content.empty()) return {};
    auto item = itemOf(row, content);
    // The tag is the CLDR name of the resolved content, or "" when the content is not a single
    // named emoji.
    item["tag"] = PlistValue(chineseName(names, content).value_or(""));
    (row.group == "top" ? top : bottom).emplace_back(std::move(item));
  }
  return PlistValue(PlistValue::Dictionary{{"top", PlistValue(std::move(top))},
                                           {"bottom", PlistValue(std::move(bottom))}});
}

}  // namespace pavona::tools
