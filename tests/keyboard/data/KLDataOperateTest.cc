#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "keyboard/data/HanziToPinyin.h"
#include "keyboard/data/KLDataOperate.h"
#include "keyboard/data/KLEngineLock.h"
#include "platform/LogCapture.h"
#include "tests/keyboard/data/SearchFixtures.h"

namespace pavona {
namespace {

using test::SearchHome;
using test::texts;
using test::words;

int32_t positionOf(const KLCandidateListRef& list, const std::string& text) {
  for (const auto& word : words(list)) {
    if (word->hanzi() == text && word->position() > 0) return word->position();
  }
  return -1;
}

TEST(KLDataOperateTest, SearchUnitReadsEveryCandidateAndTheSyllableStarts) {
  SearchHome home;
  auto result = KLDataOperate::getDataOperate()->searchUnit("nihao");
  ASSERT_GT(result.count, 1);
  EXPECT_EQ(result.splArray, (std::vector<int32_t>{0, 2, 5}));
  auto list = words(result.list);
  ASSERT_EQ(list.size(), static_cast<size_t>(result.count));
  EXPECT_EQ(list[0]->hanzi(), "你好");
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i]->position(), static_cast<int32_t>(i));
    EXPECT_EQ(list[i]->pinyin(), "nihao");
    EXPECT_EQ(list[i]->numberChar(), "nihao");
    EXPECT_FALSE(list[i]->hanzi()->empty());
  }
  // The single calls agree with the unit.
  auto& op = *KLDataOperate::getDataOperate();
  EXPECT_EQ(op.search("nihao"), result.count);
  EXPECT_EQ(op.getSplArray(), (std::vector<int32_t>{0, 2, 5}));
  EXPECT_EQ(op.getWordById(0), "你好");
  EXPECT_EQ(op.getImePingyin(), "nihao");
}

TEST(KLDataOperateTest, NothingBeforeASearchAndNothingWithoutADecoder) {
  {
    SearchHome home;
    EXPECT_EQ(KLDataOperate::getDataOperate()->getWordById(0), "");
  }
  SearchHome empty(false);
  auto& op = *KLDataOperate::getDataOperate();
  EXPECT_EQ(op.search("nihao"), 0);
  EXPECT_EQ(op.getWordById(0), "");
  EXPECT_TRUE(op.getSplArray().empty());
  EXPECT_EQ(op.getImePingyin(), std::nullopt);
  EXPECT_EQ(op.imChoose(0), 0);
  auto result = op.searchUnit("nihao");
  ASSERT_NE(result.list, nullptr);
  EXPECT_TRUE(result.list->empty());
}

// 西安 reads xi'an: typed as xian, the engine reads one syllable and lists 先; the word joins
// the list after the sentence and the first two words, from outside the engine, and the engine
// holds the letters' own search again. 西 安 read as the letters once the converter knows them.
TEST(KLDataOperateTest, WordsAcrossASyllableBoundaryInsideTheLettersJoinTheList) {
  SearchHome home;
  auto converter = std::make_shared<HanziToPinyin>();
  ASSERT_TRUE(converter->parse("pavona-hanzi-pinyin\t1\nC\t西\txi\nC\t安\tan\n"));
  HanziToPinyin::setShared(converter);
  auto& op = *KLDataOperate::getDataOperate();
  const auto plain = op.search("xian");
  auto result = op.searchUnit("xian");
  EXPECT_EQ(result.count, plain);
  const auto found = words(result.list);
  const auto at = std::find_if(found.begin(), found.end(),
                               [](const auto& word) { return word->hanzi() == "西安"; });
  ASSERT_NE(at, found.end()) << testing::PrintToString(texts(result.list));
  EXPECT_EQ((*at)->position(), -1);
  EXPECT_EQ(at - found.begin(), std::min<std::ptrdiff_t>(3, plain));
  EXPECT_EQ(std::count_if(found.begin(), found.end(),
                          [](const auto& word) { return word->position() < 0; }),
            1);
  EXPECT_EQ(op.getImePingyin(), "xian");
  EXPECT_EQ(op.getWordById(0), texts(result.list)[0]);
  HanziToPinyin::setShared(nullptr);
}

TEST(KLDataOperateTest, ChooseFlowShowsTheRestThenGivesTheWholeSentence) {
  SearchHome home;
  auto& op = *KLDataOperate::getDataOperate();
  auto searched = op.searchUnit("nihao");
  const int32_t ni = positionOf(searched.list, "你");
  ASSERT_GT(ni, 0);

  auto partial = op.chooseUnit(ni, std::string("你"));
  ASSERT_GE(partial.count, 2);
  EXPECT_FALSE(partial.sentence.has_value());
  auto rest = words(partial.list);
  // The engine keeps 好, the whole rest of its sentence, out of its list: it follows
  // candidate 0, which now shows more than that word, and stands for the whole sentence.
  ASSERT_EQ(rest.size(), static_cast<size_t>(partial.count) + 1);
  EXPECT_EQ(rest[0]->hanzi(), "你好");  // candidate 0 includes the fixed part
  EXPECT_EQ(rest[1]->hanzi(), "好");
  for (size_t i = 0; i < rest.size(); ++i) {
    EXPECT_EQ(rest[i]->position(), static_cast<int32_t>(i < 2 ? 0 : i - 1));
    EXPECT_EQ(rest[i]->numberChar(), "你");
    EXPECT_EQ(rest[i]->pinyin(), std::nullopt);
  }
  EXPECT_EQ(partial.splArray, (std::vector<int32_t>{0, 2, 5}));

  const int32_t hao = positionOf(partial.list, "号");
  ASSERT_GT(hao, 0);
  auto done = op.chooseUnit(hao, std::string("号"));
  EXPECT_LT(done.count, 2);
  EXPECT_EQ(done.sentence, "你号");
  EXPECT_TRUE(done.list->empty());
  // The search was reset: nothing is left to read.
  EXPECT_EQ(op.getWordById(1), "");

  // The rest of the sentence offered as a word completes the sentence.
  op.searchUnit("nihao");
  op.chooseUnit(positionOf(op.searchUnit("nihao").list, "你"), std::string("你"));
  EXPECT_EQ(op.chooseUnit(0, std::string("好")).sentence, "你好");
}

TEST(KLDataOperateTest, ChoosingTheWholeSentenceCompletesAtOnce) {
  SearchHome home;
  auto& op = *KLDataOperate::getDataOperate();
  op.searchUnit("nihao");
  auto done = op.chooseUnit(0, std::string("你好"));
  EXPECT_LT(done.count, 2);
  EXPECT_EQ(done.sentence, "你好");
}

// Twelve syllables of the fixture's words; the engine decodes nine, the last of them 你好, and
// the first candidate stops before the last two words (先 你好).
const std::string kTwelve = "nihaozhongguowomenxiannihaowomen";

TEST(KLDataOperateTest, ALongCompositionOffersItsWordsBeforeTheCutFirst) {
  SearchHome home;
  auto& op = *KLDataOperate::getDataOperate();
  auto searched = op.searchUnit(kTwelve);
  auto list = words(searched.list);
  ASSERT_GT(list.size(), 1u);
  EXPECT_EQ(list[0]->hanzi(), "你好中国我们");
  EXPECT_EQ(list[0]->position(), 0);
  EXPECT_EQ(searched.coveredLength, 18);
  EXPECT_EQ(op.getWordById(0), "你好中国我们先你好");  // the engine's own sentence is whole

  auto chosen = op.chooseUnit(0, list[0]->hanzi());
  EXPECT_LT(chosen.count, 2);
  EXPECT_EQ(chosen.sentence, "你好中国我们");
  EXPECT_EQ(chosen.coveredLength, 18);
  EXPECT_EQ(op.getWordById(0), "");  // reset

  // The rest is a composition of its own, within what the engine decodes: nothing is cut.
  auto rest = op.searchUnit(kTwelve.substr(18));
  EXPECT_EQ(texts(rest.list)[0], "先你好我们");
  EXPECT_EQ(rest.coveredLength, 14);
  EXPECT_EQ(op.chooseUnit(0, std::nullopt).sentence, "先你好我们");
}

TEST(KLDataOperateTest, ShortOrUncuttableCompositionsAreNotCut) {
  SearchHome home;
  auto& op = *KLDataOperate::getDataOperate();
  struct Case {
    std::string letters;
    std::string first;
    int32_t covered;
  } cases[] = {
      {"nihaowomen", "你好我们", 10},
      {"nihaoi", "你好", 5},  // the engine refuses the i; its one word stays whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letters);
    auto searched = op.searchUnit(c.letters);
    EXPECT_EQ(texts(searched.list)[0], c.first);
    EXPECT_EQ(searched.coveredLength, c.covered);
    auto chosen = op.chooseUnit(0, std::nullopt);
    EXPECT_EQ(chosen.sentence, c.first);
    EXPECT_EQ(chosen.coveredLength, c.covered);
  }
}

// A word chosen in a composition longer than the engine decodes is completed with the letters
// it takes: the words after it end at the engine's limit, perhaps cut short, so the letters
// after it are searched afresh as the next composition.
TEST(KLDataOperateTest, AWordChosenInALongCompositionIsCompletedAndTheRestSearchedAfresh) {
  SearchHome home;
  auto& op = *KLDataOperate::getDataOperate();
  std::string letters = kTwelve;
  std::string committed;
  for (const char* word : {"尼", "好"}) {
    SCOPED_TRACE(word);
    auto searched = op.searchUnit(letters);
    const int32_t at = positionOf(searched.list, word);
    ASSERT_GT(at, 0);
    auto chosen = op.chooseUnit(at, std::string(word));
    EXPECT_LT(chosen.count, 2);
    EXPECT_EQ(chosen.sentence, word);
    ASSERT_GT(chosen.coveredLength, 0);
    // The syllable starts of the word alone, for the key it is learned under.
    EXPECT_EQ(chosen.splArray.front(), 0);
    EXPECT_EQ(chosen.splArray.back(), chosen.coveredLength);
    EXPECT_EQ(op.getWordById(0), "");  // reset
    committed += word;
    letters = letters.substr(static_cast<size_t>(chosen.coveredLength));
  }
  EXPECT_EQ(committed, "尼好");
  // The nine syllables left lie within what the engine decodes: a choice there keeps the
  // composition.
  EXPECT_EQ(letters, "zhongguowomenxiannihaowomen");
  auto searched = op.searchUnit(letters);
  EXPECT_GE(op.chooseUnit(positionOf(searched.list, "中国"), std::string("中国")).count, 2);
}

TEST(KLDataOperateTest, ACutIsChosenOnlyFromTheSearchItWasMadeFor) {
  SearchHome home;
  auto& op = *KLDataOperate::getDataOperate();
  op.searchUnit(kTwelve);
  op.search("nihao");  // another search since
  auto chosen = op.chooseUnit(0, std::nullopt);
  EXPECT_EQ(chosen.sentence, "你好");
  EXPECT_EQ(chosen.coveredLength, 5);
}

TEST(KLDataOperateTest, FailedOpenIsRetriedOnceTheDictionaryChanges) {
  platform::LogCapture log;
  SearchHome home(false);
  auto count = [&](std::string_view text) {
    auto lines = log.lines();
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  };
  auto& op = *KLDataOperate::getDataOperate();
  EXPECT_EQ(count("dict_pinyin load faild! in :"), 1);
  EXPECT_EQ(op.search("nihao"), 0);  // still missing: no second try
  EXPECT_EQ(count("dict_pinyin load faild!"), 1);

  std::ofstream(home.installedDictionary(), std::ios::binary) << "not a dictionary";
  EXPECT_EQ(op.search("nihao"), 0);  // tried once
  EXPECT_EQ(op.search("nihao"), 0);  // the same damaged file is not loaded again
  EXPECT_EQ(count("dict_pinyin load faild!"), 2);

  home.installDictionary();
  EXPECT_GT(op.search("nihao"), 0);
  EXPECT_EQ(op.getWordById(0), "你好");
  EXPECT_EQ(count("dict_pinyin load success! in :"), 1);
}

TEST(KLDataOperateTest, NonAsciiLettersNeverReachTheEngine) {
  SearchHome home;
  auto& op = *KLDataOperate::getDataOperate();
  ASSERT_GT(op.search("nihao"), 0);
  for (std::string letters :
       {std::string("ni\xC3\xA9"), std::string("\xE4\xBD\xA0"), std::string("\xFF")}) {
    SCOPED_TRACE(letters);
    EXPECT_EQ(op.search(letters), 0);
    // The earlier search is gone too, so its candidates cannot pass for these letters'.
    EXPECT_EQ(op.getWordById(0), "");
    EXPECT_TRUE(op.searchUnit(letters).list->empty());
  }
}

// What a unit gave, in one line: the count, the texts, the syllable starts, the letters
// covered and any sentence.
std::string summary(const KLDataOperate::SearchResult& r) {
  std::string out = std::to_string(r.count) + " |";
  for (const auto& text : texts(r.list)) out += " " + text;
  out += " |";
  for (int32_t start : r.splArray) out += " " + std::to_string(start);
  return out + " | " + std::to_string(r.coveredLength);
}

std::string summary(const KLDataOperate::ChooseResult& r) {
  std::string out = std::to_string(r.count) + " | " + r.sentence.value_or("<none>") + " |";
  for (const auto& text : texts(r.list)) out += " " + text;
  out += " |";
  for (int32_t start : r.splArray) out += " " + std::to_string(start);
  return out + " | " + std::to_string(r.coveredLength);
}

// The practice search before the first keystroke leaves no trace, whatever the decoder holds
// when it comes (nothing yet, letters searched, a word chosen, a sentence completed, a search
// reset): what follows gives what it gives without it, and a search in progress goes on.
TEST(KLDataOperateTest, TheWarmUpSearchLeavesNoTraceInAnyState) {
  using Steps = std::function<std::string(KLDataOperate&)>;
  const auto chooseNi = [](KLDataOperate& op) {
    return summary(op.chooseUnit(positionOf(op.searchUnit("nihao").list, "你"), "你"));
  };
  struct Case {
    const char* name;
    Steps before;
    Steps after;
  };
  const Case cases[] = {
      {"nothing yet", [](KLDataOperate&) { return std::string(); },
       [](KLDataOperate& op) {
         return summary(op.searchUnit("a")) + "\n" + summary(op.searchUnit("n")) + "\n" +
                summary(op.searchUnit("nihao"));
       }},
      {"letters searched", [](KLDataOperate& op) { return summary(op.searchUnit("nihao")); },
       [](KLDataOperate& op) {
         // The engine's own state: the letters, the first candidate, a choice on it.
         return op.getImePingyin().value_or("<none>") + " " + op.getWordById(0) + "\n" +
                summary(op.chooseUnit(positionOf(op.searchUnit("nihao").list, "你"), "你"));
       }},
      {"a word chosen", chooseNi,
       [](KLDataOperate& op) {
         return op.getWordById(0) + "\n" + summary(op.chooseUnit(0, std::string("好")));
       }},
      {"a sentence completed",
       [](KLDataOperate& op) {
         op.searchUnit("nihao");
         return summary(op.chooseUnit(0, std::string("你好")));
       },
       [](KLDataOperate& op) { return summary(op.searchUnit("n")); }},
      {"a search reset",
       [](KLDataOperate& op) {
         auto shown = summary(op.searchUnit("zhongguo"));
         op.resetSearch();
         return shown;
       },
       [](KLDataOperate& op) {
         return summary(op.searchUnit("a")) + summary(op.searchUnit("ni"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> seen;
    for (bool warmUp : {false, true}) {
      SearchHome home;
      auto& op = *KLDataOperate::getDataOperate();
      std::string shown = c.before(op) + "\n";
      if (warmUp) op.warmUpSearch();
      shown += c.after(op);
      seen.push_back(shown);
    }
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_NE(seen[0].find_first_not_of("0 |\n<none>"), std::string::npos) << seen[0];
  }
}

// Runs `work` on another thread and reports whether it finished while this thread
// still held the engine: a unit holds the lock, so it must not.
bool finishesWhileHeld(std::future<void>& work) {
  return work.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready;
}

TEST(KLDataOperateTest, AChooseCannotFallInsideASearchUnit) {
  SearchHome home;
  auto op = KLDataOperate::getDataOperate();
  const auto expected = texts(op->searchUnit("nihao").list);
  op->searchUnit("zhongguo");

  std::future<void> chooser;
  bool heldInside = false;
  bool finishedInside = true;
  KLDataOperate::ChooseResult chosen;
  KLDataOperate::setUnitProbeForTesting([&](std::string_view unit) {
    if (unit != "search") return;
    heldInside = KLEngineLock::isHeld();
    chooser = std::async(std::launch::async, [&] { chosen = op->chooseUnit(1, std::nullopt); });
    finishedInside = finishesWhileHeld(chooser);
  });
  auto result = op->searchUnit("nihao");
  KLDataOperate::setUnitProbeForTesting(nullptr);
  chooser.get();

  EXPECT_TRUE(heldInside);
  EXPECT_FALSE(finishedInside);
  EXPECT_EQ(texts(result.list), expected);
  EXPECT_EQ(result.splArray, (std::vector<int32_t>{0, 2, 5}));
  // The choose ran afterwards, on the nihao search.
  EXPECT_GE(chosen.count, 1);
}

TEST(KLDataOperateTest, ASearchCannotFallInsideAChooseUnit) {
  SearchHome home;
  auto op = KLDataOperate::getDataOperate();
  auto searched = op->searchUnit("nihao");
  const int32_t ni = positionOf(searched.list, "你");
  ASSERT_GT(ni, 0);

  std::future<void> searcher;
  bool finishedInside = true;
  KLDataOperate::setUnitProbeForTesting([&](std::string_view unit) {
    if (unit != "choose") return;
    searcher = std::async(std::launch::async, [&] { op->searchUnit("zhongguo"); });
    finishedInside = finishesWhileHeld(searcher);
  });
  auto partial = op->chooseUnit(ni, std::string("你"));
  KLDataOperate::setUnitProbeForTesting(nullptr);
  searcher.get();

  EXPECT_FALSE(finishedInside);
  ASSERT_FALSE(partial.list->empty());
  EXPECT_EQ(texts(partial.list)[0], "你好");
  EXPECT_EQ(op->getWordById(0), "中国");  // the search ran afterwards
}

}  // namespace
}  // namespace pavona
