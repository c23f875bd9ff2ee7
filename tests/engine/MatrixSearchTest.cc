// The decoder through its function interface: lattice, candidates, choices
// and learning, on the small fixture dictionary.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/im.h"
#include "tests/engine/EngineFixture.h"

namespace pavona::engine::testing {
namespace {

// Adds nothing of its own; every test below uses helpers inherited from EngineFixture, such as
// search, snapshot, candidate, index_of and open.
class MatrixSearchTest : public EngineFixture {};

// Whatever the way the decoder got to an input, it reads as if the input had
// been decoded from scratch.
TEST_F(MatrixSearchTest, IncrementalDecodingEqualsDecodingFromScratch) {
  // Each case feeds its inputs in order to one decoder session; only the state after the last
  // input is compared with a fresh decode of that same input.
  struct Case {
    const char* name;
    std::vector<std::string> inputs;  // searched in order; the last is compared
  };
  // This "letter by letter" entry has no inputs, so the empty check in the loop skips it; the real
  // letter-by-letter cases are appended below, one per word.
  std::vector<Case> cases = {
      {"letter by letter", {}},
      {"change an earlier letter", {"zhongguoren", "zhangguoren"}},
      {"change the first letter", {"nihao", "mihao"}},
      {"delete letters", {"zhongguoren", "zhongguore", "zhonggu"}},
      {"append after deleting", {"nihaowomen", "nihao", "nihaoshiren"}},
      {"separator", {"xian", "xi'an", "xi'a"}},
      {"refused letter, then fixed", {"nihaoi", "nihaowo"}},
  };
  for (const char* word :
       {"zhongguoren", "nihaowomen", "zhonghuarenmingongheguo", "shishishiren"}) {
    Case c{"letter by letter", {}};
    std::string s = word;
    // For "nihao" this adds n, ni, nih, niha and nihao, so each prefix is searched in turn, as
    // typing would do it.
    for (size_t n = 1; n <= s.size(); ++n) c.inputs.push_back(s.substr(0, n));
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    if (c.inputs.empty()) continue;
    SCOPED_TRACE(std::string(c.name) + ": " + c.inputs.back());
    // Resetting first keeps the previous case's state out of the incremental run.
    im_reset_search();
    for (const std::string& in : c.inputs) search(in);
    Snapshot incremental = snapshot();
    // The reference decode starts from a reset decoder, so it shares no state with the incremental
    // run.
    im_reset_search();
    search(c.inputs.back());
    EXPECT_EQ(snapshot(), incremental);
  }
}

// Random typing, deleting, editing, choosing and cancelling: every state
// stays readable, and without choices it equals decoding from scratch.
TEST_F(MatrixSearchTest, RandomEditsKeepAConsistentState) {
  // The fixed seed makes a failure repeat on every run, and SCOPED_TRACE shows the typed text at
  // the failing step.
  std::mt19937 rng(20261213);
  // Edits in case 4 draw only from the first 26 characters, which contain neither the separator
  // nor v; appends in cases 0 to 2 can produce either one.
  const std::string letters = "zhongguorenshiwomenxiannihao'aeiv";
  std::string typed;
  for (int step = 0; step < 1500; ++step) {
    SCOPED_TRACE(typed);
    // Of the eight outcomes, three append a letter, one deletes, one edits, one chooses, one
    // cancels and one does nothing.
    switch (rng() % 8) {
      case 0:
      case 1:
      case 2:
        typed += letters[rng() % letters.size()];
        // Dropping the first ten characters once the text passes 42 keeps it near the 39 letters
        // the decoder accepts, so refused letters still occur.
        if (typed.size() > 42) typed.erase(0, 10);
        search(typed);
        break;
      case 3:
        if (!typed.empty()) typed.pop_back();
        search(typed);
        break;
      case 4:
        // On an empty input this edits nothing but still searches it.
        if (!typed.empty()) typed[rng() % typed.size()] = letters[rng() % 26];
        search(typed);
        break;
      case 5: {
        size_t n = im_current_candidate_num();
        // rng() % (n + 1) can equal n, one past the last candidate, so out-of-range choices are
        // exercised too; with no candidates index 0 is tried.
        im_choose(n == 0 ? 0 : rng() % (n + 1));
        break;
      }
      case 6:
        im_cancel_last_choice();
        break;
      default:
        break;
    }
    Snapshot now = snapshot();
    // "<null>" is the text the tests compare against for an index that has no candidate, so a
    // listed candidate must never read that way.
    for (const std::string& c : now.cands) ASSERT_NE(c, "<null>");
    if (!now.cands.empty()) {
      ASSERT_FALSE(now.spl_start.empty());
      // The last start offset closes the decoded spelling string, and the fixed count can never
      // exceed the number of spellings, which is spl_start.size() - 1.
      EXPECT_EQ(now.spl_start.back(), now.pinyin.size());
      EXPECT_LE(now.fixed, now.spl_start.size() - 1);
    }
    // A fresh search fixes nothing, so only a state without choices is expected to match it; the
    // re-search also becomes the state that later steps build on.
    if (now.fixed == 0) {
      std::string decoded = now.pinyin;
      im_reset_search();
      search(decoded);
      ASSERT_EQ(snapshot(), now);
    }
  }
}

TEST_F(MatrixSearchTest, SentenceComesFirstThenLongestLemmasThenShorterOnes) {
  // "zhongguoren" splits into zhong, guo and ren, which gives start offsets 0, 5, 8 and 11.
  ASSERT_GT(search("zhongguoren"), 0u);
  std::vector<std::string> cands = all_candidates();
  ASSERT_GE(cands.size(), 3u);
  EXPECT_EQ(cands[0], "中国人");
  // The sentence is not offered twice.
  EXPECT_EQ(std::count(cands.begin(), cands.end(), "中国人"), 1);
  EXPECT_EQ(cands[1], "中国");
  EXPECT_EQ(snapshot().spl_start, (std::vector<uint16_t>{0, 5, 8, 11}));
}

TEST_F(MatrixSearchTest, LimitsOfTheInput) {
  size_t len = 0;
  // 40 letters: the 40th is refused.
  std::string forty = "zhuangzhuangzhuangzhuangzhuangzhuangzhan";
  ASSERT_EQ(forty.size(), 40u);
  search(forty);
  im_get_sps_str(&len);
  // Only 39 of the 40 letters are taken, and the candidates come from those 39.
  EXPECT_EQ(len, 39u);
  EXPECT_GT(im_current_candidate_num(), 0u);

  // A tenth spelling is cut off with its letters.
  search("shishishishishishishishishishi");
  im_get_sps_str(&len);
  // Ten "shi" make 30 letters; cutting the tenth spelling leaves 9 spellings and 27 letters.
  EXPECT_EQ(len, 27u);
  const uint16_t* starts = nullptr;
  EXPECT_EQ(im_get_spl_start_pos(starts), 9u);
  // Cutting goes on past a row inside a syllable that ends no path ("niha": no lemma for
  // ha), back to the nine whole syllables before it, rather than offering nothing.
  search("zhonghuarenmingongheguowomennihao");
  im_get_sps_str(&len);
  // 28 letters are zhonghuarenmingongheguo (23) plus women (5).
  EXPECT_EQ(len, 28u);
  EXPECT_EQ(candidate(0), "中华人民共和国我们");

  // A letter that cannot be decoded stops the feeding.
  struct Refused {
    const char* input;
    size_t decoded;
  } refused[] = {{"nihaoi", 5}, {"ni1hao", 2}, {"v", 0}, {"nihao!", 5}};
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.input);
    search(r.input);
    im_get_sps_str(&len);
    EXPECT_EQ(len, r.decoded);
    // Candidates exist exactly when at least one letter was taken.
    EXPECT_EQ(im_current_candidate_num() > 0, r.decoded > 0);
  }
}

TEST_F(MatrixSearchTest, ChoosingTheSentenceCompletesTheInput) {
  search("zhongguoren");
  // im_choose returns the number of candidates left, and 1 means only the completed sentence
  // remains, with all 3 spellings fixed.
  EXPECT_EQ(im_choose(0), 1u);
  EXPECT_EQ(im_get_fixed_len(), 3u);
  EXPECT_EQ(candidate(0), "中国人");
  EXPECT_EQ(candidate(1), "<null>");
  // Choosing again changes nothing.
  EXPECT_EQ(im_choose(0), 1u);
  EXPECT_EQ(im_get_fixed_len(), 3u);
}

TEST_F(MatrixSearchTest, ChoosingLemmasFixesTheirSpellings) {
  search("womenzhongguo");
  ASSERT_EQ(candidate(0), "我们中国");
  size_t count = im_choose(index_of("我们"));
  // A lemma covering only wo and men leaves more than one candidate and fixes those 2 spellings.
  EXPECT_GT(count, 1u);
  EXPECT_EQ(im_get_fixed_len(), 2u);
  EXPECT_EQ(candidate(0), "我们中国");
  // A lemma covering the remaining spellings completes the input.
  size_t zhongguo = index_of("种果");
  ASSERT_GT(zhongguo, 0u);
  // The check takes zhongguo - 1, one below the index im_choose takes for the same candidate.
  EXPECT_TRUE(im_is_candidate_choose_full(zhongguo - 1));
  EXPECT_EQ(im_choose(zhongguo), 1u);
  EXPECT_EQ(im_get_fixed_len(), 4u);
  EXPECT_EQ(candidate(0), "我们种果");
  EXPECT_EQ(candidate(1), "<null>");
}

TEST_F(MatrixSearchTest, CancelUndoesTheLastChoice) {
  search("shishishiren");
  Snapshot before = snapshot();
  // With nothing fixed, cancel returns the current candidate count.
  EXPECT_EQ(im_cancel_last_choice(), before.cands.size());  // nothing fixed: nothing changes
  EXPECT_EQ(snapshot(), before);

  size_t shi = index_of("十");
  ASSERT_GT(shi, 0u);
  im_choose(shi);
  Snapshot one = snapshot();
  EXPECT_EQ(one.fixed, 1u);
  // Fixing 十 on the first shi rebuilds the sentence around it, and the rest keeps the default
  // reading.
  EXPECT_EQ(one.cands[0], "十是是人");
  size_t shi2 = index_of("时");
  ASSERT_GT(shi2, 0u);
  im_choose(shi2);
  EXPECT_EQ(im_get_fixed_len(), 2u);

  // Each cancel restores exactly the snapshot taken before that choice and returns that snapshot's
  // candidate count.
  EXPECT_EQ(im_cancel_last_choice(), one.cands.size());
  EXPECT_EQ(snapshot(), one);
  EXPECT_EQ(im_cancel_last_choice(), before.cands.size());
  EXPECT_EQ(snapshot(), before);

  // The whole sentence chosen after a lemma: one cancel undoes the sentence.
  im_choose(shi);
  im_choose(0);
  EXPECT_EQ(im_get_fixed_len(), 4u);
  im_cancel_last_choice();
  EXPECT_EQ(snapshot(), one);
}

TEST_F(MatrixSearchTest, IndexesOutOfRangeChangeNothing) {
  search("nihaowomen");
  Snapshot before = snapshot();
  size_t n = before.cands.size();
  // n is one past the last candidate; every bad index must leave the count, the full flag and the
  // snapshot unchanged.
  for (size_t bad : {n, n + 1, size_t{4000}, SIZE_MAX}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(im_choose(bad), n);
    EXPECT_FALSE(im_is_candidate_choose_full(bad));
    EXPECT_EQ(snapshot(), before);
  }
  size_t nihao = index_of("你好");
  ASSERT_GT(nihao, 0u);
  // 你好 covers only ni and hao of the four spellings, so choosing it would not complete the input.
  EXPECT_FALSE(im_is_candidate_choose_full(nihao - 1));
}

TEST_F(MatrixSearchTest, ChoicesSurviveAppendedLettersAndGoWithChangedOnes) {
  search("zhongguo");
  im_choose(index_of("种果"));
  EXPECT_EQ(im_get_fixed_len(), 2u);
  // An appended ren and a deleted e both leave zhong and guo in place, so the fixed length stays
  // 2.
  search("zhongguoren");
  EXPECT_EQ(im_get_fixed_len(), 2u);
  EXPECT_EQ(candidate(0), "种果人");
  search("zhongguore");
  EXPECT_EQ(im_get_fixed_len(), 2u);
  // A change inside the fixed part releases the choice.
  search("zhong");
  EXPECT_EQ(im_get_fixed_len(), 0u);
  Snapshot released = snapshot();
  im_reset_search();
  search("zhong");
  // Once the choice is released, the state is the same as a fresh decode of "zhong".
  EXPECT_EQ(snapshot(), released);
}

TEST_F(MatrixSearchTest, CandidateZeroOfThePlainReadIsTheUnfixedPartUntilAnotherIsRead) {
  search("shishiren");
  im_choose(index_of("十"));
  char16_t buf[64];
  // After 十 is fixed, the plain read of candidate 0 gives only the unfixed 是人, while the iOS read
  // gives the whole sentence.
  EXPECT_EQ(to_utf8(im_get_candidate(0, buf, 64)), "是人");
  EXPECT_EQ(to_utf8(im_get_candidate_iOS(0, buf, 64)), "十是人");
  EXPECT_EQ(to_utf8(im_get_candidate(0, buf, 64)), "是人");
  ASSERT_NE(im_get_candidate(1, buf, 64), nullptr);
  // Reading index 1 through the plain call switches candidate 0 to the whole sentence until the
  // next search.
  EXPECT_EQ(to_utf8(im_get_candidate(0, buf, 64)), "十是人");
  // A new search brings the rule back.
  search("shishiren");
  EXPECT_EQ(to_utf8(im_get_candidate(0, buf, 64)), "是人");
}

TEST_F(MatrixSearchTest, TextMustFitWithItsTerminator) {
  search("zhonghuarenmingongheguo");
  ASSERT_EQ(candidate(0), "中华人民共和国");
  char16_t buf[16];
  // 中华人民共和国 is 7 characters, so with its terminator it needs 8; with 7, the iOS call returns
  // nullptr and the psb call returns 65535.
  EXPECT_EQ(im_get_candidate_iOS(0, buf, 7), nullptr);
  EXPECT_NE(im_get_candidate_iOS(0, buf, 8), nullptr);
  EXPECT_EQ(im_get_candidate_with_psb(0, buf, 7), 65535);
  EXPECT_EQ(im_get_candidate_with_psb(0, buf, 8), 0);
  // A null buffer gives nullptr even when the size is large enough.
  EXPECT_EQ(im_get_candidate(0, nullptr, 8), nullptr);

  search("nihao");
  size_t ni = index_of("你");
  ASSERT_GT(ni, 0u);
  // A single character such as 你 needs a size of 2.
  EXPECT_EQ(im_get_candidate_iOS(ni, buf, 1), nullptr);
  EXPECT_NE(im_get_candidate_iOS(ni, buf, 2), nullptr);
  EXPECT_EQ(im_get_candidate_with_psb(ni, buf, 1), 65535);
  EXPECT_NE(im_get_candidate_with_psb(ni, buf, 2), 65535);
}

TEST_F(MatrixSearchTest, CorrectedSentenceIsLearnedAndComesBackFirstAfterReopening) {
  struct Case {
    const char* name;
    const char* input;
    const char* offered;
    std::vector<std::string> choices;  // texts chosen in order; "" is candidate 0
    const char* learned;
  } cases[] = {
      {"first lemma corrected", "shishiren", "是是人", {"十", "事", ""}, "十事人"},
      {"middle lemma corrected", "shishiren", "是是人", {"是", "十", ""}, "是十人"},
      {"completed lemma by lemma", "shishishi", "是是是", {"十", "事", "时"}, "十事时"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without a user dictionary and with a fresh decoder, completes the input
    // (count 1), then closes so the learned sentence is written and checks it is offered first
    // after reopening.
    im_close_decoder();
    std::filesystem::remove(usr_dict());
    ASSERT_TRUE(open());
    search(c.input);
    ASSERT_EQ(candidate(0), c.offered);
    size_t count = 0;
    for (const std::string& text : c.choices) {
      // A lemma is never at index 0, the sentence's place, so idx > 0 shows the text was found.
      size_t idx = text.empty() ? 0 : index_of(text);
      ASSERT_TRUE(text.empty() || idx > 0) << text;
      count = im_choose(idx);
    }
    EXPECT_EQ(count, 1u);
    im_close_decoder();
    ASSERT_TRUE(open());
    search(c.input);
    EXPECT_EQ(candidate(0), c.learned);
  }
}

TEST_F(MatrixSearchTest, AcceptingTheSentenceAsOfferedLearnsNothing) {
  // Give the file some content first.
  search("shishiren");
  im_choose(index_of("十"));
  im_choose(0);
  im_close_decoder();
  std::vector<char> before = read_file(usr_dict());
  // The closed file must have content, so that an unchanged file is not just an empty one.
  ASSERT_GT(before.size(), 40u);

  ASSERT_TRUE(open());
  search("nihaowomen");
  ASSERT_EQ(candidate(0), "你好我们");
  EXPECT_EQ(im_choose(0), 1u);
  im_reset_search();
  search("nihaowomen");
  // Choosing 你好 agrees with the offered sentence, so accepting afterwards still takes the sentence
  // as offered.
  im_choose(index_of("你好"));
  EXPECT_EQ(im_choose(0), 1u);
  im_close_decoder();
  // Neither acceptance may change a single byte of the user dictionary.
  EXPECT_EQ(read_file(usr_dict()), before);
}

TEST_F(MatrixSearchTest, DecodingWorksWithAnUnreadableUserDictionaryPath) {
  im_close_decoder();
  std::filesystem::path dir_as_file = home_ / "no" / "such" / "usr_dict.dat";
  // The path lies under directories that do not exist, yet opening succeeds, and decoding and
  // completing a choice still work.
  ASSERT_TRUE(im_open_decoder(sys_dict().c_str(), dir_as_file.c_str()));
  search("shishiren");
  EXPECT_EQ(candidate(0), "是是人");
  im_choose(index_of("十"));
  EXPECT_EQ(im_choose(0), 1u);
}

}  // namespace
}  // namespace pavona::engine::testing
