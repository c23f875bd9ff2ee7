/*
 * Checks the expression data builders on small inline inputs. An emoji-test list and a CLDR
 * annotation file are parsed into emoji records and Chinese names, which the emoji list and the
 * emoji words combine. Tab-separated expression tables are parsed into rows that feed the text
 * picture, emoji string and emoji word files. Emoji names in braces inside table content are
 * resolved against the parsed emoji-test list, so those tests parse kEmojiTest first.
 */
#include <gtest/gtest.h>

#include "tools/exprdata/ExpressionDataBuilder.h"

namespace pavona::tools {
namespace {

using platform::PlistValue;

// Only the seven fully-qualified lines count: the unqualified smiling face and the lone skin-tone
// component are dropped, and the group heading above each line becomes its group.
constexpr std::string_view kEmojiTest =
    "# group: Smileys & Emotion\n"
    "1F600                                  ; fully-qualified     # 😀 E1.0 grinning face\n"
    "263A FE0F                              ; fully-qualified     # ☺️ E0.6 smiling face\n"
    "263A                                   ; unqualified         # ☺ E0.6 smiling face\n"
    "# group: People & Body\n"
    "1F44B                                  ; fully-qualified     # 👋 E0.6 waving hand\n"
    "1F44B 1F3FB                            ; fully-qualified     # 👋🏻 E1.0 waving hand: "
    "light skin tone\n"
    "# group: Component\n"
    "1F3FB                                  ; component           # 🏻 E1.0 light skin tone\n"
    "# group: Food & Drink\n"
    "1F35C                                  ; fully-qualified     # 🍜 E0.6 steaming bowl\n"
    "# group: Symbols\n"
    "2744 FE0F                              ; fully-qualified     # ❄️ E0.6 snowflake\n"
    "1F52F                                  ; fully-qualified     # 🔯 E0.6 dotted six-pointed "
    "star\n";

// Of the seven annotations, the first carries keywords and the six marked tts give names, with
// "&amp;" unescaped when read. The snowflake and the smiling face appear without FE0F, and the
// star has no entry.
constexpr std::string_view kCldr =
    "<ldml>\n"
    "\t\t<annotation cp=\"😀\">脸 | 笑</annotation>\n"
    "\t\t<annotation cp=\"😀\" type=\"tts\">嘿嘿</annotation>\n"
    "\t\t<annotation cp=\"☺\" type=\"tts\">微笑</annotation>\n"
    "\t\t<annotation cp=\"👋\" type=\"tts\">挥手</annotation>\n"
    "\t\t<annotation cp=\"👋🏻\" type=\"tts\">挥手: 较浅肤色</annotation>\n"
    "\t\t<annotation cp=\"🍜\" type=\"tts\">面条 &amp; 汤</annotation>\n"
    "\t\t<annotation cp=\"❄\" type=\"tts\">雪花</annotation>\n"
    "</ldml>\n";

TEST(ExpressionDataBuilderTest, ReadsFullyQualifiedEmojiAndChineseNames) {
  auto emoji = parseEmojiTest(kEmojiTest);
  // Indices follow file order after filtering: 0 grinning, 1 smiling, 2 and 3 the waving hands, 4
  // bowl, 5 snowflake, 6 star.
  ASSERT_EQ(emoji.size(), 7u);
  EXPECT_EQ(emoji[1].emoji, "\u263A\uFE0F");
  EXPECT_EQ(emoji[1].name, "smiling face");
  EXPECT_EQ(emoji[4].group, "Food & Drink");
  auto names = parseCldrAnnotations(kCldr);
  EXPECT_EQ(names.size(), 6u);  // keywords lines are not names
  EXPECT_EQ(names.at("🍜"), "面条 & 汤");
  // CLDR writes some emoji without the variation selector that emoji-test puts after them.
  EXPECT_EQ(chineseName(names, "\u263A\uFE0F"), "微笑");
  EXPECT_EQ(chineseName(names, "🔯"), std::nullopt);
}

TEST(ExpressionDataBuilderTest, EmojiListKeepsNamedEmojiWithoutSkinTones) {
  auto list = buildEmojiList(parseEmojiTest(kEmojiTest), parseCldrAnnotations(kCldr));
  EXPECT_EQ(list.size(), 6u);
  // The list has six categories, kept even when empty, as History is here.
  EXPECT_EQ(list["History"].size(), 0u);
  ASSERT_EQ(list["People"].size(), 3u);  // two smileys and the hand without its skin tone
  EXPECT_EQ(list["People"][0]["icon"].asString(), "😀");
  EXPECT_EQ(list["People"][0]["title"].asString(), "嘿嘿");
  EXPECT_EQ(list["People"][2]["icon"].asString(), "👋");
  // Food & Drink lands under Objects, titled with the unescaped CLDR name.
  EXPECT_EQ(list["Objects"][0]["title"].asString(), "面条 & 汤");
  EXPECT_EQ(list["Symbols"].size(), 1u);  // the unnamed star is left out
  // Each entry holds only icon and title.
  EXPECT_EQ(list["People"][0].dictionary()->size(), 2u);
}

TEST(ExpressionDataBuilderTest, TablesRejectMalformedRows) {
  struct Case {
    const char* text;
    size_t rows;
  } cases[] = {
      {"# comment\n\n热门\t1\t10\tunlocked\ta\\nb\n", 1},
      {"热门\t1\t10\t-\tx\n群聊\t2\t11\tlocked\ty\n", 2},
      {"热门\t1\t10\tmaybe\tx\n", 0},  // unknown lock
      {"热门\tone\t10\t-\tx\n", 0},
      {"热门\t1\t10\t-\n", 0},    // a column short
      {"热门\t1\t10\t-\t\n", 0},  // no content
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The second argument is the column count: group, a numeric id, ctime, a lock of "locked",
    // "unlocked" or "-", and non-empty content; comment lines and blank lines are skipped.
    auto table = parseExpressionTable(c.text, 5);
    EXPECT_EQ(table.rows.size(), c.rows);
    // In these cases a bad row leaves no rows and sets error, while a good table leaves error
    // empty.
    EXPECT_EQ(table.error.empty(), c.rows > 0);
  }
}

TEST(ExpressionDataBuilderTest, TextPicturesListNewestFirstAndKeepLockStates) {
  auto table = parseExpressionTable(
      "热门\t7\t9\tunlocked\ta\\nb\n热门\t8\t10\t-\tc\n情感\t9\t5\tlocked\td\n", 5);
  std::string error;
  auto file = buildTextPictures(table.rows, &error);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_EQ(file.size(), 7u);  // six groups and "since"
  // since takes the largest ctime, 10 here.
  EXPECT_EQ(file["since"].asInteger(), 10);
  // Keys order by the text of ctime, as the update does: "9" after "10" is greater.
  EXPECT_EQ(file["热门"]["keys"], PlistValue(PlistValue::Array{"7", "8"}));
  const auto& item = file["热门"]["images"]["7"];
  // Content keeps backslash and n as two characters; they are not turned into a newline.
  EXPECT_EQ(item["content"].asString(), "a\\nb");
  EXPECT_EQ(item["lock"].asString(), "unlocked");
  // A "-" lock is left out, so the entry reads null.
  EXPECT_TRUE(file["热门"]["images"]["8"]["lock"].isNull());
  // A known group without rows still appears, with empty keys.
  EXPECT_EQ(file["群聊"]["keys"].size(), 0u);

  // A row in an unknown group, 杂项, fails the build.
  buildTextPictures(parseExpressionTable("杂项\t1\t1\t-\tx\n", 5).rows, &error);
  EXPECT_NE(error, "");
  error.clear();
  // The same id 1 in two groups fails as well.
  buildTextPictures(parseExpressionTable("热门\t1\t1\t-\tx\n情感\t1\t2\t-\ty\n", 5).rows, &error);
  EXPECT_NE(error, "");
}

TEST(ExpressionDataBuilderTest, EmojiStringsAndWordsResolveNames) {
  auto emoji = parseEmojiTest(kEmojiTest);
  std::string error;
  // Each {name} becomes the fully-qualified emoji of exactly that name, so snowflake gains its
  // FE0F, and text outside braces stays as it is.
  EXPECT_EQ(resolveEmojiNames("(づ{grinning face})~{snowflake}", emoji, &error),
            "(づ😀)~❄️");
  // An unknown name gives an empty result and an error.
  EXPECT_EQ(resolveEmojiNames("{no such face}", emoji, &error), "");
  EXPECT_NE(error, "");

  error.clear();
  // With six columns, the sixth is appended to the resolved content after a literal backslash-n.
  auto strings = buildEmojiStrings(
      parseExpressionTable("emoji\t5\t3\t-\t{waving hand}{waving hand}\t再见\n", 6).rows, emoji,
      &error);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_EQ(strings["emoji"]["keys"], PlistValue(PlistValue::Array{"5"}));
  EXPECT_EQ(strings["emoji"]["strings"]["5"]["content"].asString(), "👋👋\\n再见");

  auto words = buildEmojiWords(
      parseExpressionTable("bottom\t1\t2\tlocked\t{snowflake}\ntop\t2\t3\t-\t{grinning face}\n", 5)
          .rows,
      emoji, parseCldrAnnotations(kCldr), &error);
  ASSERT_TRUE(error.empty()) << error;
  // Words come out as an array per group, each entry with content, a tag from the CLDR name, lock,
  // and ctime as an integer.
  ASSERT_EQ(words["top"].size(), 1u);
  EXPECT_EQ(words["top"][0]["content"].asString(), "😀");
  EXPECT_EQ(words["top"][0]["tag"].asString(), "嘿嘿");
  EXPECT_TRUE(words["top"][0]["lock"].isNull());
  EXPECT_EQ(words["bottom"][0]["lock"].asString(), "locked");
  EXPECT_EQ(words["bottom"][0]["ctime"].asInteger(), 2);
}

}  // namespace
}  // namespace pavona::tools
