/*
 * Checks the dictionary builder from lexicon to loaded dictionary. Each test gets a fresh
 * temporary folder, writes a tab-separated lexicon there (text, syllables joined by apostrophes,
 * count), and has the builder load the spellings file and the lexicon before building the
 * dictionary bytes. The tests then write those bytes out and load them through the engine's
 * DictTrie and NGram to check lemma ids, unigram costs and the order of a node's lemmas. The
 * builder's stats count what it dropped and why. The user seed and the zip writer are checked for
 * fixed, repeatable bytes.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include "engine/dicttrie.h"
#include "engine/ngram.h"
#include "engine/spellingtrie.h"
#include "tools/dictbuild/DictBuilder.h"

namespace pavona::tools {
namespace {

const std::string kSpellings = std::string(PAVONA_SOURCE_DIR) + "/resources/dict/spellings.txt";

class DictBuilderTest : public ::testing::Test {
 protected:
  DictBuilderTest() {
    std::random_device rd;
    // Two draws from the random device name the folder, so test processes running at once are
    // unlikely to share one.
    dir_ = std::filesystem::temp_directory_path() /
           ("pavona-dictbuild-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
  }
  ~DictBuilderTest() override { std::filesystem::remove_all(dir_); }

  std::string path(const char* name) const { return (dir_ / name).string(); }

  std::string write_lexicon(const std::string& text) {
    const std::string file = path("lexicon.tsv");
    std::ofstream(file) << text;
    return file;
  }

  // The && chain stops at the first failing step, leaving that step's message in `error` for the
  // failed expectation; stats are copied out even when a step failed.
  bool build(const std::string& lexicon_text, std::vector<unsigned char>* bytes,
             DictBuildStats* stats = nullptr) {
    DictBuilder builder;
    std::string error;
    const bool ok = builder.load_spellings(kSpellings, &error) &&
                    builder.load_lexicon(write_lexicon(lexicon_text), &error) &&
                    builder.build(bytes, &error);
    EXPECT_TRUE(ok) << error;
    if (stats != nullptr) *stats = builder.stats();
    return ok;
  }

  std::string write_dict(const std::vector<unsigned char>& bytes) {
    std::string error;
    const std::string file = path("dict_pinyin.dat");
    EXPECT_TRUE(write_file(file, bytes, &error)) << error;
    return file;
  }

  static std::u16string u16(uint32_t code_point) {
    return std::u16string(1, static_cast<char16_t>(code_point));
  }
  // Three-byte UTF-8 of one UTF-16 unit, right only for units from 0x800 up that are not
  // surrogates. For example, 0x4e00 gives e4 b8 80: 0xe0|0x4, then 0x80|0x38, then 0x80|0x00.
  static std::string utf8(char16_t unit) {
    std::string out;
    out.push_back(static_cast<char>(0xe0 | (unit >> 12)));
    out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (unit & 0x3f)));
    return out;
  }

  std::filesystem::path dir_;
};

// Eight lemma lines (重 under two readings, and spellings with ü, "u:" and "ve" that must be
// normalised), then a comment line and a blank line, which must not count as lemmas or bad lines.
const char kLexicon[] =
    "中\tzhong\t500\n重\tzhong\t300\n重\tchong\t200\n国\tguo\t400\n中国\tzhong'guo\t900\n"
    "女\tnü\t20\n略\tlve\t5\n绿\tlu:\t7\n# comment\n\n";

TEST_F(DictBuilderTest, SyllablesAreNormalised) {
  const std::pair<const char*, const char*> cases[] = {
      {"zhong", "zhong"}, {"ZHONG", "zhong"}, {"lü", "lv"},     {"lu:", "lv"},  {"lve", "lue"},
      {"nve", "nue"},     {"jv", "ju"},       {"xvan", "xuan"}, {"lue", "lue"}, {"nv", "nv"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(DictBuilder::normalise_syllable(in), out) << in;
  // In these cases the spelling form is upper case but for the h of a zh or sh initial.
  EXPECT_EQ(DictBuilder::to_spelling_case("zhong"), "ZhONG");
  EXPECT_EQ(DictBuilder::to_spelling_case("cuo"), "CUO");
  EXPECT_EQ(DictBuilder::to_spelling_case("sha"), "ShA");
}

TEST_F(DictBuilderTest, OutputIsDeterministicAndLoads) {
  std::vector<unsigned char> first;
  std::vector<unsigned char> second;
  DictBuildStats stats;
  ASSERT_TRUE(build(kLexicon, &first, &stats));
  ASSERT_TRUE(build(kLexicon, &second));
  // The same input must give the same bytes on every build.
  EXPECT_EQ(first, second);
  EXPECT_EQ(stats.lemmas, 8u);
  EXPECT_EQ(stats.unknown_spelling, 0u);

  std::string error;
  const std::string file = write_dict(first);
  EXPECT_TRUE(verify_dict(file, &error)) << error;
  engine::DictTrie dict;
  ASSERT_TRUE(dict.load_dict(file.c_str(), 1, 500000));
  EXPECT_NE(dict.get_lemma_id(u"略", 1), 0u);
  // Ids follow length, then text.
  EXPECT_LT(dict.get_lemma_id(u"中", 1), dict.get_lemma_id(u"国", 1));
  EXPECT_LT(dict.get_lemma_id(u"重", 1), dict.get_lemma_id(u"中国", 2));
}

// A character's cost alone comes from written text: a phrase whose count was lifted (好吗,
// never written so often) leaves 吗 priced as 呢, which stands alone as often; without the
// written counts 吗 reads as a character that seldom stands alone.
TEST_F(DictBuilderTest, WrittenCountsPriceCharactersAlone) {
  const std::string lexicon = "吗\tma\t1000\n呢\tne\t1000\n好\thao\t3000\n好吗\thao'ma\t5000\n";
  const std::string written = path("written.tsv");
  std::ofstream(written) << "好吗\thao'ma\t0\n";
  for (const bool withWritten : {false, true}) {
    SCOPED_TRACE(withWritten);
    DictBuilder builder;
    std::vector<unsigned char> bytes;
    std::string error;
    ASSERT_TRUE(builder.load_spellings(kSpellings, &error) &&
                builder.load_lexicon(write_lexicon(lexicon), &error) &&
                (!withWritten || builder.load_written_counts(written, &error)) &&
                builder.build(&bytes, &error))
        << error;
    EXPECT_EQ(builder.stats().lemmas, 4u);
    engine::DictTrie dict;
    ASSERT_TRUE(dict.load_dict(write_dict(bytes).c_str(), 1, 500000));
    const float ma = engine::NGram::get_instance().get_uni_psb(dict.get_lemma_id(u"吗", 1));
    const float ne = engine::NGram::get_instance().get_uni_psb(dict.get_lemma_id(u"呢", 1));
    // The written-counts file lists only 好吗, so with it 吗 and 呢 must come out at the same cost;
    // without it, 吗 must cost more than 200 above 呢.
    if (withWritten)
      EXPECT_EQ(ma, ne);
    else
      EXPECT_GT(ma, ne + 200);
  }
}

TEST_F(DictBuilderTest, BadLinesAndUnknownSyllablesAreSkipped) {
  std::vector<unsigned char> bytes;
  DictBuildStats stats;
  // Six extra lines: hng and ng are the two unknown spellings. The other four are bad: no count, a
  // word for a count, two characters under one syllable, and the nine-character line. None of them
  // adds a lemma.
  ASSERT_TRUE(build(std::string(kLexicon) +
                        "哼\thng\t5\n嗯\tng\t3\n中\tzhong\n中\tzhong\tmany\n中国\tzhong\t4\n"
                        "一二三四五六七八九\tyi'er'san'si'wu'liu'qi'ba'jiu\t1\n",
                    &bytes, &stats));
  EXPECT_EQ(stats.unknown_spelling, 2u);
  EXPECT_EQ(stats.bad_lines, 4u);
  EXPECT_EQ(stats.lemmas, 8u);
}

TEST_F(DictBuilderTest, NodeCapacityDropsTheLeastProbableBeforeNumbering) {
  std::string lexicon;
  // 300 two-character lemmas under the same syllables shi'shi, with counts 1 to 300. One node
  // keeps 255 of them, so the 45 with counts 1 to 45 are dropped before ids are given.
  for (uint32_t i = 0; i < 300; ++i) {
    lexicon += utf8(static_cast<char16_t>(0x4e00 + i)) + utf8(static_cast<char16_t>(0x5000 + i)) +
               "\tshi'shi\t" + std::to_string(i + 1) + "\n";
  }
  std::vector<unsigned char> bytes;
  DictBuildStats stats;
  ASSERT_TRUE(build(lexicon, &bytes, &stats));
  EXPECT_EQ(stats.over_node_capacity, 45u);
  EXPECT_EQ(stats.lemmas, 255u);

  engine::DictTrie dict;
  ASSERT_TRUE(dict.load_dict(write_dict(bytes).c_str(), 1, 500000));
  EXPECT_EQ(dict.get_lemma_num(), 255u);
  const char16_t rare[] = {0x4e00, 0x5000, 0};  // count 1: dropped
  const char16_t common[] = {0x4e00 + 299, 0x5000 + 299, 0};
  EXPECT_EQ(dict.get_lemma_id(rare, 2), 0u);
  const engine::LemmaIdType kept = dict.get_lemma_id(common, 2);
  ASSERT_NE(kept, 0u);
  // The node lists its lemmas most probable first.
  uint16_t splids[2];
  ASSERT_EQ(dict.get_lemma_splids(kept, splids, 2, false), 2);
  engine::LmaPsbItem items[300];
  // All 255 kept lemmas come back from the shared syllable ids, and the most frequent one (count
  // 300) comes first.
  ASSERT_EQ(dict.get_lpis(splids, 2, items, 300), 255u);
  EXPECT_EQ(items[0].id, kept);
  // psb never falls along the list: cost rises as probability falls.
  for (size_t i = 1; i < 255; ++i) EXPECT_LE(items[i - 1].psb, items[i].psb);
}

TEST_F(DictBuilderTest, ReadingBudgetDropsLemmasWithTooManyReadingsToTry) {
  // One character with 20 readings: alone it fits, twice it does not.
  const char* readings[] = {"a",  "ba", "ca", "da", "fa", "ga", "ha",  "ka",  "la",  "ma",
                            "na", "pa", "sa", "ta", "wa", "za", "cha", "sha", "zha", "ya"};
  std::string lexicon;
  for (const char* reading : readings) lexicon += std::string("阿\t") + reading + "\t5\n";
  // Two characters with 20 readings each give 400 combinations to try; only this lemma goes over
  // the budget, and the 20 single-character ones stay.
  lexicon += "阿阿\ta'a\t5\n";
  std::vector<unsigned char> bytes;
  DictBuildStats stats;
  ASSERT_TRUE(build(lexicon, &bytes, &stats));
  EXPECT_EQ(stats.over_reading_budget, 1u);
  EXPECT_EQ(stats.lemmas, 20u);
  std::string error;
  EXPECT_TRUE(verify_dict(write_dict(bytes), &error)) << error;
}

TEST_F(DictBuilderTest, UserSeedAndArchive) {
  const auto seed = user_dict_seed();
  // 40 bytes: four fixed header bytes, then zeros.
  ASSERT_EQ(seed.size(), 40u);
  EXPECT_EQ(seed[0], 0xf0);
  EXPECT_EQ(seed[1], 0xde);
  EXPECT_EQ(seed[2], 0xbc);
  EXPECT_EQ(seed[3], 0x0a);
  for (size_t i = 4; i < seed.size(); ++i) EXPECT_EQ(seed[i], 0) << i;

  std::vector<unsigned char> bytes;
  ASSERT_TRUE(build(kLexicon, &bytes));
  std::string error;
  ASSERT_TRUE(write_zip(path("a.zip"), "dict_pinyin.dat", bytes, &error)) << error;
  ASSERT_TRUE(write_zip(path("b.zip"), "dict_pinyin.dat", bytes, &error)) << error;
  auto read = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
  };
  // Two archives of the same bytes must be identical byte for byte.
  EXPECT_EQ(read(path("a.zip")), read(path("b.zip")));

  // The archive is read back to check that it has exactly one entry, that its name is the one
  // given, and that it holds the built bytes unchanged.
  unzFile zip = unzOpen(path("a.zip").c_str());
  ASSERT_NE(zip, nullptr);
  unz_global_info global{};
  ASSERT_EQ(unzGetGlobalInfo(zip, &global), UNZ_OK);
  EXPECT_EQ(global.number_entry, 1u);
  ASSERT_EQ(unzGoToFirstFile(zip), UNZ_OK);
  char name[64];
  unz_file_info info{};
  ASSERT_EQ(unzGetCurrentFileInfo(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0), UNZ_OK);
  EXPECT_STREQ(name, "dict_pinyin.dat");
  ASSERT_EQ(unzOpenCurrentFile(zip), UNZ_OK);
  // Sized from the entry's header, so a full read must return exactly that many bytes.
  std::vector<unsigned char> content(info.uncompressed_size);
  EXPECT_EQ(unzReadCurrentFile(zip, content.data(), static_cast<unsigned>(content.size())),
            static_cast<int>(content.size()));
  EXPECT_EQ(content, bytes);
  unzCloseCurrentFile(zip);
  unzClose(zip);
}

}  // namespace
}  // namespace pavona::tools
