// The QWERTY composition without a panel: what typing, deleting, choosing and committing do to
// the letters and the list, against a scripted engine.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard/data/QwertyComposition.h"
#include "platform/TemporaryHome.h"
#include "tests/keyboard/data/ScriptedEngine.h"

namespace pavona {
namespace {

using test::ScriptedEngine;

/// Plays the panel: carries out each step, running the searches it asks for at once unless
/// the test holds them back.
class Player {
 public:
  explicit Player(ScriptedEngine& engine) : engine_(engine) {}

  /// One action: "type:<letters>" (each searched as typed), "late:<letters>" (typed, the
  /// searches not yet back), "delete", "choose:<index>:<text>", "first", "leave" (the
  /// language key), "return".
  void run(const std::string& action) {
    const auto colon = action.find(':');
    const std::string verb = action.substr(0, colon);
    const std::string arg = colon == std::string::npos ? "" : action.substr(colon + 1);
    if (verb == "type" || verb == "late") {
      for (char c : arg) {
        composition.type(std::string(1, c));
        if (verb == "type") settle(composition.letters());
      }
    } else if (verb == "delete") {
      if (composition.deleteLetter()) settle(composition.letters());
    } else if (verb == "choose") {
      const auto second = arg.find(':');
      apply(composition.choose(engine_, arg.substr(second + 1), std::stoi(arg.substr(0, second))));
    } else if (verb == "first" || verb == "leave") {
      apply(composition.commitFirst(engine_, verb == "leave"));
    } else if (verb == "return") {
      apply(composition.commitLetters());
    } else {
      ADD_FAILURE() << "no action " << action;
    }
  }

  std::string shown() const {
    std::string out;
    if (shown_)
      for (const auto& item : *shown_)
        out += (out.empty() ? "" : " ") + candidateText(item).value_or("?");
    return out;
  }

  QwertyComposition composition;
  std::vector<std::string> commits;
  std::vector<std::string> learned;  // "key=phrase"

 private:
  void settle(const std::string& letters) {
    if (letters.empty()) return;
    if (auto list = composition.show(QwertyComposition::search(engine_, letters))) shown_ = *list;
  }
  void apply(const QwertyComposition::Step& step) {
    if (step.bar == QwertyComposition::Step::Bar::kClear) shown_.reset();
    if (step.bar == QwertyComposition::Step::Bar::kShow) shown_ = step.list;
    if (step.learnKey) learned.push_back(*step.learnKey + "=" + step.learnPhrase);
    for (const auto& text : step.commits) commits.push_back(text);
    settle(step.search);
  }

  ScriptedEngine& engine_;
  KLCandidateListRef shown_;
};

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : "|") + p;
  return out;
}

class QwertyCompositionTest : public ::testing::Test {
 protected:
  QwertyCompositionTest() { script(engine); }

  static void script(ScriptedEngine& e) {
    e.searches["n"] = {{"你"}, {0, 1}};
    e.searches["ni"] = {{"你", "尼"}, {0, 2}};
    e.searches["nih"] = {{"你好", "你"}, {0, 2, 3}};
    e.searches["niha"] = {{"你哈"}, {0, 2, 4}};
    e.searches["nihao"] = {{"你好", "你", "尼"}, {0, 2, 5}};
    e.searches["laoshihao"] = {{"老师好", "老实", "老师"}, {0, 3, 6, 9}};
    // The engine stops after 我爱北京 (11 letters): the last 4 are not decoded.
    e.searches["woaibeijingtian"] = {{"我爱北京", "我"}, {0, 2, 4, 7, 11}};
    e.searches["tian"] = {{"天"}, {0, 4}};
  }

  platform::TemporaryHome home_;  // the user word store the lists are merged with
  ScriptedEngine engine;
};

TEST_F(QwertyCompositionTest, KeysAndChoicesEndTheCompositionAsTheyShould) {
  struct Case {
    const char* name;
    std::vector<std::string> actions;
    std::vector<ScriptedEngine::Choice> choices;
    std::string commits;  // joined with "|"
    std::string learned;
    std::string letters;  // left composing
    std::string shown;
  };
  const Case cases[] = {
      {"a whole sentence chosen",
       {"type:nihao", "choose:0:你好"},
       {{{}, "你好", {}}},
       "你好",
       "ni'hao=你好",
       "",
       ""},
      {"a part chosen shows what follows",
       {"type:laoshihao", "choose:1:老实"},
       {{{"好", "号"}, "", {0, 3, 6, 9}}},
       "",
       "",
       "laoshihao",
       "好 号"},
      {"then the rest completes it",
       {"type:laoshihao", "choose:1:老实", "choose:0:好"},
       {{{"好", "号"}, "", {0, 3, 6, 9}}, {{}, "老实好", {}}},
       "老实好",
       "lao'shi'hao=老实好",
       "",
       ""},
      {"a word from outside the engine is learned as it stands",
       {"type:nihao", "choose:-1:hello"},
       {},
       "hello",
       "ni'hao=hello",
       "",
       ""},
      {"an index past the engine's words does nothing",
       {"type:nihao", "choose:3:x"},
       {},
       "",
       "",
       "nihao",
       "你好 你 尼"},
      {"space commits the first word", {"type:nihao", "first"}, {}, "你好", "", "", ""},
      {"space before the search is back searches now",
       {"late:nihao", "first"},
       {},
       "你好",
       "",
       "",
       ""},
      {"a list of older letters is never chosen from",
       {"type:nih", "late:ao", "choose:0:你好"},
       {{{}, "你好", {}}},
       "",
       "",
       "nihao",
       "你好 你"},
      {"the undecoded rest is the next composition",
       {"type:woaibeijingtian", "first"},
       {},
       "我爱北京",
       "",
       "tian",
       "天"},
      {"choosing keeps the rest too",
       {"type:woaibeijingtian", "choose:0:我爱北京"},
       {{{}, "我爱北京", {}}},
       "我爱北京",
       "wo'ai'bei'jing=我爱北京",
       "tian",
       "天"},
      {"a word chosen where the engine decoded part is learned under its own syllables",
       {"type:woaibeijingtian", "choose:1:我"},
       {{{}, "我", {0, 2}, 2}},
       "我",
       "wo=我",
       "aibeijingtian",
       "aibeijingtian"},
      {"leaving Chinese commits the rest as typed",
       {"type:woaibeijingtian", "leave"},
       {},
       "我爱北京|tian",
       "",
       "",
       ""},
      {"return commits the letters as typed", {"type:nihao", "return"}, {}, "nihao", "", "", ""},
      {"return with nothing composed commits nothing", {"return"}, {}, "", "", "", ""},
      {"delete shortens the letters and searches them",
       {"type:nihao", "delete"},
       {},
       "",
       "",
       "niha",
       "你哈"},
      {"letters the engine finds nothing for are offered as they stand",
       {"type:iu", "choose:0:iu"},
       {},
       "iu",
       "",
       "",
       ""},
      {"a lone letter in both cases", {"type:i", "choose:0:I"}, {}, "I", "", "", ""},
      {"a text that is not offered is refused", {"type:iu", "choose:0:ui"}, {}, "", "", "iu", "iu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedEngine scripted;
    script(scripted);
    scripted.choices = c.choices;
    Player player(scripted);
    for (const auto& action : c.actions) player.run(action);
    EXPECT_EQ(joined(player.commits), c.commits);
    EXPECT_EQ(joined(player.learned), c.learned);
    EXPECT_EQ(player.composition.letters(), c.letters);
    EXPECT_EQ(player.shown(), c.shown);
  }
}

TEST_F(QwertyCompositionTest, AnswersForLettersThatChangedSinceAreDropped) {
  QwertyComposition composition;
  composition.type("n");
  const auto forN = QwertyComposition::search(engine, "n");
  composition.type("I");  // typed in upper case: composed in lower case
  EXPECT_EQ(composition.letters(), "ni");
  EXPECT_FALSE(composition.show(forN));
  EXPECT_FALSE(composition.listIsCurrent());
  ASSERT_TRUE(composition.show(QwertyComposition::search(engine, "ni")));
  EXPECT_TRUE(composition.listIsCurrent());
  // Deleted down to nothing: a late answer shows nothing.
  composition.deleteLetter();
  composition.deleteLetter();
  EXPECT_FALSE(composition.deleteLetter());
  EXPECT_FALSE(composition.show(forN));
}

TEST_F(QwertyCompositionTest, SearchSpellsTheSyllablesAndReadsNoFurtherThanTheEngine) {
  auto out = QwertyComposition::search(engine, "laoshihao");
  EXPECT_EQ(out.spelledPinyin, "lao'shi'hao");
  EXPECT_EQ(out.learnKey, "lao'shi'hao");
  EXPECT_EQ(out.decodedLength, 9);
  EXPECT_EQ(out.engineCount, 3);

  // Undecoded letters read as one more syllable; the learning key is of the decoded ones.
  out = QwertyComposition::search(engine, "woaibeijingtian");
  EXPECT_EQ(out.spelledPinyin, "wo'ai'bei'jing'tian");
  EXPECT_EQ(out.learnKey, "wo'ai'bei'jing");
  EXPECT_EQ(out.decodedLength, 11);

  // Past the engine's letter limit only its beginning is searched; a long composition the
  // engine finds nothing for is decoded as far as its longest beginning that finds something.
  const std::string longLetters = "nihao" + std::string(40, 'x');
  engine.searched.clear();
  out = QwertyComposition::search(engine, longLetters);
  ASSERT_FALSE(engine.searched.empty());
  EXPECT_EQ(engine.searched.front().size(), QwertyComposition::kEngineLetters);
  EXPECT_EQ(engine.searched.back(), "nihao");
  EXPECT_EQ(out.pinyin, longLetters);
  EXPECT_EQ(out.decodedLength, 5);
  ASSERT_FALSE(out.list->empty());
  EXPECT_EQ(candidateText(out.list->front()), "你好");

  // A short composition the engine finds nothing for is not cut.
  engine.searched.clear();
  out = QwertyComposition::search(engine, "nihaox");
  EXPECT_EQ(engine.searched, std::vector<std::string>{"nihaox"});
  EXPECT_TRUE(out.list->empty());
}

TEST_F(QwertyCompositionTest, ALongCompositionComesOutWholeOverSeveralCommits) {
  // 45 letters: the first word takes "nihao", the rest carries on each time until it is gone.
  std::string letters = "nihao";
  for (int i = 0; i < 8; ++i) letters += "nihao";
  Player player(engine);
  player.run("type:" + letters);
  for (int i = 0; i < 20 && !player.composition.empty(); ++i) player.run("first");
  EXPECT_TRUE(player.composition.empty());
  std::string out;
  for (const auto& text : player.commits) out += text;
  std::string expected;
  for (int i = 0; i < 9; ++i) expected += "你好";
  EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace pavona
