// Types on the real keyboard as a person would: `pavona sim --script` in its own process, on
// the shipped data, in a home folder of the test's own, and reads what reached the host field.
// The application is run the same way through `pavona app`. PAVONA_E2E_PROGRAM names another
// build of the program to run, the release build that ./run makes: there every script runs
// twice in its home, the second time on the data the first installed, as every run after a
// keyboard's first does (an abort at exit showed only so).
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/TemporaryHome.h"
#include "platform/Utf.h"
#include "tests/tools/ShellRun.h"

namespace pavona {
namespace {

struct ProgramRun {
  int status = -1;
  std::string text;    // the first line printed: the host field, for the simulator
  std::string output;  // all it printed, then its messages
};

// Single quotes for the shell; the arguments here hold none.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

using testing_support::fileText;

std::optional<std::string> otherProgram() {
  const char* other = std::getenv("PAVONA_E2E_PROGRAM");
  if (other == nullptr || *other == 0) return std::nullopt;
  return std::string(other);
}

std::string program() { return otherProgram().value_or(PAVONA_PROGRAM); }

// Runs the program in a home folder; its messages go aside so that they never pass for what
// it printed.
ProgramRun runPavona(const std::filesystem::path& home, const std::string& arguments,
                     const std::string& environment = "") {
  const auto messages = home / "messages.txt";
  const std::string command =
      environment + " " + quoted(program()) + " " + arguments + " 2>" + quoted(messages.string());
  ProgramRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) run.output += buffer.data();
  run.status = pclose(pipe);
  run.text = run.output.substr(0, run.output.find('\n'));
  run.output += fileText(messages);
  return run;
}

// Runs a simulator script in the home; on another program twice, expecting the same outcome
// both times. The last run is returned.
ProgramRun runSimInHome(const std::filesystem::path& home, const std::string& options) {
  const std::string arguments = "sim " + options + " --home " + quoted(home.string());
  ProgramRun first = runPavona(home, arguments);
  if (!otherProgram()) return first;
  ProgramRun second = runPavona(home, arguments);
  EXPECT_EQ(second.status, first.status) << "first run:\n"
                                         << first.output << "\nsecond run:\n"
                                         << second.output;
  EXPECT_EQ(second.text, first.text) << "the second run in the same home typed otherwise";
  return second;
}

ProgramRun runSim(const std::filesystem::path& home, const std::string& panel,
                  const std::string& script) {
  return runSimInHome(home, "--panel " + panel + " --script " + quoted(script));
}

// Common hanzi all lie in the basic plane, one UTF-16 unit each.
bool allHanzi(const std::string& text) {
  for (char16_t c : platform::Utf::toUtf16(text)) {
    if (c < 0x3400 || c > 0x9FFF) return false;
  }
  return !text.empty();
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class KeyboardEndToEndTest : public testing::Test {
 protected:
  platform::TemporaryHome home_;
};

struct TypingCase {
  const char* panel;
  const char* script;
  const char* committed;
};

void expectCommits(const std::filesystem::path& home, const std::vector<TypingCase>& cases) {
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(std::string(c.panel) + ": " + c.script);
    ProgramRun run = runSim(home, c.panel, c.script);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.text, c.committed) << run.output;
  }
}

TEST_F(KeyboardEndToEndTest, The26KeyPanelSpellsAndChoosesWords) {
  expectCommits(home_.path(), {
                                  {"qwerty", "nihao pick:0", "你好"},
                                  {"qwerty", "woshizhongguoren pick:0", "我是中国人"},
                                  // one character chosen, then the first for the rest
                                  {"qwerty", "nihao pick:=你 pick:0", "你好"},
                                  // held while composing, a letter is typed as if tapped
                                  {"qwerty", "ni hold:h ao pick:0", "你好"},
                              });
}

TEST_F(KeyboardEndToEndTest, APhraseLongerThanTheEngineDecodesCommitsWholeThroughTwoChoices) {
  // Twelve syllables: the engine decodes nine at a time; the letters after them wait as the
  // next composition and the second choice commits them.
  const std::string typed = "jintiantianqihenhaowomenquchuwanba";
  ProgramRun once = runSim(home_.path(), "qwerty", typed + " pick:0");
  EXPECT_EQ(once.status, 0) << once.output;
  EXPECT_TRUE(allHanzi(once.text)) << once.text;
  EXPECT_LT(platform::Utf::utf16Length(once.text), 12u) << once.text;

  // The first run learned its phrase: now it is offered as a stored word, and choosing that
  // must keep the letters after it just as the engine's own phrase does.
  ProgramRun twice = runSim(home_.path(), "qwerty", typed + " pick:0 pick:0");
  EXPECT_EQ(twice.status, 0) << twice.output;
  EXPECT_EQ(platform::Utf::utf16Length(twice.text), 12u) << twice.text;
  EXPECT_TRUE(allHanzi(twice.text)) << twice.text;
  EXPECT_EQ(twice.text.substr(0, once.text.size()), once.text);
}

// Sixteen syllables: the engine decodes the first nine, and the first candidate stops before the
// last two words of those (爱 北京); the letters after it must not be lost by whichever key
// commits the first candidate. The ten syllables left are cut once more (爱北京), so the whole
// sentence takes three commits.
const std::string kSixteen = "woshizhongguorenwoaibeijingtiananmentaiyangshengqi";
const std::string kFirstWords = "我是中国人我";
const std::string kTheRest = "爱北京天安门太阳生气";
const std::string kThreeSpaces = " tap:space tap:space tap:space";

void expectQwertyCommits(const std::filesystem::path& home, const std::string& device,
                         const std::vector<std::pair<std::string, std::string>>& cases) {
  for (const auto& [script, committed] : cases) {
    SCOPED_TRACE(device + ": " + script);
    ProgramRun run =
        runSimInHome(home, "--device " + device + " --panel qwerty --script " + quoted(script));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.text, committed) << run.output;
  }
}

TEST_F(KeyboardEndToEndTest, SpaceAndTheLanguageKeyCommitTheFirstCandidateAndKeepTheRest) {
  expectQwertyCommits(home_.path(), "iphone6",
                      {
                          {"nihao tap:中 hello", "你好hello"},
                          {kSixteen + " tap:space", kFirstWords},
                          {kSixteen + kThreeSpaces, kFirstWords + kTheRest},
                          // leaving Chinese, the undecoded letters go in as typed
                          {kSixteen + " tap:中", kFirstWords + "aibeijingtiananmentaiyangshengqi"},
                      });
}

TEST_F(KeyboardEndToEndTest, PointCommaAndLettersTheEngineCannotDecodeLoseNothing) {
  const std::string v80(80, 'v');
  expectQwertyCommits(home_.path(), "iphone6",
                      {
                          {kSixteen + " tap:。 tap:space tap:space", kFirstWords + "。" + kTheRest},
                          {kSixteen + " tap:, tap:space tap:space", kFirstWords + "，" + kTheRest},
                          // offered as they stand
                          {v80 + " tap:space", v80},
                          {"nihaovvv tap:space tap:space", "你好vvv"},
                      });
}

TEST_F(KeyboardEndToEndTest, TheTabletCommitsTheFirstCandidateTheSameWay) {
  expectQwertyCommits(home_.path(), "ipad",
                      {
                          {"nihao tap:中 hello", "你好hello"},
                          {kSixteen + kThreeSpaces, kFirstWords + kTheRest},
                          {kSixteen + " tap:中", kFirstWords + "aibeijingtiananmentaiyangshengqi"},
                      });
}

// Longer than the nine syllables the engine decodes: every choice of the first candidate
// commits whole words, never a word cut short at the limit nor the word picked to go with it,
// and the letters after them are the next composition.
TEST_F(KeyboardEndToEndTest, ALongSentenceIsCommittedAWholeWordAtATime) {
  struct Case {
    const char* typed;
    std::vector<std::string> steps;  // committed after one choice, two, ...
  } cases[] = {
      // The ninth syllable is the tian of tian'an'men: 北京 and 天 are left for the next
      // composition.
      {"jintianwomenqubeijingtiananmenkankan", {"今天我们去", "今天我们去北京天安门看看"}},
      {"woxiwangnimenmeitiandounengkuaikuaileledeshenghuo",
       {"我希望你们每天", "我希望你们每天都能快快乐乐的生活"}},
  };
  for (const Case& c : cases) {
    std::string script = c.typed;
    for (const std::string& step : c.steps) {
      script += " pick:0";
      SCOPED_TRACE(script);
      // Each in a home of its own, run once: a second run in the same home would start
      // from the words the first one learned, and rightly choose otherwise.
      platform::TemporaryHome fresh;
      ProgramRun run =
          runPavona(fresh.path(), "sim --panel qwerty --script " + quoted(std::as_const(script)) +
                                      " --home " + quoted(fresh.path().string()));
      EXPECT_EQ(run.status, 0) << run.output;
      EXPECT_EQ(run.text, step) << run.output;
    }
  }
  // The keypad's sentence stops before 提案 (tia of tian'an'men), so that 天安门 comes whole.
  platform::TemporaryHome fresh;
  ProgramRun run = runPavona(fresh.path(), "sim --panel ninekey --script " +
                                               quoted("967449466448673696242345464842626636 "
                                                      "pick:0 pick:0") +
                                               " --home " + quoted(fresh.path().string()));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(platform::Utf::utf16Length(run.text), 12u) << run.text;
  EXPECT_TRUE(run.text.ends_with("北京天安门")) << run.text;
}

// Longer than the engine decodes, `decode` shows the sentence whole, as the keyboard commits it
// with the space key: each piece with its pinyin, then the sentence; its JSON says the same.
TEST_F(KeyboardEndToEndTest, DecodeShowsALongSentenceWholeAsTheKeyboardCommitsIt) {
  for (const std::string& typed : {std::string("qingwenzuijindeditiezhanzainali"),
                                   std::string("zhoumowomenyiqiquchihuoguoba"), kSixteen}) {
    SCOPED_TRACE(typed);
    platform::TemporaryHome fresh;
    const std::string home = " --home " + quoted(fresh.path().string());
    ProgramRun text = runPavona(fresh.path(), "decode" + home + " " + typed);
    ProgramRun json = runPavona(fresh.path(), "decode --json" + home + " " + typed);
    ASSERT_EQ(text.status, 0) << text.output;
    ASSERT_EQ(json.status, 0) << json.output;
    const auto parsed =
        nlohmann::json::parse(json.output.substr(0, json.output.rfind(']') + 1), nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << json.output;
    const nlohmann::json& pieces = parsed[0]["pieces"];
    ASSERT_GE(pieces.size(), 2u) << json.output;
    std::string whole;
    std::string letters;
    std::string spaces;
    for (const auto& piece : pieces) {
      const std::string pieceText = piece["text"];
      std::string pinyin = piece["pinyin"];
      EXPECT_TRUE(allHanzi(pieceText)) << pieceText;
      EXPECT_TRUE(contains(text.output, "  piece  " + pieceText + "  " + pinyin + "\n"))
          << text.output;
      whole += pieceText;
      std::erase(pinyin, '\'');
      letters += pinyin;
      spaces += " tap:space";
    }
    EXPECT_EQ(letters, typed) << "every letter is in one piece";
    EXPECT_EQ(parsed[0]["sentence"], whole);
    EXPECT_TRUE(contains(text.output, "  sentence  " + whole + "\n")) << text.output;
    // The keyboard commits the same, a piece at a time.
    platform::TemporaryHome typing;
    EXPECT_EQ(runSim(typing.path(), "qwerty", typed + spaces).text, whole);
  }
}

TEST_F(KeyboardEndToEndTest, EnglishLettersFollowShiftCapsLockAndAHold) {
  expectCommits(home_.path(),
                {
                    {"qwerty", "tap:中 tap:shift hello", "Hello"},
                    // shift lasts one letter, and again after a space
                    {"qwerty", "tap:中 tap:shift hello tap:space tap:shift hi", "Hello Hi"},
                    // a double tap locks the capitals; the next tap frees them
                    {"qwerty", "tap:中 tap:shift tap:shift hello tap:shift hi", "HELLOhi"},
                    // held with nothing composed: the capital from the pop-up
                    {"qwerty", "hold:a", "A"},
                    {"qwerty", "tap:中 hold:a", "A"},
                    // back from English, Chinese again
                    {"qwerty", "tap:中 hi tap:中 nihao pick:0", "hi你好"},
                });
}

TEST_F(KeyboardEndToEndTest, SwitchingPanelsWithACompositionOpenLeavesNothingBehind) {
  expectCommits(
      home_.path(),
      {
          // the keypad's language key commits the first candidate before it leaves for the
          // letters, as the 26-key panel's does
          {"ninekey", "64426 tap:中 hi tap:中 64426 pick:0", "你好hi你好"},
          // the bar's settings key held: the 26-key panel and back again
          {"ninekey", "hold:settings nihao pick:0 hold:settings 64426 pick:0", "你好你好"},
          // the 26-key panel's language key stays on the panel: it commits the first candidate
          {"qwerty", "nihao tap:中 tap:中 nihao pick:0", "你好你好"},
      });
  for (const char* panel : {"ninekey", "qwerty"}) {
    SCOPED_TRACE(panel);
    const bool keypad = std::string(panel) == "ninekey";
    ProgramRun run = runSim(home_.path(), panel,
                            (keypad ? "64426" : "nihao") + std::string(" tap:中 tap:中 pick:0"));
    EXPECT_NE(run.status, 0) << "a candidate of the ended composition is still shown";
    EXPECT_TRUE(contains(run.output, "no candidates are shown")) << run.output;
    // A run whose step fails prints no text (the table above checks what the key commits).
    EXPECT_EQ(run.text, "");
  }
}

// Holds of the delete key in a row are no triple tap: no delete-gesture hint comes over the
// keys, and the next word is typed.
TEST_F(KeyboardEndToEndTest, HoldsOfTheDeleteKeyAreNoTaps) {
  const std::string holds = " hold:backspace:10 hold:backspace:10 hold:backspace:10 ";
  const std::string letters = "nihao" + holds + "nihao pick:0";
  const std::string digits = "64426" + holds + "64426 pick:0";
  expectCommits(home_.path(),
                {{"qwerty", letters.c_str(), "你好"}, {"ninekey", digits.c_str(), "你好"}});
}

TEST_F(KeyboardEndToEndTest, BothPanelsTypeTurnedAndOnTheTablet) {
  struct Case {
    const char* options;
    const char* panel;
    const char* script;
  };
  for (const Case& c : std::vector<Case>{
           {"", "qwerty", "rotate:landscape nihao pick:0"},
           {"--landscape", "ninekey", "64426 pick:0"},
           {"--device ipad", "qwerty", "nihao pick:0"},
           {"--device ipad", "ninekey", "64426 rotate pick:0"},
       }) {
    SCOPED_TRACE(std::string(c.options) + " " + c.panel + ": " + c.script);
    ProgramRun run = runSimInHome(home_.path(), std::string(c.options) + " --panel " + c.panel +
                                                    " --script " + quoted(c.script));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.text, "你好") << run.output;
  }
}

TEST_F(KeyboardEndToEndTest, TheKeypadSpellsAndChoosesWordsAndSymbols) {
  expectCommits(home_.path(), {
                                  {"ninekey", "64426 pick:0", "你好"},
                                  // letters tap the keys that carry them, as on a phone
                                  {"ninekey", "nihao pick:0", "你好"},
                                  // one character at a time, the rest offered after the first
                                  {"ninekey", "64426 pick:=你 pick:=好", "你好"},
                                  // syllables tapped in the column: the first, one in the
                                  // middle, the last, before a choice and after one
                                  {"ninekey", "946 tap:yin pick:0", "因"},
                                  {"ninekey", "64426 pick:=你 tap:hao tap:space", "你好"},
                                  {"ninekey", "64426 pick:=你 tap:hao pick:0", "你好"},
                                  {"ninekey", "9664426 tap:wo tap:ni tap:hao pick:0", "我你好"},
                                  {"ninekey", "9664426 tap:wo tap:ni pick:0", "我你好"},
                                  // the symbol key opens the symbol list on the bar
                                  {"ninekey", "tap:符 pick:=？ tap:符 pick:=。", "？。"},
                              });
}

TEST_F(KeyboardEndToEndTest, AScriptTapsOnlyWhatAFingerCouldTouch) {
  // The number pad covers the keypad: its digits are typed, the letter keys under it are not
  // reached, and the error names what is shown instead.
  ProgramRun digits = runSim(home_.path(), "ninekey", "tap:123 5");
  EXPECT_EQ(digits.status, 0) << digits.output;
  EXPECT_EQ(digits.text, "5") << digits.output;
  ProgramRun covered = runSim(home_.path(), "ninekey", "tap:123 h");
  EXPECT_NE(covered.status, 0);
  EXPECT_EQ(covered.text, "") << covered.output;
  EXPECT_TRUE(contains(covered.output, "no key shows \"h\" (shown: ")) << covered.output;
  EXPECT_TRUE(contains(covered.output, " 返回")) << covered.output;
}

TEST_F(KeyboardEndToEndTest, TheEmojiTabInsertsAnEmoji) {
  ProgramRun run = runSim(home_.path(), "ninekey", "tap:emoji tap:表情 tap:嘿嘿");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.text, "😀") << run.output;
}

TEST_F(KeyboardEndToEndTest, ALockedTextPictureAsksTheAppToShareInsteadOfTyping) {
  ProgramRun run = runSim(home_.path(), "ninekey", "tap:emoji tap:字符画 tap:下雨了带伞");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.text, "") << run.output;
  EXPECT_TRUE(contains(run.output, "opened pavonaKeyBoard://")) << run.output;
}

TEST_F(KeyboardEndToEndTest, TheEmojiWordTabDrawsTheChosenWordAndSavesIt) {
  const auto first = home_.path() / "first.png";
  const auto second = home_.path() / "second.png";
  ProgramRun run = runSim(home_.path(), "ninekey",
                          "tap:emoji tap:表情字 tap:爱 shot:" + first.string() +
                              " tap:美 shot:" + second.string() + " tap:保存");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.text, "") << run.output;
  EXPECT_TRUE(contains(run.output, "saved a picture")) << run.output;
  const std::string love = fileText(first);
  ASSERT_FALSE(love.empty());
  EXPECT_NE(love, fileText(second)) << "another word, another drawing";
}

TEST_F(KeyboardEndToEndTest, AWordChosenInOneRunComesFirstInTheNext) {
  struct Case {
    const char* panel;
    const char* typed;
    const char* choice;  // not the first candidate
  };
  for (const Case& c : std::vector<Case>{{"ninekey", "64426", "pick:=拟稿"},
                                         {"qwerty", "nihao", "pick:=尼 pick:0"}}) {
    SCOPED_TRACE(c.panel);
    // Once: the next run offers the chosen word first, so a second one would choose another.
    ProgramRun first = runPavona(home_.path(), "sim --home " + quoted(home_.path().string()) +
                                                   " --panel " + c.panel + " --script " +
                                                   quoted(std::string(c.typed) + " " + c.choice));
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_FALSE(first.text.empty());
    ASSERT_NE(first.text, "你好");
    ProgramRun next = runSim(home_.path(), c.panel, std::string(c.typed) + " pick:0");
    EXPECT_EQ(next.text, first.text) << next.output;
  }
}

// One home, one vocabulary: a word learned on a panel is the first that `decode` (the letters)
// or `digits` (the keypad) lists in that home, as the panel itself would list it.
TEST_F(KeyboardEndToEndTest, AWordLearnedOnTheKeyboardComesFirstInDecodeAndDigits) {
  struct Case {
    const char* panel;
    const char* script;
    const char* command;
    const char* first;  // the first line of the list
  };
  for (const Case& c : std::vector<Case>{
           {"qwerty", "weixin pick:=维 pick:=新", "decode weixin", "weixin  wei'xin\n  0  维新\n"},
           {"ninekey", "934946 pick:=维 pick:=新", "digits 934946", "934946\n  0  维新  wei'xin\n"},
       }) {
    SCOPED_TRACE(c.panel);
    platform::TemporaryHome fresh;
    const std::string home = " --home " + quoted(fresh.path().string());
    ProgramRun before = runPavona(fresh.path(), c.command + home);
    ASSERT_EQ(before.status, 0) << before.output;
    ASSERT_FALSE(before.output.starts_with(c.first)) << "learned already:\n" << before.output;
    ProgramRun typed = runPavona(fresh.path(), "sim --panel " + std::string(c.panel) +
                                                   " --script " + quoted(c.script) + home);
    ASSERT_EQ(typed.text, "维新") << typed.output;
    ProgramRun after = runPavona(fresh.path(), c.command + home);
    EXPECT_EQ(after.status, 0) << after.output;
    EXPECT_TRUE(after.output.starts_with(c.first)) << after.output;
  }
}

// The keypad's sentence is the best over every likely spelling of the digits, not the sentence
// of the likeliest spelling alone (我们开车速 of kai'che'su, 我们明天素公元): where the 26-key
// panel's first candidate is the sentence of the letters, the keypad gives the same first, in
// `digits` and on the panel.
TEST_F(KeyboardEndToEndTest, TheKeypadSentenceIsTheBestOverEveryLikelySpelling) {
  static constexpr char kKeys[] = "22233344455566677778889999";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"womenkaichequ", "我们开车去"},
      {"womenmingtianqugongyuan", "我们明天去公元"},
      {"tayijinghuijiale", "他已经回家了"},
  };
  const std::string home = " --top 1 --home " + quoted(home_.path().string());
  for (const auto& [spelled, text] : cases) {
    SCOPED_TRACE(spelled);
    std::string keys;
    for (char c : spelled) keys += kKeys[c - 'a'];
    ProgramRun decoded = runPavona(home_.path(), "decode " + spelled + home);
    ASSERT_TRUE(contains(decoded.output, "\n  0  " + text + "\n")) << decoded.output;
    ProgramRun keyed = runPavona(home_.path(), "digits " + keys + home);
    EXPECT_TRUE(contains(keyed.output, "\n  0  " + text + "  ")) << keyed.output;
    expectCommits(home_.path(), {{"ninekey", (keys + " pick:0").c_str(), text.c_str()}});
  }
}

// The keypad's sentence through the program, one case of the digit lattice each: a last syllable
// typed as far as its initial (中国 of zhong'g), runs of digits that each spell several
// syllables (63 me or ne, 636 men or nen), a word of four syllables that spells every digit and
// a lone vowel inside the digits (an of 天安门).
TEST_F(KeyboardEndToEndTest, TheKeypadSentenceChoosesSpellingAndWordsOnOneLattice) {
  struct Case {
    const char* digits;
    const char* sentence;
    const char* pinyin;
  };
  const std::vector<Case> cases = {
      {"946644", "中国", "zhong'g"},
      {"96636947478", "我们一起去", "wo'men'yi'qi'qu"},
      {"7436474582453", "生日快乐", "sheng'ri'kuai'le"},
      {"2345464842626636", "北京天安门", "bei'jing'tian'an'men"},
  };
  std::string digits;
  for (const Case& c : cases) digits += std::string(" ") + c.digits;
  ProgramRun keyed = runPavona(
      home_.path(), "digits" + digits + " --top 1 --home " + quoted(home_.path().string()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    const std::string line =
        std::string(c.digits) + "\n  0  " + c.sentence + "  " + c.pinyin + "\n";
    EXPECT_TRUE(contains(keyed.output, line)) << keyed.output;
  }
}

// The 26-key panel lists the words of every split of its letters (新歌 of xin'ge where xing'e
// decodes first, 李娜 of li'na beside lin'a); a character that the word list counted from
// misread text comes after the common one of its spelling (帮 before 浜); a pronoun and the verb
// after it are one everyday word (我想, not 我向).
TEST_F(KeyboardEndToEndTest, EverySplitOfTheLettersAndEverydayWordsReachTheList) {
  struct Case {
    const char* letters;
    const char* word;
    const char* after;  // listed after the word, or null
    int within;         // the word's place at most
  };
  const std::vector<Case> cases = {
      {"xinge", "新歌", nullptr, 12},
      {"lina", "李娜", nullptr, 12},
      {"bang", "帮", "浜", 0},
      {"woxianghenaicha", "我想喝奶茶", nullptr, 0},
      {"zhoujielundexinge", "周杰伦", nullptr, 1},
  };
  const std::string home = " --top 20 --home " + quoted(home_.path().string());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letters);
    ProgramRun decoded = runPavona(home_.path(), std::string("decode ") + c.letters + home);
    ASSERT_EQ(decoded.status, 0) << decoded.output;
    const size_t at = decoded.output.find("  " + std::string(c.word) + "\n");
    ASSERT_NE(at, std::string::npos) << decoded.output;
    const size_t line = decoded.output.rfind('\n', at);
    EXPECT_LE(std::stoi(decoded.output.substr(line + 1, at - line - 1)), c.within)
        << decoded.output;
    if (c.after != nullptr) {
      EXPECT_GT(decoded.output.find("  " + std::string(c.after) + "\n"), at) << decoded.output;
    }
  }
  // The whole phrase, its last word from the other split of xinge.
  expectCommits(home_.path(),
                {{"qwerty", "zhoujielundexinge pick:=周杰伦 pick:=的 pick:=新歌", "周杰伦的新歌"}});
}

// A sentence learned on one panel is the first the other offers in a later run: the 26-key
// panel's choices reach the keypad's sentence, and a phrase put together on the keypad reaches
// the 26-key panel, through the one user dictionary both search.
TEST_F(KeyboardEndToEndTest, ASentenceLearnedOnOnePanelComesFirstOnTheOther) {
  struct Case {
    const char* panel;  // where it is learned
    const char* script;
    const char* check;  // the other panel, in a later run
  };
  const char* meant = "我们去吃火锅吧";
  for (const Case& c : std::vector<Case>{
           {"qwerty", "womenquchihuoguoba pick:=我们 pick:=去 pick:=吃火锅 pick:=吧",
            "966367824448648622"},
           {"ninekey", "966367824448648622 pick:=我们 pick:=去 pick:=吃 pick:=火锅 pick:=吧",
            "womenquchihuoguoba"},
       }) {
    SCOPED_TRACE(c.panel);
    platform::TemporaryHome fresh;
    const bool keypadChecks = std::string(c.panel) == "qwerty";
    const std::string other = keypadChecks ? "ninekey" : "qwerty";
    const std::string home = " --home " + quoted(fresh.path().string());
    const std::string list =
        std::string(keypadChecks ? "digits " : "decode ") + c.check + " --top 1" + home;
    const std::string first = std::string("\n  0  ") + meant;
    ProgramRun before = runPavona(fresh.path(), list);
    ASSERT_EQ(before.status, 0) << before.output;
    ASSERT_FALSE(contains(before.output, first)) << "offered before it was learned";
    ProgramRun learned = runPavona(fresh.path(), "sim --panel " + std::string(c.panel) +
                                                     " --script " + quoted(c.script) + home);
    ASSERT_EQ(learned.text, meant) << learned.output;
    ProgramRun listed = runPavona(fresh.path(), list);
    EXPECT_TRUE(contains(listed.output, first)) << listed.output;
    ProgramRun typed = runSim(fresh.path(), other, std::string(c.check) + " pick:0");
    EXPECT_EQ(typed.status, 0) << typed.output;
    EXPECT_EQ(typed.text, meant) << typed.output;
  }
}

// Words people type to each other every day come first on both panels, in every road to them:
// the list, the keypad's list and the space key, against rarer written words of their spelling
// (在建, 受到) or of their digits (这些 for 谢谢, 外交 for 再见).
TEST_F(KeyboardEndToEndTest, EverydayChatWordsComeFirstOnBothPanels) {
  static constexpr char kKeys[] = "22233344455566677778889999";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"zaijian", "再见"},    {"wanan", "晚安"},         {"shoudao", "收到"},
      {"haoba", "好吧"},      {"nizainali", "你在哪里"}, {"chifanlema", "吃饭了吗"},
      {"haode", "好的"},      {"xiexie", "谢谢"},        {"zaima", "在吗"},
      {"bukeqi", "不客气"},   {"zhendema", "真的吗"},    {"zaoshanghao", "早上好"},
      {"weixin", "微信"},     {"douyin", "抖音"},        {"taobao", "淘宝"},
      {"zhifubao", "支付宝"},
  };
  // One run of each command for all of them: each input's list, then, typed one after another
  // with the space key, the first words in a row.
  const std::string home = " --top 1 --home " + quoted(home_.path().string());
  std::string letters, digits, lettersScript, digitsScript, meant;
  for (const auto& [spelled, text] : cases) {
    std::string keys;
    for (char c : spelled) keys += kKeys[c - 'a'];
    letters += " " + spelled;
    digits += " " + keys;
    lettersScript += spelled + " tap:space ";
    digitsScript += keys + " tap:space ";
    meant += text;
  }
  ProgramRun decoded = runPavona(home_.path(), "decode" + letters + home);
  ProgramRun keyed = runPavona(home_.path(), "digits" + digits + home);
  for (const auto& [spelled, text] : cases) {
    SCOPED_TRACE(spelled);
    EXPECT_TRUE(contains(decoded.output, "\n  0  " + text + "\n")) << decoded.output;
    EXPECT_TRUE(contains(keyed.output, "\n  0  " + text + "  ")) << keyed.output;
  }
  expectCommits(home_.path(), {{"qwerty", lettersScript.c_str(), meant.c_str()},
                               {"ninekey", digitsScript.c_str(), meant.c_str()}});
}

// Every file of the home, damaged: a learned one is kept aside beside itself (renamed, never
// deleted) with one line naming it and starts afresh, a shipped one is installed again from
// the bundle; either way the keyboard converts, and what was learned survives in the other
// store (the engine's user dictionary is learned again from the word store).
TEST_F(KeyboardEndToEndTest, ADamagedHomeFileIsKeptAsideOrInstalledAgainAndNothingLearnedIsLost) {
  struct Case {
    const char* file;     // under the home
    const char* message;  // the one line `decode` says first; empty: it says nothing
    bool keptAside;       // learned data, kept as "<file>.corrupt"; else installed again
    const char* probe;    // what else must still work: "engine" alone, or "keyboard" typing
  };
  // One home learns a sentence on the keyboard; each case damages a copy of it.
  const auto learned = home_.path() / "learned";
  ASSERT_EQ(runPavona(home_.path(), "sim --panel qwerty --script " +
                                        quoted("chifanlema pick:=吃饭 pick:=了 pick:=吗") +
                                        " --home " + quoted(learned.string()))
                .text,
            "吃饭了吗");
  const std::string damage(1000, '\x5a');
  for (const Case& c : std::vector<Case>{
           {"Documents/usr_dict.dat",
            "[warning] engine: usr_dict.dat was damaged: kept aside as usr_dict.dat.corrupt; a "
            "fresh one starts, with 1 of 1 words of user_word.sqlite learned again\n",
            true, "engine"},
           {"Documents/user_word.sqlite",
            "[warning] store: user_word.sqlite is damaged: kept aside as "
            "user_word.sqlite.corrupt; a fresh one starts\n",
            true, ""},
           {"Library/Preferences/com.pavona.keyboard.plist",
            "[warning] settings: com.pavona.keyboard.plist is damaged: kept aside as "
            "com.pavona.keyboard.plist.corrupt; read as empty\n",
            true, "keyboard"},
           {"Documents/Emoji_New.plist", "", true, "keyboard"},
           {"Documents/dict_pinyin.dat",
            "[warning] resources: dict_pinyin.dat did not load: installed again from the "
            "bundle\n",
            false, "keyboard"},
           {"Documents/number_frequency.db", "", false, "keyboard"},
       }) {
    SCOPED_TRACE(c.file);
    platform::TemporaryHome fresh;
    std::filesystem::copy(learned, fresh.path(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    const std::string home = " --home " + quoted(fresh.path().string());
    const auto damaged = fresh.path() / c.file;
    ASSERT_TRUE(std::filesystem::exists(damaged));
    std::ofstream(damaged, std::ios::binary | std::ios::trunc) << damage;

    // The sentence is first as the keyboard lists it: from the store, the engine, or both.
    ProgramRun decode = runPavona(fresh.path(), "decode chifanlema" + home);
    EXPECT_EQ(decode.status, 0) << decode.output;
    EXPECT_TRUE(decode.output.starts_with("chifanlema  chi'fan'le'ma\n  0  吃饭了吗\n"))
        << decode.output;
    // Only its messages hold a "[".
    const auto lines = std::count(decode.output.begin(), decode.output.end(), '[');
    EXPECT_EQ(lines, *c.message ? 1 : 0) << decode.output;
    EXPECT_TRUE(contains(decode.output, c.message)) << decode.output;
    if (std::string(c.probe) == "engine") {
      // The engine alone has it again, learned anew from the store.
      ProgramRun engine = runPavona(fresh.path(), home, "printf 'chifanlema\\n:q\\n' |");
      EXPECT_TRUE(engine.output.starts_with("chi'fan'le'ma\n  0  吃饭了吗\n")) << engine.output;
    } else if (std::string(c.probe) == "keyboard") {
      // The keypad converts (its frequencies read) and the emoji list reads.
      ProgramRun typed =
          runSim(fresh.path(), "ninekey", "64426 pick:0 tap:emoji tap:表情 tap:嘿嘿");
      EXPECT_EQ(typed.text, "你好😀") << typed.output;
    }
    EXPECT_NE(fileText(damaged), damage) << "still damaged";
    EXPECT_EQ(fileText(damaged.string() + ".corrupt"), c.keptAside ? damage : "");
  }
}

TEST_F(KeyboardEndToEndTest, AScriptErrorNamesTheStepAndFails) {
  ProgramRun run = runSim(home_.path(), "ninekey", "64426 tap:nosuchkey");
  EXPECT_NE(run.status, 0);
  EXPECT_TRUE(contains(run.output, "nosuchkey")) << run.output;
  EXPECT_TRUE(contains(run.output, "step 2: ")) << run.output;  // counted in steps, from 1
}

TEST_F(KeyboardEndToEndTest, WithoutADisplayTheSimulatorPointsToTheScriptForm) {
  ProgramRun run = runPavona(home_.path(), "sim --home " + quoted(home_.path().string()),
                             "env -u DISPLAY -u WAYLAND_DISPLAY");
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(run.text, "") << "nothing typed, nothing printed";
  EXPECT_TRUE(contains(run.output, "cannot open a window")) << run.output;
  EXPECT_TRUE(contains(run.output, "pavona sim --script")) << run.output;
}

TEST_F(KeyboardEndToEndTest, TheAppWelcomesOnceThenOpensOnTheSettingsTable) {
  const std::string app = "app --home " + quoted(home_.path().string());
  // The welcome's first picture is read by its words.
  const std::string welcome =
      "== (a page without a title)\n  拼音输入，又快又准。整句联想，越用越懂你\n"
      "  … more to the right\n";
  const std::string settings = "== 青岚输入法\n";
  ProgramRun first = runPavona(home_.path(), app);
  EXPECT_EQ(first.status, 0) << first.output;
  EXPECT_TRUE(first.output.starts_with(welcome)) << first.output;
  EXPECT_FALSE(contains(first.output, settings)) << first.output;

  ProgramRun started = runPavona(home_.path(), app + " --tap " + quoted("开启青岚输入法"));
  EXPECT_EQ(started.status, 0) << started.output;
  EXPECT_TRUE(contains(started.output, "> tap 开启青岚输入法\n" + settings)) << started.output;

  ProgramRun again = runPavona(home_.path(), app);
  EXPECT_TRUE(again.output.starts_with(settings)) << again.output;
  EXPECT_FALSE(contains(again.output, welcome)) << again.output;
  // Pages are read as a person reads them, never by their classes.
  for (const std::string& output : {first.output, started.output, again.output}) {
    EXPECT_FALSE(contains(output, "Controller")) << output;
  }
}

TEST_F(KeyboardEndToEndTest, AnAlertTakesEveryTapAndARowsSwitchTogglesByItsText) {
  const std::string app = "app --home " + quoted(home_.path().string());
  ASSERT_EQ(runPavona(home_.path(), app + " --tap " + quoted("开启青岚输入法")).status, 0);
  const std::string share =
      app + " --tap " + quoted("分享青岚输入法") + " --tap " + quoted("微信好友");
  const std::string shared = "> tap 微信好友\n  + alert: 分享成功  [确认]\n";

  // The page beneath the alert cannot be tapped: no second alert over the first.
  ProgramRun through = runPavona(home_.path(), share + " --tap " + quoted("朋友圈"));
  EXPECT_NE(through.status, 0) << through.output;
  EXPECT_TRUE(contains(through.output, shared)) << through.output;
  EXPECT_FALSE(contains(through.output, "> tap 朋友圈")) << through.output;
  EXPECT_TRUE(contains(through.output,
                       "pavona app: the alert \"分享成功\" takes every touch; tap "
                       "one of [确认]\n"))
      << through.output;

  // Its button is tapped by its title; then the page takes taps again.
  ProgramRun answered =
      runPavona(home_.path(), share + " --tap " + quoted("确认") + " --tap " + quoted("朋友圈"));
  EXPECT_EQ(answered.status, 0) << answered.output;
  EXPECT_TRUE(contains(answered.output, shared + "> tap 确认\n  - alert: 分享成功  [确认]\n"
                                                 "> tap 朋友圈\n  + alert: 分享成功  [确认]\n"))
      << answered.output;

  // The row's text reaches its switch, as a finger on the switch; the next start shows it on.
  ProgramRun sound = runPavona(home_.path(), app + " --tap " + quoted("按键声音"));
  EXPECT_EQ(sound.status, 0) << sound.output;
  EXPECT_TRUE(
      contains(sound.output, "> tap 按键声音\n  - · 按键声音  (off)\n  + · 按键声音  (on)\n"))
      << sound.output;
  EXPECT_TRUE(contains(runPavona(home_.path(), app).output, "  · 按键声音  (on)\n"));
}

TEST_F(KeyboardEndToEndTest, TheKeyboardsUnlockRequestOpensTheSharePageThroughItsURL) {
  const std::string app = "app --app-home " + quoted(home_.path().string());
  ASSERT_EQ(runPavona(home_.path(), app + " --tap " + quoted("开启青岚输入法")).status, 0);
  // The app starts from the URL; then the URL opens it again while it runs.
  for (const char* urls : {" --url pavonaKeyBoard://home",
                           " --url pavonaKeyBoard://home --url pavonaKeyBoard://home"}) {
    SCOPED_TRACE(urls);
    // The keyboard, in its own process, asks to unlock the text pictures and opens the app.
    ProgramRun asked = runSim(home_.path(), "ninekey", "tap:emoji tap:字符画 tap:下雨了带伞");
    ASSERT_TRUE(contains(asked.output, "opened pavonaKeyBoard://home")) << asked.output;
    ProgramRun run = runPavona(home_.path(), app + urls);
    EXPECT_EQ(run.status, 0) << run.output;
    // The share page, pushed over the settings table (so it has a back key).
    EXPECT_TRUE(contains(run.output, "== 分享青岚输入法\n  [返回]")) << run.output;
    EXPECT_TRUE(contains(run.output, "[微信好友]")) << run.output;
  }
}

// Every page is read whole, as a person reads it: a web page by its text, a picture by its
// words down to its end, a text of several lines under its first, the keyboard's keys row by
// row with those drawn as pictures named. And the plan is off until the person joins it.
TEST_F(KeyboardEndToEndTest, EveryPageIsReadWholeAndThePlanStartsOff) {
  const std::string app = "app --home " + quoted(home_.path().string());
  ASSERT_EQ(runPavona(home_.path(), app + " --tap " + quoted("开启青岚输入法")).status, 0);
  struct Case {
    const char* taps;
    std::vector<std::string> parts;  // in this order
  };
  for (const Case& c : std::vector<Case>{
           {"--tap 服务协议",
            {"> tap 服务协议\n== 服务协议\n", "  青岚输入法服务协议\n", "  欢迎使用青岚输入法。"}},
           {"--tap 怎样启动青岚输入法", {"  1 打开“设置”\n", "  5 打开“允许完全访问”\n"}},
           {"--tap 意见反馈", {"  无法打开网页\n  网络未连接\n"}},
           {"--tap 用户体验计划 --tap 取消",
            {"  · 参与用户体验计划  (off)\n", "  alert: 参与用户体验计划: ", "  [取消]  [确定]\n",
             "> tap 取消\n  - alert: "}},
           {"--test-page --tap 取消",
            {"  [ABC]\n  [DEF]\n  [backspace]\n", "  [GHI]\n  [JKL]\n  [MNO]\n  [^_^]\n",
             "  [符]\n  [globe]\n  [空格]\n  [中/英]\n  [换行]\n"}},
       }) {
    SCOPED_TRACE(c.taps);
    ProgramRun run = runPavona(home_.path(), app + " " + c.taps);
    EXPECT_EQ(run.status, 0) << run.output;
    std::size_t at = 0;
    for (const std::string& part : c.parts) {
      at = run.output.find(part, at);
      ASSERT_NE(at, std::string::npos) << part << "\n" << run.output;
    }
  }
  // Still out of the plan: the keyboard uploads nothing it learned.
  EXPECT_TRUE(contains(runPavona(home_.path(), app + " --tap " + quoted("用户体验计划")).output,
                       "  · 参与用户体验计划  (off)\n"));
}

TEST_F(KeyboardEndToEndTest, TheAppsTestPageEchoesWhatItsKeyboardCommits) {
  const std::string app = "app --home " + quoted(home_.path().string());
  ProgramRun welcome = runPavona(home_.path(), app + " --tap " + quoted("开启青岚输入法"));
  ASSERT_EQ(welcome.status, 0) << welcome.output;

  // The keyboard first offers to import the contacts, in an alert that takes every tap until
  // it is answered. Then the keypad, as the application's own settings choose it: 64426, then
  // the first candidate.
  std::string taps;
  for (const char* key : {"取消", "MNO", "GHI", "GHI", "ABC", "MNO", "你好"}) {
    taps += std::string(" --tap ") + quoted(key);
  }
  ProgramRun typed = runPavona(home_.path(), app + " --test-page" + taps);
  EXPECT_EQ(typed.status, 0) << typed.output;
  EXPECT_TRUE(typed.output.starts_with("== 喵喵喵\n")) << typed.output;
  // The last tap changed what the echo holds.
  EXPECT_TRUE(contains(typed.output, "> tap 你好\n")) << typed.output;
  EXPECT_TRUE(contains(typed.output.substr(typed.output.rfind("> tap")), "+ text: 喵喵喵你好\n"))
      << typed.output;
}

// Whether the program's messages hold a line of its own (a sanitizer's closing summary of
// what it suppressed is not one).
bool saidSomething(const std::string& messages) {
  return contains(messages, "[") || contains(messages, "pavona") || contains(messages, "ERROR") ||
         contains(messages, "runtime error");
}

// Commands that end while the keyboard's start still runs (its loads, its install): each
// ends with its work, says nothing and does what it was asked, every time, in a new home and in
// the one it installed. The scenes are those whose start went on past the picture and the home
// they were painted in; the keyboard's runs go as soon as it has started. One test a command:
// each is two starts of the sanitizer program.
class EndDuringStartTest : public KeyboardEndToEndTest,
                           public testing::WithParamInterface<const char*> {};

INSTANTIATE_TEST_SUITE_P(Commands, EndDuringStartTest,
                         testing::Values("shot --scene host/keyboard-26key-small",
                                         "shot --scene host/keyboard-26key-english",
                                         "shot --scene host/quick-settings-26key",
                                         "shot --scene app/test-page-26key",
                                         "shot -s host/keyboard-26key --device iphone5 --portrait",
                                         "sim --panel qwerty --script tap:space",
                                         "sim --panel ninekey --script tap:space"));

TEST_P(EndDuringStartTest, CommandsThatEndDuringTheKeyboardsStartEndCleanly) {
  const std::string command = GetParam();
  const bool shot = command.starts_with("shot");
  const auto picture = home_.path() / "shot.png";
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(command + ", run " + std::to_string(run));
    std::filesystem::remove(picture);
    const std::string arguments = shot ? command + " -o " + quoted(picture.string())
                                       : command + " --home " + quoted(home_.path().string());
    ProgramRun ended = runPavona(home_.path(), arguments);
    EXPECT_EQ(ended.status, 0) << ended.output;
    EXPECT_FALSE(saidSomething(fileText(home_.path() / "messages.txt"))) << ended.output;
    if (shot) {
      EXPECT_TRUE(std::filesystem::exists(picture));
    }
  }
}

}  // namespace
}  // namespace pavona
