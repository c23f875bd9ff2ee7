/*
 * Tests the small platform services: Base64 in both directions, UTF-8 and UTF-16 conversion and
 * code point walking, the swappable shared clock, and bundle resource lookup. Most tests are plain
 * input-to-output tables. The clock and bundle tests replace a process-wide shared object and put
 * the previous one back, so later tests see the usual real clock and build bundle.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Base64.h"
#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "platform/FileManager.h"
#include "platform/PropertyList.h"
#include "platform/TemporaryHome.h"
#include "platform/Utf.h"

namespace pavona::platform {
namespace {

TEST(Base64Test, EncodesAndDecodesStandardAlphabet) {
  // The first four cases need two, one and no padding characters. The last uses an explicit length
  // of 3 so its trailing NUL stays in the string; its bytes also reach the two highest letters,
  // '+' and '/'.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},        {"f", "Zg=="},  {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"你", "5L2g"}, {std::string("\xfb\xff\x00", 3), "+/8A"},
  };
  // Each pair is checked both ways, so decode must exactly undo encode.
  for (const auto& [plain, encoded] : cases) {
    SCOPED_TRACE(encoded);
    EXPECT_EQ(Base64::encode(plain), encoded);
    EXPECT_EQ(Base64::decode(encoded), plain);
  }
}

TEST(Base64Test, BadInputGivesEmpty) {
  // Covers short padding, no padding, too much padding, a stray character, padding mid-text, the
  // URL-safe letters and a trailing newline. None of them yields a partial result.
  for (const char* bad : {"Zg=", "Zg", "Z===", "Zm9v!", "Zg==Zg==", "=Zg=", "Zm-_", "5L2g\n"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Base64::decode(bad), "");
  }
}

TEST(UtfTest, ConvertsAndCountsUtf16Units) {
  EXPECT_EQ(Utf::toUtf16("a中😀"), u"a中😀");
  EXPECT_EQ(Utf::toUtf8(u"a中😀"), "a中😀");
  // Counts UTF-16 units: 'a' and '中' are one each and the emoji is a surrogate pair, so 1 + 1 + 2
  // = 4.
  EXPECT_EQ(Utf::utf16Length("a中😀"), 4u);
  EXPECT_EQ(Utf::utf16Length(""), 0u);
  // Start and length are in UTF-16 units: 你 is 0, 好 is 1, 😀 is 2 and 3, 吗 is 4.
  EXPECT_EQ(Utf::utf16Substring("你好😀吗", 1, 1), "好");
  EXPECT_EQ(Utf::utf16Substring("你好😀吗", 2, 2), "😀");
  EXPECT_EQ(Utf::utf16Substring("你好😀吗", 2, 1), "");  // half a pair is dropped
  // With no length it runs to the end; unit 3 is the emoji's low surrogate, which is dropped
  // alone, leaving "吗".
  EXPECT_EQ(Utf::utf16Substring("你好😀吗", 3), "吗");
  // A start past the end gives empty, not an error.
  EXPECT_EQ(Utf::utf16Substring("你好", 9), "");
  // Broken input becomes U+FFFD instead of failing.
  EXPECT_EQ(Utf::toUtf16("a\xffz"), u"a\uFFFDz");
  // A lone high surrogate becomes U+FFFD, whose UTF-8 form is three bytes.
  EXPECT_EQ(Utf::toUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_TRUE(Utf::isValidUtf8("中"));
  EXPECT_FALSE(Utf::isValidUtf8("\xe4\xb8"));
}

// One walk through UTF-8 for every caller: a well-formed character is its code point; an
// ill-formed sequence is none, and the walk moves past its longest start that could still
// have been a character (or one byte), so it always ends and never swallows what follows.
TEST(UtfTest, WalksCodePointsAndStepsOverBrokenBytes) {
  // Expected outcome of one Utf::next call: the decoded code point, or nullopt for an ill-formed
  // sequence, plus the bytes it stepped over.
  struct Step {
    std::optional<char32_t> codePoint;
    std::size_t bytes;
  };
  struct Case {
    const char* what;
    std::string text;
    std::vector<Step> steps;
  };
  // Example: in "\xf0\x9f\x98x" the first three bytes could still start a four-byte character
  // until 'x' arrives, so one failed step eats 3 bytes. For the overlong, surrogate and
  // out-of-range cases, the second byte already rules a character out, so each byte is a step of
  // its own.
  const std::vector<Case> cases = {
      {"one of each length", "a\u00e9中😀", {{U'a', 1}, {U'\u00e9', 2}, {U'中', 3}, {U'😀', 4}}},
      {"a stray continuation byte", "\x80x", {{std::nullopt, 1}, {U'x', 1}}},
      {"a character cut by the end", "\xe4\xb8", {{std::nullopt, 2}}},
      {"a character cut by the next", "\xf0\x9f\x98x", {{std::nullopt, 3}, {U'x', 1}}},
      {"an overlong slash", "\xc0\xaf", {{std::nullopt, 1}, {std::nullopt, 1}}},
      {"an overlong three bytes",
       "\xe0\x80\xaf",
       {{std::nullopt, 1}, {std::nullopt, 1}, {std::nullopt, 1}}},
      {"a surrogate", "\xed\xa0\x80", {{std::nullopt, 1}, {std::nullopt, 1}, {std::nullopt, 1}}},
      {"past U+10FFFF",
       "\xf4\x90\x80\x80",
       {{std::nullopt, 1}, {std::nullopt, 1}, {std::nullopt, 1}, {std::nullopt, 1}}},
      {"bytes that begin nothing", "\xfe\xff", {{std::nullopt, 1}, {std::nullopt, 1}}},
      {"a NUL", std::string("\0a", 2), {{U'\0', 1}, {U'a', 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> pieces;
    std::size_t at = 0;
    for (const Step& step : c.steps) {
      // Stops a step list longer than the text from calling next past the end.
      ASSERT_LT(at, c.text.size());
      const std::size_t start = at;
      EXPECT_EQ(Utf::next(c.text, at), step.codePoint) << "at byte " << start;
      EXPECT_EQ(at - start, step.bytes) << "at byte " << start;
      pieces.push_back(c.text.substr(start, at - start));
    }
    // Every byte must be covered. codePoints must give the same slices, each broken sequence
    // counts as one code point, and the text is valid only if every step decoded.
    EXPECT_EQ(at, c.text.size());
    EXPECT_EQ(Utf::codePoints(c.text), pieces);
    EXPECT_EQ(Utf::codePointCount(c.text), c.steps.size());
    EXPECT_EQ(Utf::isValidUtf8(c.text),
              std::all_of(c.steps.begin(), c.steps.end(),
                          [](const Step& s) { return s.codePoint.has_value(); }));
  }
}

// Keys carry one character each: text is cut per code point, and broken bytes are kept, so
// the pieces always join back into what was typed.
TEST(UtfTest, CutsTextIntoCodePointsThatJoinBack) {
  using Pieces = std::vector<std::string>;
  EXPECT_EQ(Utf::codePoints("a中😀"), (Pieces{"a", "中", "😀"}));
  EXPECT_EQ(Utf::codePoints(""), Pieces{});
  EXPECT_EQ(Utf::codePoints("\x80x"), (Pieces{"\x80", "x"}));  // a stray continuation byte
  EXPECT_EQ(Utf::codePoints("\xe4\xb8"), Pieces{"\xe4\xb8"});  // a cut character
  for (std::string text : {"你好😀吗", "a\xffz\x80", "\xf0\x9f"}) {
    std::string joined;
    for (const std::string& piece : Utf::codePoints(text)) joined += piece;
    EXPECT_EQ(joined, text);
  }
}

TEST(ClockTest, ManualClockIsInstalledAndRestored) {
  auto manual = std::make_shared<ManualClock>(1000.0);
  auto previous = Clock::setShared(manual);
  EXPECT_EQ(Clock::now(), 1000.0);
  double start = Clock::monotonicNow();
  manual->advance(2.5);
  // A negative advance is ignored, so now() stays 1002.5 and the monotonic difference stays 2.5.
  manual->advance(-10);  // ignored: time never runs back
  EXPECT_EQ(Clock::now(), 1002.5);
  EXPECT_EQ(Clock::monotonicNow() - start, 2.5);
  // Unlike advance, setWallTime sets now() directly, even backwards.
  manual->setWallTime(5);
  EXPECT_EQ(Clock::now(), 5.0);
  Clock::setShared(nullptr);
  EXPECT_GT(Clock::now(), 1.6e9);  // the real clock again
  double a = Clock::monotonicNow();
  EXPECT_GE(Clock::monotonicNow(), a);
  Clock::setShared(previous);
}

TEST(BundleTest, FindsResourcesAndReadsInfo) {
  TemporaryHome home;
  auto dir = home.path() / "bundle";
  ASSERT_TRUE(FileManager::writeAtomically(dir / "pinyin_freq.dat", "x"));
  ASSERT_TRUE(FileManager::writeAtomically(dir / "images" / "key.png", "x"));
  ASSERT_TRUE(FileManager::writeAtomically(dir / "README", "x"));
  Bundle bundle(dir);
  // Name and extension are joined with a dot; an empty extension means the bare name; the third
  // argument is a subfolder.
  EXPECT_EQ(bundle.pathForResource("pinyin_freq", "dat"), dir / "pinyin_freq.dat");
  EXPECT_EQ(bundle.pathForResource("README", ""), dir / "README");
  EXPECT_EQ(bundle.pathForResource("key", "png", "images"), dir / "images" / "key.png");
  EXPECT_FALSE(bundle.pathForResource("pinyin_freq", "db"));
  // Names or subfolders that climb with ".." find nothing, even when the climb would land back on
  // an existing file.
  EXPECT_FALSE(bundle.pathForResource("../bundle/pinyin_freq", "dat"));
  EXPECT_FALSE(bundle.pathForResource("key", "png", "../bundle/images"));
  EXPECT_FALSE(bundle.pathForResource("", ""));
  EXPECT_EQ(bundle.shortVersionString(), PAVONA_PROJECT_VERSION);

  // An Info.plist in the folder adds to the info dictionary.
  ASSERT_TRUE(PropertyList::writeFile(dir / "Info.plist",
                                      PlistValue(PlistValue::Dictionary{{"Extra", "yes"}})));
  Bundle withInfo(dir);
  EXPECT_EQ(withInfo.infoDictionary().at("Extra").asString(), "yes");
  EXPECT_EQ(withInfo.shortVersionString(), PAVONA_PROJECT_VERSION);
}

TEST(BundleTest, MainBundleIsTheBuildBundleAndCanBeReplaced) {
  EXPECT_EQ(Bundle::main()->resourcePath(), std::filesystem::path(PAVONA_BUNDLE_DIR));
  auto mine = std::make_shared<Bundle>("/nonexistent");
  // setMain hands back the previous bundle, which is restored below.
  auto previous = Bundle::setMain(mine);
  EXPECT_EQ(Bundle::main(), mine);
  EXPECT_FALSE(Bundle::main()->pathForResource("anything", "dat"));
  Bundle::setMain(previous);
}

}  // namespace
}  // namespace pavona::platform
