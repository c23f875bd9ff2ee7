#include <cmath>
#include <sstream>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "keyboard/data/HanziToPinyin.h"
#include "platform/TemporaryHome.h"
#include "tools/kbdata/KeyboardDataBuilder.h"

namespace pavona::tools {
namespace {

using platform::PlistValue;

TEST(KeyboardDataBuilderTest, SyllableTableByInitial) {
  PlistValue table = buildPinyinNumbers();
  size_t entries = 0;
  for (const auto& [letter, list] : *table.dictionary()) {
    for (const auto& entry : *list.array()) {
      const auto& [syllable, digits] = *entry.dictionary()->begin();
      EXPECT_EQ(syllable.substr(0, 1), letter);
      EXPECT_EQ(digits.asString(), keypadDigits(syllable));
      EXPECT_NE(syllable.size() == 1 && std::string("bcdfmn").find(syllable) != std::string::npos,
                true)
          << "bare initial " << syllable;
      ++entries;
    }
  }
  EXPECT_EQ(entries, 413u);
  // Table order within a letter, not alphabetical.
  const auto& n = *table["n"].array();
  EXPECT_EQ(n.front().dictionary()->begin()->first, "na");
  EXPECT_EQ(n.back().dictionary()->begin()->first, "nue");
  EXPECT_FALSE(table["i"].array());
}

TEST(KeyboardDataBuilderTest, EnglishWordsByDigits) {
  std::istringstream words("hello\t10\nHello\t20\nworld\t5\nit's\t3\ncafé\t4\nhello\t1\n");
  PlistValue table = buildEnglishWords(words);
  ASSERT_EQ(table.size(), 2u);  // 43556 and 96753
  const auto& hello = *table["43556"].array();
  ASSERT_EQ(hello.size(), 2u);
  EXPECT_EQ(hello[0], PlistValue(PlistValue::Dictionary{{"Hello", 20}}));  // capitals kept
  EXPECT_EQ(hello[1], PlistValue(PlistValue::Dictionary{{"hello", 10}}));
}

TEST(KeyboardDataBuilderTest, NumberFrequencyDatabase) {
  std::istringstream lexicon(
      "西\txi\t100\n安\tan\t50\n先\txian\t300\n西安\txi'an\t40\n西安\txi'an\t2\n"
      "小\txiao\t200\n你好\tni'hao\t9\nbad line\n");
  size_t skipped = 0;
  auto words = readLexiconWords(lexicon, &skipped);
  EXPECT_EQ(skipped, 1u);
  auto rows = buildNumberFrequencyRows(words, 4, 16);
  using Pairs = std::vector<std::pair<std::string, int64_t>>;
  // 西 then 安 is estimated under the minimum run count: only the word counts.
  EXPECT_EQ(rows.at("9426"), (Pairs{{"xian", 300}, {"xiao", 200}, {"xi'an", 42}}));

  // Runs of words: 好 then 的 (and 的 then 好, ...) at the product of their
  // shares of 2040 words, beside the word 好得; three in a row are too rare.
  std::istringstream runsLexicon(
      "好\thao\t1000\n的\tde\t1000\n好得\thao'de\t10\n干得\tgan'de\t30\n");
  const auto runs = buildNumberFrequencyRows(readLexiconWords(runsLexicon), 4, 16);
  const int64_t pair = std::llround(kRunWeight * 1000 * 1000 / 2040);
  ASSERT_GE(pair, kMinRunCount);
  EXPECT_EQ(runs.at("42633"), (Pairs{{"hao'de", 10 + pair}, {"gan'de", 30}}));
  EXPECT_EQ(runs.at("33426"), (Pairs{{"de'hao", pair}}));
  EXPECT_EQ(runs.count("42633426"), 0u);

  // Ten readings for one key take two rows; the tail of the second is NULL.
  for (int i = 0; i < 10; ++i) rows["22"].emplace_back("r" + std::to_string(i), 10 - i);
  platform::TemporaryHome home;
  auto path = home.path() / "number_frequency.db";
  std::string error;
  ASSERT_TRUE(writeNumberFrequencyDb(path, rows, &error)) << error;
  SQLite::Database db(path.string());
  SQLite::Statement query(db, "SELECT * from py_number_freq where py_number = ?;");
  query.bind(1, "22");
  ASSERT_TRUE(query.executeStep());
  EXPECT_EQ(query.getColumnCount(), 2 + 2 * static_cast<int>(kPairsPerRow));
  EXPECT_EQ(query.getColumn(2).getString(), "r0");
  EXPECT_EQ(query.getColumn(3).getInt64(), 10);
  ASSERT_TRUE(query.executeStep());
  EXPECT_EQ(query.getColumn(2).getString(), "r8");
  EXPECT_TRUE(query.getColumn(6).isNull());
  EXPECT_TRUE(query.getColumn(7).isNull());
  EXPECT_FALSE(query.executeStep());
}

// The spelling table weighs readings by the counts given for them (the written-text counts
// of the words the chat list lifted): 谢谢 lifted above 这些 leaves zhe'xie the first reading
// of its digits; a word the list added (在吗, count 0) gives its reading nothing; a given
// count for a word the lexicon lacks, or for another reading of a listed word, changes nothing.
TEST(KeyboardDataBuilderTest, NumberFrequencyTakesGivenCounts) {
  std::istringstream lexicon(
      "谢谢\txie'xie\t34000\n这些\tzhe'xie\t27000\n在吗\tzai'ma\t1200\n外码\twai'ma\t3\n");
  std::istringstream given(
      "谢谢\txie'xie\t900\n在吗\tzai'ma\t0\n再见\tzai'jian\t300\n这些\tzhe'xi\t5\n");
  const auto rows = buildNumberFrequencyRows(
      withCounts(readLexiconWords(lexicon), readLexiconWords(given)), 4, 16);
  using Pairs = std::vector<std::pair<std::string, int64_t>>;
  EXPECT_EQ(rows.at("943943"), (Pairs{{"zhe'xie", 27000}, {"xie'xie", 900}}));
  EXPECT_EQ(rows.at("92462"), (Pairs{{"wai'ma", 3}}));
  EXPECT_EQ(rows.count("9245426"), 0u);
}

TEST(KeyboardDataBuilderTest, HanziTablesLoadIntoTheConverter) {
  std::istringstream customary("长\tzhang\n你\tni\n");
  std::istringstream readings("长\tchang zhang\n你\tni\n行\txing hang\n");
  std::istringstream phrases("行长\that'zhang\n长\tchang\n");
  std::string text = buildHanziTables(customary, readings, phrases);
  EXPECT_NE(text.find("C\t长\tzhang chang\n"), std::string::npos);  // customary leads
  HanziToPinyin converter;
  ASSERT_TRUE(converter.parse(text));
  EXPECT_EQ(converter.toPinyinString("你行长", "'"), "ni'hat'zhang'");
  EXPECT_EQ(converter.toPinyinArray("长", "'"), (std::vector<std::string>{"zhang", "chang"}));
}

}  // namespace
}  // namespace pavona::tools
