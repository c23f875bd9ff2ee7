/*
 * Tests how English words are spliced into candidate lists. Helpers write a word list as a
 * property list into a fresh SearchHome bundle, or build candidate lists by hand.
 * KLEnglishOperator then inserts the words for the typed digits or letters into those lists in
 * place. A missing or unreadable list file is looked for again on the next call, so tests may
 * write it after earlier inserts. The remaining tests damage the file, cut it while it is being
 * read, or inflate it with shared objects, and check that KLEnglishWordList's direct byte reader
 * agrees with the general property-list parser on every input.
 */
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard/data/KLEnglishOperator.h"
#include "keyboard/data/KLEnglishWordList.h"
#include "platform/FileManager.h"
#include "platform/LogCapture.h"
#include "platform/PlistValue.h"
#include "platform/PropertyList.h"
#include "tests/keyboard/data/SearchFixtures.h"
#include "tests/platform/BinaryPlistFixture.h"

namespace pavona {
namespace {

using platform::PlistValue;
using test::SearchHome;
using test::texts;

void writeWordList(
    const std::filesystem::path& bundle,
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, int>>>>& keys,
    platform::PropertyList::Format format = platform::PropertyList::Format::Binary) {
  // Each digit key maps to an array whose entries are one-pair dictionaries {word: frequency},
  // kept in the order given, which is the order lookups return them.
  PlistValue::Dictionary root;
  for (const auto& [digits, entries] : keys) {
    PlistValue::Array array;
    for (const auto& [word, frequency] : entries)
      array.emplace_back(PlistValue::Dictionary{{word, PlistValue(frequency)}});
    root.emplace(digits, std::move(array));
  }
  // ASSERT_TRUE in a void helper only returns from the helper; the calling test carries on with
  // whatever file is there.
  ASSERT_TRUE(platform::PropertyList::writeFile(bundle / "en_word.plist",
                                                PlistValue(std::move(root)), format));
}

void writeStandardList(
    const std::filesystem::path& bundle,
    platform::PropertyList::Format format = platform::PropertyList::Format::Binary) {
  // The key 43556 holds four spellings: hello, HELLO and Hello match the letters hello without
  // regard to case, while gekko shares the digits but not the letters.
  writeWordList(bundle,
                {{"64", {{"of", 9}, {"me", 7}}},
                 {"43556", {{"hello", 50}, {"HELLO", 40}, {"gekko", 30}, {"Hello", 20}}}},
                format);
}

// A nine-key list: one word per flag, named c0, c1, ...
KLCandidateListRef nineKeyList(const std::vector<bool>& full) {
  // Positions run 0, 1, 2, ... like an engine list, so inserted words can be told apart by their
  // own position.
  auto list = std::make_shared<KLCandidateList>();
  for (size_t i = 0; i < full.size(); ++i) {
    auto word = std::make_shared<KLNineKeyWord>();
    word->setHanzi("c" + std::to_string(i));
    word->setPosition(static_cast<int32_t>(i));
    word->setFullPinyin(full[i]);
    list->push_back(word);
  }
  return list;
}

// A 26-key list of the given candidate texts.
KLCandidateListRef letterList(const std::vector<std::string>& hanzi) {
  // No full-pinyin flag is set here; the letter tests place words by candidate length instead.
  auto list = std::make_shared<KLCandidateList>();
  for (size_t i = 0; i < hanzi.size(); ++i) {
    auto word = std::make_shared<KLNineKeyWord>();
    word->setHanzi(hanzi[i]);
    word->setPosition(static_cast<int32_t>(i));
    list->push_back(word);
  }
  return list;
}

struct NineKeyCase {
  const char* name;
  std::vector<bool> full;
  std::string digits;
  std::vector<std::string> expected;
};

// The table shows where the words for the digits land: after the leading run of full-pinyin
// candidates, but never after the last candidate. With flags {true, true, true} the run is 3 but
// the list has 3 words, so of and me go in at index 2, before c2. A leading false gives index 0.
TEST(KLEnglishOperatorTest, NineKeyWordsGoBehindTheFullCandidates) {
  SearchHome home;
  writeStandardList(home.bundle());
  const std::vector<NineKeyCase> cases = {
      {"three full",
       {true, true, true, false, false},
       "64",
       {"c0", "c1", "c2", "of", "me", "c3", "c4"}},
      {"all full", {true, true, true}, "64", {"c0", "c1", "of", "me", "c2"}},
      {"one only", {true}, "64", {"of", "me", "c0"}},
      {"none full", {false, true}, "64", {"of", "me", "c0", "c1"}},
      {"empty list", {}, "64", {}},
      {"no entry", {true, false}, "99", {"c0", "c1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto list = nineKeyList(c.full);
    // The call edits the list it is given and returns that same object, so the result and the
    // argument must compare equal.
    auto same = KLEnglishOperator::insertEnglishStringOfNumberString(list, c.digits);
    EXPECT_EQ(same, list);
    EXPECT_EQ(texts(list), c.expected);
  }
  // With flags {true, false} the words land at index 1, so entry 1 is the first English word, of.
  auto list = nineKeyList({true, false});
  KLEnglishOperator::insertEnglishStringOfNumberString(list, "64");
  auto of = candidateWord((*list)[1]);
  ASSERT_NE(of, nullptr);
  EXPECT_EQ(of->hanzi(), "of");
  EXPECT_EQ(of->numberChar(), "64");
  // The possibility is the frequency stored in the list: 9 for of.
  EXPECT_EQ(of->possibility(), 9);
  // Inserted words take position -1, unlike the list's own candidates, which are numbered from 0.
  EXPECT_EQ(of->position(), -1);
  EXPECT_TRUE(of->english());
  EXPECT_EQ(of->datatype(), KLWordDataType::kEnglish);
  EXPECT_EQ(of->pinyin(), std::nullopt);
  EXPECT_FALSE(of->fullPinyin());
}

struct LetterCase {
  const char* name;
  std::vector<std::string> hanzi;
  std::string letters;
  std::vector<std::string> expected;
};

// The letters are turned into their keypad digits (HELLO gives 43556). Only the words that equal
// the letters, ignoring case, are kept, in list order, so gekko is left out. They go after the
// leading run of candidates as long as the first, capped before the last candidate. For example,
// with 何苦, 和, 喝了 the run ends at 和, and with 你好, 拟好 the cap puts the words before 拟好.
TEST(KLEnglishOperatorTest, LetterWordsGoBehindTheLongestCandidates) {
  SearchHome home;
  writeStandardList(home.bundle());
  const std::vector<LetterCase> cases = {
      {"HELLO finds 43556, keeps the capitals",
       {"合理了吗", "黑", "还"},
       "HELLO",
       {"合理了吗", "hello", "HELLO", "Hello", "黑", "还"}},
      {"run of equal lengths",
       {"何苦", "和", "喝了"},
       "hello",
       {"何苦", "hello", "HELLO", "Hello", "和", "喝了"}},
      {"run over the whole list",
       {"你好", "拟好"},
       "hello",
       {"你好", "hello", "HELLO", "Hello", "拟好"}},
      {"a single candidate", {"你"}, "Hello", {"hello", "HELLO", "Hello", "你"}},
      {"no word equals the letters", {"你", "好"}, "gekkp", {"你", "好"}},
      {"no entry", {"你", "好"}, "zzz", {"你", "好"}},
      {"empty list", {}, "hello", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto list = letterList(c.hanzi);
    auto same = KLEnglishOperator::insertEnglishStringOfPinyinString(list, c.letters);
    EXPECT_EQ(same, list);
    EXPECT_EQ(texts(list), c.expected);
  }
  auto list = letterList({"你", "好"});
  KLEnglishOperator::insertEnglishStringOfPinyinString(list, "hello");
  // Unlike a nine-key insert, a letter insert marks the word as typed rather than English, and
  // gives it no frequency and no digits.
  auto hello = candidateWord((*list)[1]);
  ASSERT_NE(hello, nullptr);
  EXPECT_EQ(hello->position(), -1);
  EXPECT_FALSE(hello->english());
  EXPECT_EQ(hello->datatype(), KLWordDataType::kTyped);
  EXPECT_EQ(hello->possibility(), 0);
  EXPECT_EQ(hello->numberChar(), std::nullopt);
  EXPECT_EQ(hello->pinyin(), std::nullopt);
}

// A missing file and then an unreadable one both leave the list untouched. The file is not
// remembered as absent, so the valid list written afterwards is picked up by the very next insert.
TEST(KLEnglishOperatorTest, AMissingListIsReadOnceItAppears) {
  SearchHome home;
  auto list = nineKeyList({true, false});
  KLEnglishOperator::insertEnglishStringOfNumberString(list, "64");
  EXPECT_EQ(texts(list), (std::vector<std::string>{"c0", "c1"}));

  std::ofstream(home.bundle() / "en_word.plist") << "not a property list";
  KLEnglishOperator::insertEnglishStringOfNumberString(list, "64");
  EXPECT_EQ(texts(list), (std::vector<std::string>{"c0", "c1"}));

  writeStandardList(home.bundle());
  KLEnglishOperator::insertEnglishStringOfNumberString(list, "64");
  EXPECT_EQ(texts(list), (std::vector<std::string>{"c0", "of", "me", "c1"}));
}

// The bundle's list is read from its file in either format; a file that holds no list (empty,
// cut short, not a property list) gives no words and is read again later.
TEST(KLEnglishOperatorTest, TheBundlesListIsReadInEitherFormatAndNoneFromADamagedFile) {
  using Format = platform::PropertyList::Format;
  const std::vector<std::string> words = {"c0", "of", "me", "c1"};
  const std::vector<std::string> none = {"c0", "c1"};
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> write;
    std::vector<std::string> expected;
  };
  // Writes a good binary list and then truncates it to `keep` bytes. The min() keeps a cut from
  // growing the file when `keep` exceeds its size.
  const auto damaged = [](std::size_t keep) {
    return [keep](const std::filesystem::path& bundle) {
      writeStandardList(bundle);
      const std::filesystem::path file = bundle / "en_word.plist";
      std::filesystem::resize_file(file, std::min(keep, std::filesystem::file_size(file)));
    };
  };
  const Case cases[] = {
      {"binary", [](const auto& bundle) { writeStandardList(bundle, Format::Binary); }, words},
      {"XML", [](const auto& bundle) { writeStandardList(bundle, Format::Xml); }, words},
      {"empty", damaged(0), none},
      {"its header alone", damaged(8), none},
      {"cut short", damaged(100), none},
      {"not a property list",
       [](const auto& bundle) { std::ofstream(bundle / "en_word.plist") << "not a list"; }, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SearchHome home;
    c.write(home.bundle());
    auto list = nineKeyList({true, false});
    KLEnglishOperator::insertEnglishStringOfNumberString(list, "64");
    EXPECT_EQ(texts(list), c.expected);
  }
}

// The list's file cut and written again in place (an update of the bundle) while it is read:
// every read gives the whole list or none, and none faults. The file spans many pages, so a
// mapping of it would fault on the pages a cut takes away.
TEST(KLEnglishOperatorTest, AFileCutWhileItIsReadNeverFaults) {
  SearchHome home;
  platform::LogCapture quiet(platform::LogLevel::Error);
  // The 8000 filler keys make the file larger than 16 pages of 4096 bytes; the assert below checks
  // that this holds.
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, int>>>> keys = {
      {"64", {{"of", 9}, {"me", 7}}}};
  for (int i = 0; i < 8000; ++i)
    keys.push_back({"2" + std::to_string(i), {{"w" + std::to_string(i), i}}});
  writeWordList(home.bundle(), keys);
  const std::filesystem::path file = home.bundle() / "en_word.plist";
  const std::string bytes = platform::FileManager::contentsAtPath(file).value_or("");
  ASSERT_GT(bytes.size(), 16u * 4096);
  std::atomic<bool> done{false};
  std::thread cutter([&] {
    // Each pass writes a truncated copy and then the whole file. The cut advances by 4093, which
    // is not a multiple of 4096, so successive cuts fall at shifting offsets within pages and wrap
    // around the file's length.
    for (std::size_t cut = 0; !done; cut = (cut + 4093) % bytes.size()) {
      { std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes.substr(0, cut); }
      { std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes; }
    }
  });
  for (int read = 0; read < 300; ++read) {
    // Forces a fresh read of whatever the file holds at this moment. An empty result means the
    // read met a cut file, which is allowed; a partial list is not.
    KLEnglishOperator::reloadWordList();
    const auto words = KLEnglishOperator::wordsForDigits("64");
    if (words.empty()) continue;
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].word, "of");
  }
  done = true;
  cutter.join();
  // Once the cutter has stopped, the last thing it wrote was the whole file, so a final reload
  // must find both words.
  KLEnglishOperator::reloadWordList();
  EXPECT_EQ(KLEnglishOperator::wordsForDigits("64").size(), 2u);
}

TEST(KLEnglishWordListTest, FindsExactlyTheWordsOfTheDigitsInListOrder) {
  PlistValue::Dictionary root;
  auto words = [](std::vector<std::pair<std::string, int>> entries) {
    PlistValue::Array array;
    for (const auto& [word, frequency] : entries)
      array.emplace_back(PlistValue::Dictionary{{word, PlistValue(frequency)}});
    return PlistValue(std::move(array));
  };
  // Keys 4, 43 and 435 nest as prefixes, to check that a lookup is exact and never gathers the
  // words of longer keys.
  root.emplace("4", words({{"I", 90}, {"g", 2}}));
  root.emplace("43", words({{"he", 80}, {"if", 70}}));
  root.emplace("435", words({}));
  root.emplace("9", PlistValue(std::string("not a list")));
  PlistValue::Array mixed;
  mixed.emplace_back(std::string("not an entry"));
  mixed.emplace_back(PlistValue::Dictionary{{"we", PlistValue(60)}});
  root.emplace("93", PlistValue(std::move(mixed)));
  const auto list = KLEnglishWordList::fromPropertyList(root);

  struct Case {
    std::string digits;
    std::vector<std::pair<std::string, int64_t>> expected;
  };
  const std::vector<Case> cases = {
      {"4", {{"I", 90}, {"g", 2}}},  // a key that begins another gives only its own words
      {"43", {{"he", 80}, {"if", 70}}},
      {"435", {}},
      {"4355", {}},
      {"", {}},
      {"9", {}},             // not a list: skipped
      {"93", {{"we", 60}}},  // what is not an entry is skipped, the rest kept
      {"2", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.digits);
    std::vector<std::pair<std::string, int64_t>> found;
    for (const auto& word : list.wordsForDigits(c.digits))
      found.emplace_back(std::string(word.text), word.frequency);
    EXPECT_EQ(found, c.expected);
  }
  // The five words are I, g, he, if and we. The string under 9 and the non-entry in 93 are not
  // counted.
  EXPECT_EQ(list.wordCount(), 5u);
}

// Everything a list holds: each key with its words and frequencies, in order.
std::vector<std::string> contents(const std::optional<KLEnglishWordList>& list) {
  // A missing list prints differently from an empty one, so comparisons tell a failed read from a
  // list with no keys.
  if (!list) return {"(no list)"};
  std::vector<std::string> out;
  for (std::string_view digits : list->keys()) {
    std::string line(digits);
    for (const auto& word : list->wordsForDigits(digits))
      line += " " + std::string(word.text) + "=" + std::to_string(word.frequency);
    out.push_back(line);
  }
  return out;
}

// The list read straight from the file's bytes is the list read from its parsed tree, whatever
// the bytes: lists of every shape, in both formats, and a binary list damaged at every byte.
TEST(KLEnglishWordListTest, TheListFromTheBytesIsTheListFromTheParsedTree) {
  auto entries = [](std::vector<std::pair<std::string, long long>> words) {
    PlistValue::Array array;
    for (const auto& [word, frequency] : words)
      array.emplace_back(PlistValue::Dictionary{{word, PlistValue(frequency)}});
    return PlistValue(std::move(array));
  };
  std::vector<PlistValue::Dictionary> roots(7);
  roots[0] = {{"2", entries({{"a", 1666667}})},
              {"22", entries({{"BC", 5656}, {"ca", 5414}, {"Ac", 2662}})},
              {"43556", entries({{"hello", 50}, {"HELLO", 40}, {"gekko", 30}})},
              {"4", entries({})}};
  // Frequencies of every integer size, negative ones too.
  roots[1] = {{"64", entries({{"of", 0},
                              {"me", 255},
                              {"mo", 65535},
                              {"ne", 70000},
                              {"od", 5000000000},
                              {"oe", -1},
                              {"nd", -5000000000}})}};
  roots[2] = {{"2233", entries({{"café", 3}, {"abed", 2}})}};  // a word beyond ASCII
  roots[3] = {
      {"9", PlistValue(std::string("not a list"))},
      {"93", PlistValue(PlistValue::Array{PlistValue(std::string("not an entry")),
                                          PlistValue::Dictionary{{"we", PlistValue(60)}}})}};
  roots[4] = {{"23", PlistValue(PlistValue::Array{PlistValue::Dictionary{
                         {"be", PlistValue(2)}, {"ad", PlistValue(1)}}})}};  // two words in one
  roots[5] = {{"8", entries({{"t", 1}})}, {"中", entries({{"x", 1}})}};      // a key beyond ASCII
  roots[6] = {};
  // Each root is serialized in both formats. The bytes are then read twice, directly and through
  // the parsed tree, and the two results must give the same contents.
  for (std::size_t i = 0; i < roots.size(); ++i) {
    for (auto format :
         {platform::PropertyList::Format::Binary, platform::PropertyList::Format::Xml}) {
      SCOPED_TRACE("root " + std::to_string(i));
      const std::string bytes = platform::PropertyList::serialize(PlistValue(roots[i]), format);
      ASSERT_FALSE(bytes.empty());
      const auto tree = platform::PropertyList::parse(bytes);
      ASSERT_TRUE(tree && tree->dictionary());
      EXPECT_EQ(contents(KLEnglishWordList::fromPropertyListBytes(bytes)),
                contents(KLEnglishWordList::fromPropertyList(*tree->dictionary())));
    }
  }
  // Bytes that are not a property list, and no bytes at all, give no list rather than an empty
  // one.
  EXPECT_FALSE(KLEnglishWordList::fromPropertyListBytes("not a property list"));
  EXPECT_FALSE(KLEnglishWordList::fromPropertyListBytes(""));

  // Damage anywhere: a byte changed, or the file cut short there; in a small list, and in one
  // past 255 bytes, whose offsets take two bytes.
  PlistValue::Dictionary wide = roots[0];
  wide.emplace("7", entries({{std::string(200, 'p'), 7}}));
  // Mirrors what the direct reader must give. When the parse fails, or the root is not a
  // dictionary, there is no list, and both sides then print as "(no list)".
  auto fromTree = [](std::string_view bytes) -> std::optional<KLEnglishWordList> {
    const auto tree = platform::PropertyList::parse(bytes);
    if (!tree || !tree->dictionary()) return std::nullopt;
    return KLEnglishWordList::fromPropertyList(*tree->dictionary());
  };
  const struct {
    PlistValue::Dictionary root;
    char offsetSize;
  } sweeps[] = {{roots[0], 1}, {wide, 2}};
  for (const auto& sweep : sweeps) {
    const std::string good = platform::PropertyList::serialize(
        PlistValue(sweep.root), platform::PropertyList::Format::Binary);
    SCOPED_TRACE(good.size());
    // Checks that the two sweeps really cover one-byte and two-byte offsets, so a change in the
    // serializer's output shows up here instead of leaving one width untested.
    ASSERT_EQ(good[good.size() - 26], sweep.offsetSize);  // as the trailer gives it
    for (std::size_t at = 0; at < good.size(); ++at) {
      for (int change : {0x00, 0x01, 0x10, 0x80, 0xFF}) {
        std::string bytes = good;
        // The values 0x01 and 0x10 flip one bit of the byte with XOR. The values 0x00, 0x80 and
        // 0xFF overwrite it outright.
        bytes[at] =
            static_cast<char>(change == 0x01 || change == 0x10 ? bytes[at] ^ change : change);
        EXPECT_EQ(contents(KLEnglishWordList::fromPropertyListBytes(bytes)),
                  contents(fromTree(bytes)))
            << "byte " << at << " set with " << change;
      }
      // Cuts run from 0 bytes up to one byte short of the whole file, so every possible truncation
      // point is tried.
      const std::string cut = good.substr(0, at);
      EXPECT_EQ(contents(KLEnglishWordList::fromPropertyListBytes(cut)), contents(fromTree(cut)))
          << "cut at " << at;
    }
  }
}

// A word list of shared objects: `keys` digit keys, each pointing to one array of `words`
// references to one {"a": 1}. The file stays small; the list it spells does not.
std::string sharedWordList(std::size_t keys, std::size_t words) {
  std::vector<std::string> objects;
  // Objects are pushed in order: the root at index 0, the key strings at 1 to keys, then the
  // shared array and the shared pair. `array` and `pair` are therefore the indexes those two take.
  // With 3 keys that makes the array 4, the pair 5, and the pair's key and value 6 and 7.
  const std::size_t array = keys + 1, pair = keys + 2;
  std::string root = test::longMarker('\xDF', keys);
  for (std::size_t i = 0; i < keys; ++i) root += std::string{'\0', static_cast<char>(1 + i)};
  for (std::size_t i = 0; i < keys; ++i) root += std::string{'\0', static_cast<char>(array)};
  objects.push_back(root);
  // Each key's text is 1000 plus its index, so 200 keys stay distinct.
  for (std::size_t i = 0; i < keys; ++i) objects.push_back("\x54" + std::to_string(1000 + i));
  objects.push_back(test::arrayOfSame(words, static_cast<std::uint8_t>(pair)));
  objects.push_back(
      std::string{'\xD1', '\0', static_cast<char>(pair + 1), '\0', static_cast<char>(pair + 2)});
  objects.push_back(std::string{'\x51', 'a'});
  objects.push_back("\x10\x01");
  return test::binaryPlist(objects, 0, 2);
}

// Each reference to a shared object is one more copy of it: the list read straight from the
// bytes is held to the general reader's bounds, so a 62-KB file cannot spell millions of words.
TEST(KLEnglishWordListTest, SharedObjectsAreBoundedAsTheGeneralReaderBoundsThem) {
  // 200 keys times 30000 references gives 6,000,000 words once every reference is counted as a
  // copy.
  const std::string bomb = sharedWordList(200, 30000);  // 6 million words
  EXPECT_LE(bomb.size(), 62u * 1024);
  // The general parser rejects the file, and the direct reader must reject it too rather than
  // build the list.
  EXPECT_FALSE(platform::PropertyList::parse(bomb));
  EXPECT_FALSE(KLEnglishWordList::fromPropertyListBytes(bomb));

  // Shared objects within the bounds read as the tree reads them.
  const std::string modest = sharedWordList(3, 1000);
  const auto tree = platform::PropertyList::parse(modest);
  ASSERT_TRUE(tree && tree->dictionary());
  const auto list = KLEnglishWordList::fromPropertyListBytes(modest);
  ASSERT_TRUE(list);
  // 3 keys times 1000 references gives 3000 words, each counted separately even though all of them
  // point to one object.
  EXPECT_EQ(list->wordCount(), 3000u);
  EXPECT_EQ(contents(list), contents(KLEnglishWordList::fromPropertyList(*tree->dictionary())));
}

}  // namespace
}  // namespace pavona
