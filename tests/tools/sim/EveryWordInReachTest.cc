// Every word the engine has is within a person's reach on the real keyboard: a syllable typed
// alone shows its candidate, a long sentence chosen word by word offers each word when its turn
// comes, and after every choice each word the engine lists for the spellings that follow is on
// the bar or in its grid, once.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/im.h"
#include "keyboard/data/KLEngineDecoder.h"
#include "keyboard/data/KLResourceManager.h"
#include "platform/Alert.h"
#include "platform/Screen.h"
#include "tests/tools/sim/ShippedKeyboard.h"

namespace pavona::sim {
namespace {

std::string withoutApostrophes(std::string pinyin) {
  std::erase(pinyin, '\'');
  return pinyin;
}

class EveryWordInReachTest : public testing::Test {
 protected:
  ~EveryWordInReachTest() override {
    platform::Alert::reset();
    platform::Environment::reset();
  }
};

// Typed alone, every syllable of the table shows at least one candidate, and a tap on the first
// puts it into the host field: on the 26-key panel as letters, on the keypad as digits.
class EverySyllableTest : public EveryWordInReachTest,
                          public testing::WithParamInterface<const char*> {};

TEST_P(EverySyllableTest, TypedAloneShowsACandidateThatATapCommits) {
  const std::string panel = GetParam();
  const bool keypad = panel == "ninekey";
  ShippedKeyboard keyboard({"iphone6", false, panel});
  auto table = KLResourceManager::sharedManager()->pinyinNumbers();
  ASSERT_TRUE(table);
  std::set<std::string> inputs;
  for (const auto& [initial, syllables] : *table) {
    for (const KLSyllableDigits& s : syllables) inputs.insert(keypad ? s.digits : s.syllable);
  }
  ASSERT_GT(inputs.size(), keypad ? 200u : 400u);
  SimKeyboard& sim = keyboard.sim();
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    const std::string before = sim.hostText();
    ASSERT_FALSE(sim.runScript(input));
    const std::vector<std::string> shown = sim.candidates();
    ASSERT_FALSE(shown.empty()) << "nothing shown";
    auto error = sim.runScript("pick:0");
    ASSERT_FALSE(error) << *error;
    EXPECT_EQ(sim.hostText(), before + shown.front());
    EXPECT_TRUE(sim.candidates().empty()) << "the composition goes on after its only syllable";
  }
}

INSTANTIATE_TEST_SUITE_P(Panels, EverySyllableTest, testing::Values("qwerty", "ninekey"));

// Sentences of 12 to 16 syllables, longer than the engine decodes at once, chosen a word at a
// time by its text: each word is offered when its turn comes, and the host field gets the whole
// sentence.
TEST_F(EveryWordInReachTest, ALongSentenceChosenWordByWordOffersEveryWord) {
  struct Sentence {
    std::vector<std::pair<const char*, const char*>> words;  // text, pinyin
  };
  const std::vector<Sentence> sentences = {
      {{{"明天", "mingtian"},
        {"下午", "xiawu"},
        {"我们", "women"},
        {"在", "zai"},
        {"公司", "gongsi"},
        {"门口", "menkou"},
        {"见面", "jianmian"},
        {"吧", "ba"}}},
      {{{"我", "wo"},
        {"今天", "jintian"},
        {"下午", "xiawu"},
        {"三点", "sandian"},
        {"要", "yao"},
        {"去", "qu"},
        {"机场", "jichang"},
        {"接", "jie"},
        {"我", "wo"},
        {"妈妈", "mama"}}},
      // 出去 starts at the last syllable the engine decodes at once
      {{{"今天", "jintian"},
        {"天气", "tianqi"},
        {"很", "hen"},
        {"好", "hao"},
        {"我们", "women"},
        {"出去", "chuqu"},
        {"玩", "wan"},
        {"吧", "ba"}}},
      {{{"他", "ta"},
        {"说", "shuo"},
        {"明天", "mingtian"},
        {"要", "yao"},
        {"去", "qu"},
        {"医院", "yiyuan"},
        {"看", "kan"},
        {"他", "ta"},
        {"的", "de"},
        {"奶奶", "nainai"}}},
      {{{"我", "wo"},
        {"希望", "xiwang"},
        {"你们", "nimen"},
        {"每天", "meitian"},
        {"都", "dou"},
        {"能", "neng"},
        {"快快乐乐", "kuaikuailele"},
        {"的", "de"},
        {"生活", "shenghuo"}}},
      {{{"我们", "women"},
        {"明天", "mingtian"},
        {"早上", "zaoshang"},
        {"八点", "badian"},
        {"在", "zai"},
        {"学校", "xuexiao"},
        {"门口", "menkou"},
        {"集合", "jihe"}}},
      // 学校 under the digits of xue'xi'an, once the composition went on past the engine's limit
      {{{"我们", "women"},
        {"明天", "mingtian"},
        {"早上", "zaoshang"},
        {"八点", "badian"},
        {"在", "zai"},
        {"学校", "xuexiao"},
        {"门口", "menkou"},
        {"见面", "jianmian"}}},
  };
  for (const char* panel : {"qwerty", "ninekey"}) {
    SCOPED_TRACE(panel);
    const bool keypad = std::string(panel) == "ninekey";
    ShippedKeyboard keyboard({"iphone6", false, panel});
    SimKeyboard& sim = keyboard.sim();
    for (const Sentence& sentence : sentences) {
      std::string letters;
      std::string text;
      std::string script;
      for (const auto& [word, pinyin] : sentence.words) {
        letters += pinyin;
        text += word;
        script += std::string(" pick:=") + word;
      }
      SCOPED_TRACE(text);
      const std::string before = sim.hostText();
      auto error =
          sim.runScript((keypad ? KLResourceManager::numberOfPinyin(letters) : letters) + script);
      EXPECT_FALSE(error) << *error;
      EXPECT_EQ(sim.hostText(), before + text);
      // Whatever was left composing goes before the next sentence.
      for (int left = 0; left < 10 && !sim.candidates().empty(); ++left) sim.runScript("pick:0");
    }
  }
}

// What the engine lists for its first unfixed spellings: its candidates after the sentence,
// and the word the sentence's unfixed rest is when it is one word (the engine leaves that out
// of its list, since its sentence holds it).
std::vector<std::string> engineWords() {
  engine::ImLock lock;
  std::vector<std::string> words;
  const std::size_t count = im_current_candidate_num();
  char16_t buffer[250];
  for (std::size_t i = 1; i < count; ++i) {
    if (auto text = KLEngineText::toUtf8(im_get_candidate_iOS(i, buffer, 250)))
      words.push_back(*text);
  }
  const std::size_t fixed = im_get_fixed_len();
  lemma_start starts[41] = {};
  const std::size_t lemmas = im_get_lemma_starts(starts, 41);
  if (count > 0 && fixed > 0 && lemmas >= 2 && lemmas <= 40 &&
      starts[lemmas - 1].spelling == fixed && im_get_candidate_iOS(0, buffer, 250) != nullptr) {
    const std::u16string sentence(buffer);
    if (sentence.size() > fixed) {
      if (auto rest = KLEngineText::toUtf8(sentence.substr(fixed).c_str())) words.push_back(*rest);
    }
  }
  return words;
}

// The development sentences of ten syllables or more, every `step`-th of them.
std::vector<std::string> longDevelopmentSentences(std::size_t step) {
  std::ifstream in(std::filesystem::path(PAVONA_SOURCE_DIR) / "bench" / "data" /
                   "dev-sentences.tsv");
  std::vector<std::string> letters;
  std::string line;
  for (std::size_t n = 0; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string keys, hanzi, syllables;
    if (!std::getline(fields, keys, '\t') || !std::getline(fields, hanzi, '\t') ||
        !std::getline(fields, syllables))
      continue;
    if (std::count(syllables.begin(), syllables.end(), '\'') + 1 < 10) continue;
    if (n++ % step == 0) letters.push_back(withoutApostrophes(keys));
  }
  return letters;
}

// Over the development sentences: after each choice of the first word, every word the engine
// lists for the spellings that follow is on the bar or in its grid, and no text is there twice.
TEST_F(EveryWordInReachTest, AfterEachChoiceEveryWordTheEngineListsIsOffered) {
  const std::vector<std::string> sentences = longDevelopmentSentences(12);
  ASSERT_GE(sentences.size(), 20u) << "the development sentences are missing";
  ShippedKeyboard keyboard;
  SimKeyboard& sim = keyboard.sim();
  for (const std::string& letters : sentences) {
    SCOPED_TRACE(letters);
    ASSERT_FALSE(sim.runScript(letters));
    for (int choice = 0; choice < 40; ++choice) {
      const std::vector<std::string> shown = sim.candidates();
      if (shown.empty()) break;
      SCOPED_TRACE("after " + std::to_string(choice) + " choices, shown: " + shown.front());
      const std::set<std::string> distinct(shown.begin(), shown.end());
      EXPECT_EQ(distinct.size(), shown.size()) << "a text is listed twice";
      for (const std::string& word : engineWords()) {
        EXPECT_TRUE(distinct.contains(word)) << word << " is not offered";
      }
      // The first word after the sentence, or the sentence when it is all there is.
      ASSERT_FALSE(sim.runScript(shown.size() > 1 ? "pick:1" : "pick:0"));
    }
  }
}

}  // namespace
}  // namespace pavona::sim
