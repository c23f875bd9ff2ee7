// Input longer than the engine decodes at once (nine syllables, 39 letters), on both key
// panels of the real keyboard: every key that commits commits or sends all of it. The send key
// sends every letter (on the keypad the pinyin of every digit); space, a choice and the
// punctuation keys commit the first words and leave the rest composing, whole; the key that
// leaves Chinese commits the first words and sends the rest as letters.
#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard/data/HanziToPinyin.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/host/KL26KeyBoardView.h"
#include "keyboard/host/KLNineKeyBoardView.h"
#include "platform/Alert.h"
#include "platform/Utf.h"
#include "tests/tools/sim/ShippedKeyboard.h"
#include "tools/pavona/sim/ViewFinder.h"

namespace pavona::sim {
namespace {

using platform::View;

// Sentences of 12 to 16 syllables; the last has long syllables, so the letter limit comes first.
const char* const kSentences[] = {
    "womenmingtianxiawusandianzaigongsimenkoujianmian",
    "womenmingtianzaoshangbadianzaixuexiaomenkoujihe",
    "zhuangchuangshuangzhongzhuangchuangshuangzhongguang",
};

bool latin(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// True when one reading of each hanzi of `committed` (its punctuation left out), in order,
// whole or its initial alone, spells exactly `taken`: the letters, or on the keypad the digits,
// that left the composition.
bool spellsWhatItTook(const std::string& committed, const std::string& taken, bool keypad) {
  std::vector<std::vector<std::string>> readings;
  for (const std::string& ch : platform::Utf::codePoints(committed)) {
    if (ch == "，" || ch == "。") continue;
    std::vector<std::string> spelled;
    for (const std::string& reading : HanziToPinyin::shared()->toPinyinArray(ch, "")) {
      // The syllable, or its initial alone: the engine takes "ng" for 那个 (na ge).
      const std::size_t initial =
          reading.starts_with("zh") || reading.starts_with("ch") || reading.starts_with("sh") ? 2
                                                                                              : 1;
      std::vector<std::string> forms{reading};
      if (reading.size() > initial &&
          std::string_view("aeiouv").find(reading[0]) == std::string_view::npos)
        forms.push_back(reading.substr(0, initial));
      for (const std::string& form : forms)
        spelled.push_back(keypad ? KLResourceManager::numberOfPinyin(form) : form);
    }
    readings.push_back(std::move(spelled));
  }
  // reach[i]: the places in `taken` where the readings of the first i hanzi can end.
  std::vector<std::vector<bool>> reach(readings.size() + 1,
                                       std::vector<bool>(taken.size() + 1, false));
  reach[0][0] = true;
  for (std::size_t i = 0; i < readings.size(); ++i) {
    for (std::size_t at = 0; at <= taken.size(); ++at) {
      if (!reach[i][at]) continue;
      for (const std::string& r : readings[i]) {
        if (!r.empty() && taken.compare(at, r.size(), r) == 0) reach[i + 1][at + r.size()] = true;
      }
    }
  }
  return !readings.empty() && reach.back().back();
}

bool hanziAndPunctuation(const std::string& text) {
  const std::u16string units = platform::Utf::toUtf16(text);
  return !units.empty() && std::all_of(units.begin(), units.end(), [](char16_t c) {
    return (c >= 0x3400 && c <= 0x9FFF) || c == u'，' || c == u'。';
  });
}

// Parameters: the panel, and for the committing keys the key as a script step ("中/英" is
// found on the panel shown).
class LongInputTest : public testing::TestWithParam<std::tuple<std::string, std::string>> {
 protected:
  LongInputTest() : keyboard_({"iphone6", false, std::get<0>(GetParam())}) {}
  ~LongInputTest() override {
    platform::Alert::reset();
    platform::Environment::reset();
  }

  bool keypad() const { return std::get<0>(GetParam()) == "ninekey"; }
  // What a person types for the letters on this panel.
  std::string typed(const std::string& letters) const {
    return keypad() ? KLResourceManager::numberOfPinyin(letters) : letters;
  }
  SimKeyboard& sim() { return keyboard_.sim(); }

  // The composition of the key panel on screen: typed letters or keypad digits.
  std::string composition() {
    std::string letters;
    findFirst(sim().harness().inputView(), [&](View& v) {
      if (v.isHidden()) return false;
      if (auto* qwerty = dynamic_cast<KL26KeyBoardView*>(&v)) {
        letters = qwerty->pinyin();
        return true;
      }
      if (auto* nine = dynamic_cast<KLNineKeyBoardView*>(&v)) {
        letters = nine->pinyin();
        return true;
      }
      return false;
    });
    return letters;
  }

  // The script step that taps the shown panel's Chinese/English key by its place (a candidate
  // showing 中 or 英 would be found by name first).
  std::string chineseEnglishKey() {
    View* key = nullptr;
    findFirst(sim().harness().inputView(), [&](View& v) {
      if (auto* qwerty = dynamic_cast<KL26KeyBoardView*>(&v); qwerty && !v.isHidden())
        key = qwerty->chineseEngBtn();
      if (auto* nine = dynamic_cast<KLNineKeyBoardView*>(&v); nine && !v.isHidden())
        key = nine->viewWithTag(KLNineKeyBoardView::kChineseEnglishTag);
      return key != nullptr;
    });
    if (key == nullptr) return "tap:中";
    const platform::Point at = sim().harness().driver().centerOf(*key);
    return "tap:@" + std::to_string(at.x) + "," + std::to_string(at.y);
  }

  // A choice of a word after the first candidate (an English word would go in as it stands),
  // or of the first when there is none.
  std::string pickAWord() {
    const std::vector<std::string> shown = sim().candidates();
    for (std::size_t i = 1; i < shown.size(); ++i) {
      if (hanziAndPunctuation(shown[i])) return "pick:" + std::to_string(i);
    }
    return "pick:0";
  }

  // The text the host got since `before`.
  std::string insertedSince(const std::string& before) {
    const std::string now = sim().hostText();
    EXPECT_TRUE(now.starts_with(before)) << "the host lost text: " << now;
    return now.starts_with(before) ? now.substr(before.size()) : now;
  }

  ShippedKeyboard keyboard_;
};

// The send key sends every letter typed; on the keypad the letters of every digit.
TEST_P(LongInputTest, TheSendKeySendsEveryLetter) {
  for (const std::string letters : kSentences) {
    SCOPED_TRACE(letters);
    const std::string before = sim().hostText();
    ASSERT_FALSE(sim().runScript(typed(letters) + " tap:return"));
    const std::string sent = insertedSince(before);
    if (keypad()) {
      EXPECT_TRUE(latin(sent)) << sent;
      EXPECT_EQ(KLResourceManager::numberOfPinyin(sent), typed(letters)) << sent;
    } else {
      EXPECT_EQ(sent, letters);
    }
    EXPECT_EQ(composition(), "");
  }
}

// Space, a choice and the punctuation keys each commit the first words and keep the rest as
// the composition, whole, until nothing is left.
using CommittingKeyTest = LongInputTest;

TEST_P(CommittingKeyTest, CommitsTheFirstWordsAndKeepsTheRest) {
  const std::string key = std::get<1>(GetParam());
  for (const std::string letters : kSentences) {
    SCOPED_TRACE(key + " on " + letters);
    ASSERT_FALSE(sim().runScript(typed(letters)));
    for (int press = 0; press < 40 && !composition().empty(); ++press) {
      const std::string before = sim().hostText();
      const std::string was = composition();
      // A second tap of the comma key soon after the first is taken as a double tap.
      auto error = sim().runScript(key == "pick:1" ? pickAWord() : "wait:0.5 " + key);
      ASSERT_FALSE(error) << *error;
      const std::string inserted = insertedSince(before);
      const std::string now = composition();
      ASSERT_TRUE(was.ends_with(now)) << "\"" << was << "\" became \"" << now << "\"";
      // Within what the engine decodes a choice may hold its words until the rest is chosen.
      if (now == was && key == "pick:1") {
        EXPECT_EQ(inserted, "");
        continue;
      }
      EXPECT_TRUE(hanziAndPunctuation(inserted)) << "committed \"" << inserted << "\"";
      ASSERT_LT(now.size(), was.size()) << "\"" << was << "\" stayed";
      // What was committed is what left: a miscounted cut would drop or keep a letter.
      const std::string taken = was.substr(0, was.size() - now.size());
      EXPECT_TRUE(spellsWhatItTook(inserted, taken, keypad()))
          << "committed \"" << inserted << "\" for \"" << taken << "\"";
    }
    EXPECT_EQ(composition(), "");
  }
}

// The key that leaves Chinese commits the first words and sends the letters after them.
TEST_P(LongInputTest, LeavingChineseSendsTheRestAsLetters) {
  for (const std::string letters : kSentences) {
    SCOPED_TRACE(letters);
    ASSERT_FALSE(sim().runScript(typed(letters)));
    const std::string before = sim().hostText();
    ASSERT_FALSE(sim().runScript(chineseEnglishKey()));
    const std::string inserted = insertedSince(before);
    const auto tail =
        std::find_if(inserted.begin(), inserted.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    const std::string head(inserted.begin(), tail);
    const std::string rest(tail, inserted.end());
    EXPECT_TRUE(hanziAndPunctuation(head)) << inserted;
    EXPECT_TRUE(latin(rest)) << inserted;
    EXPECT_TRUE(typed(letters).ends_with(typed(rest))) << inserted;
    EXPECT_EQ(composition(), "");
    // Back to Chinese on the panel the sentence was typed on.
    ASSERT_FALSE(sim().runScript(chineseEnglishKey()));
  }
}

using std::string_literals::operator""s;

INSTANTIATE_TEST_SUITE_P(Panels, LongInputTest,
                         testing::Combine(testing::Values("qwerty"s, "ninekey"s),
                                          testing::Values(""s)));
// The keypad's punctuation is in its column, where the syllables show while composing.
INSTANTIATE_TEST_SUITE_P(Qwerty, CommittingKeyTest,
                         testing::Combine(testing::Values("qwerty"s),
                                          testing::Values("tap:space"s, "pick:1"s, "tap:,"s,
                                                          "tap:。"s)));
INSTANTIATE_TEST_SUITE_P(Keypad, CommittingKeyTest,
                         testing::Combine(testing::Values("ninekey"s),
                                          testing::Values("tap:space"s, "pick:1"s)));

}  // namespace
}  // namespace pavona::sim
