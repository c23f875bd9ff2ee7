/*
 * Covers KLNineKeyWord on its own and inside a candidate list: default values, the factory and the
 * setter that lower-case pinyin, the encoded archive and the decoding of partial or unusable text.
 * Lower-casing is checked beyond ASCII, and bytes that are not UTF-8 pass through unchanged. The
 * archive round trip keeps seven fields but drops the english and full-pinyin flags. The last test
 * mixes a word, a plain string and a dictionary entry in one KLCandidateList and reads them back
 * through candidateText and candidateWord.
 */
#include <utility>

#include <gtest/gtest.h>

#include "keyboard/data/KLCandidateList.h"
#include "keyboard/data/KLNineKeyWord.h"

namespace pavona {
namespace {

// A default word has no text and no flags set, and its type is kTyped.
TEST(KLNineKeyWordTest, FreshWordAndConstructors) {
  KLNineKeyWord fresh;
  EXPECT_FALSE(fresh.hanzi());
  EXPECT_FALSE(fresh.pinyin());
  EXPECT_EQ(fresh.position(), 0);  // not -1: producers of non-engine words set it
  EXPECT_FALSE(fresh.english());
  EXPECT_FALSE(fresh.fullPinyin());
  EXPECT_EQ(fresh.datatype(), KLWordDataType::kTyped);

  // The factory lower-cases the letters but keeps the digits as given; without digits, numberChar
  // stays empty.
  auto word = KLNineKeyWord::wordWithPinyin("Ni'Hao", "64426");
  EXPECT_EQ(word->pinyin(), "ni'hao");
  EXPECT_EQ(word->numberChar(), "64426");
  EXPECT_FALSE(KLNineKeyWord::wordWithPinyin("A")->numberChar());
  word->setPinyin("XI'AN");
  EXPECT_EQ(word->pinyin(), "xi'an");
  // Setting nullopt clears the pinyin instead of storing an empty string.
  word->setPinyin(std::nullopt);
  EXPECT_FALSE(word->pinyin());
}

// The pinyin is kept in lower case beyond ASCII too: ü and full-width letters come from
// pinyin typed or pasted with capitals.
TEST(KLNineKeyWordTest, PinyinIsLowerCasedBeyondAscii) {
  // Each case goes through both the factory and the setter, which must agree.
  const std::pair<const char*, const char*> cases[] = {
      {"LÜ'Nü", "lü'nü"},
      {"ＮＩ'ＨＡＯ", "ｎｉ'ｈａｏ"},
      {"Ǘ'Ě", "ǘ'ě"},
      {"你好'NI", "你好'ni"},
      {"A\xff\xfe"
       "B",
       "a\xff\xfe"
       "b"},  // bytes that are not UTF-8 stay as they are
      {"", ""},
  };
  for (const auto& [given, expected] : cases) {
    EXPECT_EQ(KLNineKeyWord::wordWithPinyin(given)->pinyin(), expected) << given;
    KLNineKeyWord word;
    word.setPinyin(given);
    EXPECT_EQ(word.pinyin(), expected) << given;
  }
}

// The round trip keeps hanzi, pinyin, numberChar, position, candidateIndex, possibility and
// datatype, and both flags come back false even though they were set.
TEST(KLNineKeyWordTest, ArchiveKeepsSevenKeysAndDropsFlags) {
  auto word = KLNineKeyWord::wordWithPinyin("ni'hao", "64426");
  word->setHanzi("你好");
  word->setPosition(-1);
  word->setCandidateIndex(7);
  word->setPossibility(5);
  word->setEnglish(true);
  word->setFullPinyin(true);
  word->setDatatype(KLWordDataType::kDate);

  auto back = KLNineKeyWord::decode(word->encode());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->hanzi(), "你好");
  EXPECT_EQ(back->pinyin(), "ni'hao");
  EXPECT_EQ(back->numberChar(), "64426");
  EXPECT_EQ(back->position(), -1);
  EXPECT_EQ(back->candidateIndex(), 7);
  EXPECT_EQ(back->possibility(), 5);
  EXPECT_EQ(back->datatype(), KLWordDataType::kDate);
  EXPECT_FALSE(back->english());
  EXPECT_FALSE(back->fullPinyin());

  // 1 << 40 is 1099511627776, too large for 32 bits, so a narrowed field would lose it.
  word->setPossibility(int64_t{1} << 40);  // beyond 32 bits survives
  EXPECT_EQ(KLNineKeyWord::decode(word->encode())->possibility(), int64_t{1} << 40);
}

// Missing keys keep their defaults, and text that is not an archive object decodes to nullptr.
TEST(KLNineKeyWordTest, DecodeMissingKeysAndGarbage) {
  auto word = KLNineKeyWord::decode(R"({"pinyin":"NI"})");
  ASSERT_TRUE(word);
  EXPECT_EQ(word->pinyin(), "ni");  // through the lower-casing setter
  EXPECT_FALSE(word->hanzi());
  EXPECT_EQ(word->position(), 0);
  EXPECT_EQ(KLNineKeyWord::decode("not an archive"), nullptr);
  EXPECT_EQ(KLNineKeyWord::decode("[1,2]"), nullptr);
}

// A candidate list can hold a word, a plain string or a dictionary entry, and each yields its
// text; only a word item yields a word.
TEST(KLNineKeyWordTest, CandidateListKinds) {
  auto list = std::make_shared<KLCandidateList>();
  auto word = KLNineKeyWord::wordWithPinyin("ni");
  word->setHanzi("你");
  list->push_back(word);
  list->push_back(std::string("1"));
  list->push_back(KLCandidateDict{"好", 3, std::nullopt});
  EXPECT_EQ(candidateText((*list)[0]), "你");
  EXPECT_EQ(candidateText((*list)[1]), "1");
  EXPECT_EQ(candidateText((*list)[2]), "好");
  EXPECT_EQ(candidateWord((*list)[0]), word);
  EXPECT_EQ(candidateWord((*list)[1]), nullptr);
  // A null word pointer yields no text rather than an empty string.
  EXPECT_FALSE(candidateText(KLCandidateItem(std::shared_ptr<KLNineKeyWord>())));
}

}  // namespace
}  // namespace pavona
