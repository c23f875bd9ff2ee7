#pragma once
// Builders of the expression list seeds, each a pure function of its inputs:
//   Emoji_New.plist        group -> [{icon, title}] from Unicode's emoji-test.txt, titled
//                          with CLDR's Chinese short names; an empty "History"
//   EmojiImage_New.plist   six groups of text pictures from our own table
//   EmojiString_New.plist  one group "emoji" of emoji strings from our own table, the
//                          emoji named by their emoji-test names
//   EmojiWord_New.plist    "top" and "bottom" emoji choices from our own table

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PlistValue.h"

namespace pavona::tools {

/// One fully-qualified emoji of emoji-test.txt.
struct EmojiEntry {
  std::string emoji;  // UTF-8
  std::string group;  // "Smileys & Emotion", ...
  std::string name;   // the English name, "grinning face"
};

/// The fully-qualified lines of emoji-test.txt, in file order. Other lines are skipped.
std::vector<EmojiEntry> parseEmojiTest(std::string_view text);

/// emoji -> its "tts" short name from a CLDR annotations file (XML entities decoded).
std::map<std::string, std::string> parseCldrAnnotations(std::string_view xml);

/// The CLDR name of `emoji`, also found when only one of the two spellings (with or without
/// the emoji variation selector U+FE0F) is annotated.
std::optional<std::string> chineseName(const std::map<std::string, std::string>& names,
                                       const std::string& emoji);

/// The list group an emoji-test group goes to ("" for none: components).
std::string emojiListGroup(std::string_view testGroup);

/// Emoji_New.plist: every fully-qualified emoji without a skin-tone modifier that CLDR names,
/// in emoji-test order, in the list group of its emoji-test group.
platform::PlistValue buildEmojiList(const std::vector<EmojiEntry>& emoji,
                                    const std::map<std::string, std::string>& names);

/// One row of our own expression tables (tab-separated; "#" lines and blank lines skipped).
struct ExpressionRow {
  std::string group;  // text-picture group, or "top"/"bottom" for emoji words
  std::int64_t id = 0;
  std::int64_t ctime = 0;
  std::string lock;     // "unlocked", "locked", or "" for an item without "lock"
  std::string content;  // as written in the table
  std::string caption;  // emoji strings only
};

/// Rows "group<TAB>id<TAB>ctime<TAB>lock<TAB>content[<TAB>caption]"; a lock of "-" is none.
/// A malformed row is an error: the message names its line.
struct ExpressionTable {
  std::vector<ExpressionRow> rows;
  std::string error;
};
ExpressionTable parseExpressionTable(std::string_view text, size_t columns);

/// Replaces every "{name}" by the emoji-test emoji of that English name; "" with `error` set
/// when a name is unknown.
std::string resolveEmojiNames(std::string_view text, const std::vector<EmojiEntry>& emoji,
                              std::string* error);

/// The text-picture groups, in the order of the page's navigation column.
const std::vector<std::string>& textPictureGroups();

/// EmojiImage_New.plist from rows whose content is a picture with lines joined by the two
/// characters backslash and n. "since" is the newest ctime.
platform::PlistValue buildTextPictures(const std::vector<ExpressionRow>& rows, std::string* error);

/// EmojiString_New.plist; each content is "{name}" tokens and plain text, the caption ours.
platform::PlistValue buildEmojiStrings(const std::vector<ExpressionRow>& rows,
                                       const std::vector<EmojiEntry>& emoji, std::string* error);

/// EmojiWord_New.plist; each content names one emoji ("{name}"), tagged with its CLDR name.
platform::PlistValue buildEmojiWords(const std::vector<ExpressionRow>& rows,
                                     const std::vector<EmojiEntry>& emoji,
                                     const std::map<std::string, std::string>& names,
                                     std::string* error);

}  // namespace pavona::tools
