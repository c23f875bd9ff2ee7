#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "keyboard/host/QwertyMode.h"

namespace pavona {

// Readable failures: "zh/off/none".
void PrintTo(const QwertyMode& m, std::ostream* os) {
  static const char* const kLanguages[] = {"en", "zh", "en9"};
  static const char* const kShifts[] = {"off", "once", "locked"};
  static const char* const kLists[] = {"none", "symbols", "numbers"};
  *os << kLanguages[static_cast<int>(m.language)] << "/" << kShifts[static_cast<int>(m.shift)]
      << "/" << kLists[static_cast<int>(m.list)];
}

namespace {

using Key = QwertyModeKey;
using LanguageKey = QwertyLanguageKey;
using Switch = KLKeyboardSwitch;
using enum QwertyShift;
using enum QwertyList;

constexpr QwertyLanguage kZh = QwertyLanguage::kChinese;
constexpr QwertyLanguage kEn = QwertyLanguage::kEnglish;
constexpr QwertyLanguage kEn9 = QwertyLanguage::kEnglishFromNineKey;

TEST(QwertyModeTest, KeysMoveTheModeAsTheTableSays) {
  struct Case {
    QwertyMode from;
    Key key;
    QwertyMode to;
  };
  const Case cases[] = {
      // Shift: a tap gives one capital or takes shift off, a double tap or a hold locks, the
      // hold's end unlocks.
      {{kEn, kOff, kNone}, Key::kShift, {kEn, kOnce, kNone}},
      {{kEn, kOnce, kNone}, Key::kShift, {kEn, kOff, kNone}},
      {{kEn, kLocked, kNone}, Key::kShift, {kEn, kOff, kNone}},
      {{kEn, kOnce, kNone}, Key::kShiftDoubleTap, {kEn, kLocked, kNone}},
      {{kEn9, kOff, kNone}, Key::kShiftHeld, {kEn9, kLocked, kNone}},
      {{kEn, kLocked, kNone}, Key::kShiftReleased, {kEn, kOff, kNone}},
      // In Chinese the comma key stands in shift's place: no shift state.
      {{kZh, kOff, kNone}, Key::kShift, {kZh, kOff, kNone}},
      {{kZh, kOff, kNone}, Key::kShiftDoubleTap, {kZh, kOff, kNone}},
      {{kZh, kOff, kNone}, Key::kShiftHeld, {kZh, kOff, kNone}},
      // Letters: one capital is used up, caps lock stays, English keeps a list open,
      // composing closes it.
      {{kEn, kOnce, kNone}, Key::kLetter, {kEn, kOff, kNone}},
      {{kEn9, kOnce, kNumbers}, Key::kLetter, {kEn9, kOff, kNumbers}},
      {{kEn, kLocked, kSymbols}, Key::kLetter, {kEn, kLocked, kSymbols}},
      {{kZh, kOff, kNumbers}, Key::kLetter, {kZh, kOff, kNone}},
      {{kZh, kOff, kSymbols}, Key::kLetter, {kZh, kOff, kNone}},
      // A list key opens its list in place of the other, or closes its own.
      {{kZh, kOff, kNone}, Key::kSymbols, {kZh, kOff, kSymbols}},
      {{kZh, kOff, kSymbols}, Key::kSymbols, {kZh, kOff, kNone}},
      {{kEn, kOnce, kSymbols}, Key::kNumbers, {kEn, kOnce, kNumbers}},
      {{kZh, kOff, kNumbers}, Key::kNumbers, {kZh, kOff, kNone}},
      {{kEn, kOff, kNumbers}, Key::kSymbols, {kEn, kOff, kSymbols}},
      // A relayout outside Chinese shows the symbol key at rest; the number key keeps its list.
      {{kEn, kOff, kSymbols}, Key::kRelayout, {kEn, kOff, kNone}},
      {{kEn9, kOff, kSymbols}, Key::kRelayout, {kEn9, kOff, kNone}},
      {{kZh, kOff, kSymbols}, Key::kRelayout, {kZh, kOff, kSymbols}},
      {{kEn, kLocked, kNumbers}, Key::kRelayout, {kEn, kLocked, kNumbers}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.from) + " key " +
                 std::to_string(static_cast<int>(c.key)));
    EXPECT_EQ(nextMode(c.from, c.key), c.to);
  }
}

TEST(QwertyModeTest, LanguageKeysFollowTheStoredPanelChoice) {
  struct Case {
    const char* what;
    QwertyMode from;
    LanguageKey key;
    Switch stored;
    QwertyMode to;
    std::optional<Switch> store;
  };
  const Case cases[] = {
      // 中/英 acts on the stored choice and closes any list.
      {"中/英 from Chinese",
       {kZh, kOff, kSymbols},
       LanguageKey::kChineseEnglish,
       Switch::kQwertyChinese,
       {kEn, kOff, kNone},
       Switch::kEnglishFromQwerty},
      {"中/英 back to Chinese",
       {kEn, kLocked, kNumbers},
       LanguageKey::kChineseEnglish,
       Switch::kEnglishFromQwerty,
       {kZh, kOff, kNone},
       Switch::kQwertyChinese},
      {"中/英 back to the nine-key panel",
       {kEn9, kOnce, kSymbols},
       LanguageKey::kChineseEnglish,
       Switch::kEnglishFromNineKey,
       {kEn9, kOff, kNone},
       Switch::kNineKey},
      // A relayout in English with the nine-key panel's choice stored leaves mode 0 and the
      // stored 2: the key still leads back to the nine-key panel.
      {"中/英 in English entered from the nine-key panel",
       {kEn, kOff, kNone},
       LanguageKey::kChineseEnglish,
       Switch::kEnglishFromNineKey,
       {kEn, kOff, kNone},
       Switch::kNineKey},
      {"中/英 with the nine-key panel stored",
       {kZh, kOff, kNumbers},
       LanguageKey::kChineseEnglish,
       Switch::kNineKey,
       {kZh, kOff, kNone},
       std::nullopt},
      {"中/英 with a stored value of no panel",
       {kEn, kOnce, kNone},
       LanguageKey::kChineseEnglish,
       static_cast<Switch>(7),
       {kEn, kOnce, kNone},
       std::nullopt},
      // The controller's relayouts: English remembers where it was entered from; caps lock
      // and an open list outlive them.
      {"to English from Chinese",
       {kZh, kOff, kNumbers},
       LanguageKey::kToEnglish,
       Switch::kQwertyChinese,
       {kEn, kOff, kNumbers},
       Switch::kEnglishFromQwerty},
      {"to English from the nine-key panel",
       {kZh, kOff, kNone},
       LanguageKey::kToEnglish,
       Switch::kNineKey,
       {kEn, kOff, kNone},
       Switch::kEnglishFromNineKey},
      {"to English again",
       {kEn, kLocked, kNone},
       LanguageKey::kToEnglish,
       Switch::kEnglishFromQwerty,
       {kEn, kLocked, kNone},
       std::nullopt},
      {"to English again, from nine",
       {kEn9, kLocked, kNone},
       LanguageKey::kToEnglish,
       Switch::kEnglishFromNineKey,
       {kEn, kLocked, kNone},
       std::nullopt},
      {"to Chinese",
       {kEn, kLocked, kSymbols},
       LanguageKey::kToChinese,
       Switch::kEnglishFromQwerty,
       {kZh, kOff, kSymbols},
       Switch::kQwertyChinese},
      {"to Chinese again",
       {kZh, kOff, kNone},
       LanguageKey::kToChinese,
       Switch::kQwertyChinese,
       {kZh, kOff, kNone},
       Switch::kQwertyChinese},
      {"nine-key English",
       {kEn, kOnce, kNone},
       LanguageKey::kToNineKeyEnglish,
       Switch::kEnglishFromQwerty,
       {kEn9, kOnce, kNone},
       Switch::kEnglishFromNineKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QwertyModeStep step = nextMode(c.from, c.key, c.stored);
    EXPECT_EQ(step.mode, c.to);
    EXPECT_EQ(step.store, c.store);
  }
}

TEST(QwertyModeTest, EachModeShowsItsKeysAndTitles) {
  struct Case {
    QwertyMode mode;
    // composes, shift key, "@", Chinese area, upper case
    bool flags[5];
    const char* point;
    const char* space;
    const char* language;
    const char* shiftImage;  // null: shift not selected
    QwertyList selectedList;
  };
  const Case cases[] = {
      {{kZh, kOff, kNone},
       {true, false, false, true, false},
       " 。",
       "空格",
       "chinese_btn",
       nullptr,
       kNone},
      {{kZh, kOff, kSymbols},
       {true, false, false, true, false},
       " 。",
       "空格",
       "chinese_btn",
       nullptr,
       kSymbols},
      {{kEn, kOff, kNumbers},
       {false, true, true, false, false},
       ".",
       "space",
       "english_btn",
       nullptr,
       kNumbers},
      {{kEn, kOnce, kNone},
       {false, true, true, false, true},
       ".",
       "space",
       "english_btn",
       "shift_highlighted",
       kNone},
      {{kEn, kLocked, kSymbols},
       {false, true, true, false, true},
       ".",
       "space",
       "english_btn",
       "shift_uphighlighted",
       kSymbols},
      // English from the nine-key panel: the nine-key keyboard's height, "@" as in English.
      {{kEn9, kOff, kNone},
       {false, true, true, true, false},
       ".",
       "space",
       "english_btn",
       nullptr,
       kNone},
      {{kEn9, kLocked, kNone},
       {false, true, true, true, true},
       ".",
       "space",
       "english_btn",
       "shift_uphighlighted",
       kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.mode));
    const QwertyModeLooks looks = looksOf(c.mode);
    EXPECT_EQ(looks.composes, c.flags[0]);
    EXPECT_EQ(looks.shiftKey, c.flags[1]);
    EXPECT_EQ(looks.atKey, c.flags[2]);
    EXPECT_EQ(looks.chineseArea, c.flags[3]);
    EXPECT_EQ(looks.upperCase, c.flags[4]);
    EXPECT_EQ(looks.pointTitle, c.point);
    EXPECT_EQ(looks.spaceTitle, c.space);
    EXPECT_EQ(looks.languageImage, c.language);
    EXPECT_EQ(looks.shiftSelected, c.shiftImage != nullptr);
    if (c.shiftImage) {
      EXPECT_EQ(looks.shiftSelectedImage, c.shiftImage);
    }
    EXPECT_EQ(looks.symbolsSelected, c.selectedList == kSymbols);
    EXPECT_EQ(looks.numbersSelected, c.selectedList == kNumbers);
  }
}

TEST(QwertyModeTest, CeStatusNumbersNameTheLanguages) {
  EXPECT_EQ(qwertyLanguage(0), kEn);
  EXPECT_EQ(qwertyLanguage(1), kZh);
  EXPECT_EQ(qwertyLanguage(2), kEn9);
  EXPECT_EQ(qwertyLanguage(3), kEn);
  EXPECT_EQ(qwertyLanguage(-1), kEn);
}

}  // namespace
}  // namespace pavona
