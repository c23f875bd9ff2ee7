#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/spellingtrie.h"
#include "engine/userdict.h"
#include "tests/tools/WriteLimit.h"

namespace pavona::engine {
namespace {

namespace fs = std::filesystem;

// A small spelling set, sorted as the trie numbers it: full id = 30 + index.
// Every final stands alone somewhere (A, BO, BU, LV ...), as the trie needs.
const char* const kSpellings[] = {"A",  "BA", "BO", "BU",  "ChA", "GUO",  "HAO",
                                  "LV", "MA", "NI", "NIN", "ZhE", "ZhONG"};

uint16_t id_of(const char* spelling) {
  for (size_t i = 0; i < std::size(kSpellings); ++i) {
    if (std::strcmp(kSpellings[i], spelling) == 0) return static_cast<uint16_t>(30 + i);
  }
  ADD_FAILURE() << spelling;
  return 0;
}

constexpr uint16_t kHalfH = 9;
constexpr uint16_t kHalfN = 15;

const uint16_t kNI = 39, kHAO = 36, kZhONG = 42, kGUO = 35, kMA = 38, kNIN = 40, kBA = 31;

// Fixed clock: ten weeks and three days after the week epoch.
constexpr int64_t kNow = UserDict::kWeekEpoch + 10 * UserDict::kSecondsPerWeek + 3 * 86400;

std::vector<uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> words(std::initializer_list<uint32_t> list) {
  std::vector<uint8_t> out;
  for (uint32_t w : list) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
  }
  return out;
}

std::vector<uint8_t> empty_file() {
  std::vector<uint8_t> out = words({UserDict::kVersion});
  out.resize(40, 0);
  return out;
}

std::u16string text_of(UserDict& dict, LemmaIdType id) {
  char16_t buf[9] = {};
  const uint16_t n = dict.get_lemma_str(id, buf, 9);
  return std::u16string(buf, n);
}

class UserDictTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<char> records;
    for (const char* s : kSpellings) {
      char record[8] = {};
      std::memcpy(record, s, std::strlen(s));
      record[7] = 10;  // score
      records.insert(records.end(), record, record + 8);
    }
    ASSERT_TRUE(
        SpellingTrie::get_instance().construct(records.data(), 8, std::size(kSpellings), 1.0f, 10));
    for (auto [name, id] : {std::pair{"NI", kNI},
                            {"HAO", kHAO},
                            {"ZhONG", kZhONG},
                            {"GUO", kGUO},
                            {"MA", kMA},
                            {"NIN", kNIN},
                            {"BA", kBA}}) {
      ASSERT_EQ(id_of(name), id) << name;
    }
    dir_ =
        fs::temp_directory_path() / ("pavona-userdict-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
    path_ = dir_ / "usr_dict.dat";
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::unique_ptr<UserDict> open(LemmaIdType end_id = kUserDictIdEnd) {
    auto dict = std::make_unique<UserDict>();
    dict->set_clock([] { return kNow; });
    EXPECT_TRUE(dict->load_dict(path_.c_str(), kUserDictIdStart, end_id));
    dict->set_total_lemma_count_of_others(100000000);
    return dict;
  }

  // The golden image: 你好 and 中国, each put once in week 10.
  static std::vector<uint8_t> two_lemma_file() {
    std::vector<uint8_t> out = words({UserDict::kVersion});
    const std::vector<uint8_t> area = {
        0, 2, 39, 0, 36, 0, 0x60, 0x4F, 0x7D, 0x59,   // 你好 ni hao
        0, 2, 42, 0, 35, 0, 0x2D, 0x4E, 0xFD, 0x56};  // 中国 zhong guo
    out.insert(out.end(), area.begin(), area.end());
    for (const auto& part : {words({0, 10}),                   // offsets: N.. before Z..
                             words({10, 0}),                   // predicts: 中 before 你
                             words({0x000A0001, 0x000A0001}),  // scores: week 10, count 1
                             words({0, 10}),                   // syncs, in order of puts
                             words({0, 0, 0, 2, 20, 0, 0, 2, 2})}) {
      out.insert(out.end(), part.begin(), part.end());
    }
    return out;
  }

  fs::path dir_;
  fs::path path_;
};

TEST_F(UserDictTest, GoldenBytesForTwoPuts) {
  auto dict = open();
  EXPECT_EQ(read_bytes(path_), empty_file());  // a missing file starts empty
  const uint16_t nihao[] = {kNI, kHAO};
  const uint16_t zhongguo[] = {kZhONG, kGUO};
  EXPECT_EQ(dict->put_lemma(u"你好", nihao, 2, 1), 500001u);
  EXPECT_EQ(dict->put_lemma(u"中国", zhongguo, 2, 1), 500002u);
  EXPECT_EQ(dict->get_total_lemma_count(), 2u);
  ASSERT_TRUE(dict->close_dict());
  EXPECT_EQ(read_bytes(path_), two_lemma_file());
  EXPECT_FALSE(fs::exists(path_.string() + ".tmp"));

  auto again = open();
  EXPECT_EQ(again->number_of_lemmas(), 2u);
  EXPECT_EQ(text_of(*again, 500001), u"你好");  // ids follow the fuzzy order at load
  EXPECT_EQ(text_of(*again, 500002), u"中国");
  again->close_dict();
  EXPECT_EQ(read_bytes(path_), two_lemma_file());  // nothing changed, nothing written
}

std::vector<uint8_t> patched(std::vector<uint8_t> bytes, size_t at, std::vector<uint8_t> with) {
  std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return bytes;
}

TEST_F(UserDictTest, InvalidFilesAreLeftAsTheyAreAndReported) {
  const std::vector<uint8_t> good = two_lemma_file();
  // Layout of the good file: area at 4 (20 bytes), offsets 24, predicts 32,
  // scores 40, syncs 48, info 56 (N at 68, L at 72, S at 84).
  auto info_of_empty = [](uint32_t n, uint32_t l, uint32_t s) {
    return patched(empty_file(), 4, words({0, 0, 0, n, l, 0, 0, s, 0}));
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"zero bytes", {}},
      {"39 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 39)},
      {"wrong version", patched(good, 0, {0xF1})},
      {"one byte longer",
       [&] {
         auto b = good;
         b.push_back(0);
         return b;
       }()},
      {"lemma count wraps", info_of_empty(0x40000000, 0, 0)},
      {"sync count wraps", info_of_empty(0, 0, 0x40000000)},
      {"lemma bytes wrap", info_of_empty(0, 0xFFFFFFFC, 1)},
      {"offset inside a record", patched(good, 28, words({1}))},
      {"offset past the area", patched(good, 24, words({1000}))},
      {"offset listed twice", patched(good, 28, words({0}))},
      {"predict offset inside a record", patched(good, 32, words({3}))},
      {"sync inside a record", patched(good, 48, words({2}))},
      {"offsets out of order", patched(good, 24, words({10, 0}))},
      {"predicts out of order", patched(good, 32, words({0, 10}))},
      {"character count 0", patched(good, 5, {0})},
      {"character count 9", patched(good, 5, {9})},
      {"half spelling id", patched(good, 6, {kHalfN, 0})},
      {"unknown spelling id", patched(good, 6, {0xE7, 0x03})},
      {"more lemmas than user ids", patched(good, 68, words({2}))},  // end id below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(path_, c.bytes);
    const bool small_range = std::string(c.name) == "more lemmas than user ids";
    {
      auto dict = std::make_unique<UserDict>();
      const bool loaded = dict->load_dict(path_.c_str(), kUserDictIdStart,
                                          small_range ? kUserDictIdStart : kUserDictIdEnd);
      // A file that holds nothing becomes an empty dictionary; any other is the caller's.
      EXPECT_EQ(loaded, c.bytes.empty());
      EXPECT_EQ(dict->damaged(), !c.bytes.empty());
      EXPECT_EQ(dict->number_of_lemmas(), 0u);
      LmaPsbItem items[4];
      const uint16_t nihao[] = {kNI, kHAO};
      EXPECT_EQ(dict->get_lpis(nihao, 2, items, 4), 0u);
    }
    EXPECT_EQ(read_bytes(path_), c.bytes.empty() ? empty_file() : c.bytes);  // never touched
  }
  write_bytes(path_, good);
  EXPECT_EQ(open()->number_of_lemmas(), 2u);
}

TEST_F(UserDictTest, UnreadableOrUntrustedSetupLeavesTheFileAlone) {
  write_bytes(path_, {1, 2, 3});
  UserDict dict;
  EXPECT_FALSE(dict.load_dict(dir_.c_str(), kUserDictIdStart, kUserDictIdEnd));  // a folder
  EXPECT_FALSE(dict.load_dict(nullptr, kUserDictIdStart, kUserDictIdEnd));
  EXPECT_FALSE(dict.load_dict((dir_ / "no" / "such" / "usr_dict.dat").c_str(), kUserDictIdStart,
                              kUserDictIdEnd));
  EXPECT_EQ(dict.state(), UserDict::kStateNone);
  EXPECT_EQ(read_bytes(path_), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(UserDictTest, SpareRoomRunsOutWithoutRenumbering) {
  auto dict = open();
  std::vector<std::u16string> texts;
  std::vector<LemmaIdType> ids;
  // Reverse order of keys, so that the fuzzy order differs from the order of puts.
  const uint16_t initials[] = {kZhONG, kNIN, kNI, kMA, kHAO, kGUO, kBA};
  for (int i = 0; i < 33; ++i) {
    const uint16_t splids[] = {initials[i % 7], initials[(i / 7) % 7]};
    std::u16string text = {static_cast<char16_t>(0x4E00 + i), static_cast<char16_t>(0x5000 + i)};
    if (i == 32) {
      EXPECT_EQ(read_bytes(path_), empty_file()) << "nothing written before the 33rd";
    }
    ids.push_back(dict->put_lemma(text.c_str(), splids, 2, 1));
    texts.push_back(text);
    ASSERT_EQ(ids.back(), 500001u + i);
    if (i == 32) {
      // Written once, before the 33rd was added.
      const std::vector<uint8_t> file = read_bytes(path_);
      ASSERT_GE(file.size(), 40u);
      EXPECT_EQ(file[file.size() - 36 + 12], 32);
    }
  }
  for (int i = 0; i < 33; ++i) EXPECT_EQ(text_of(*dict, ids[i]), texts[i]) << i;
  // A lookup right after learning answers with the same ids.
  const uint16_t first[] = {kZhONG, kZhONG};
  LmaPsbItem items[8];
  ASSERT_EQ(dict->get_lpis(first, 2, items, 8), 1u);
  EXPECT_EQ(items[0].id, ids[0]);
  dict->close_dict();
  auto again = open();
  EXPECT_EQ(again->number_of_lemmas(), 33u);
}

TEST_F(UserDictTest, PutUpdateAndTotals) {
  auto dict = open();
  const uint16_t nihao[] = {kNI, kHAO};
  const LemmaIdType id = dict->put_lemma(u"你好", nihao, 2, 3);
  EXPECT_EQ(dict->get_total_lemma_count(), 3u);
  EXPECT_EQ(dict->put_lemma(u"你好", nihao, 2, 1), id);  // sets the count, not one more
  EXPECT_EQ(dict->get_total_lemma_count(), 1u);
  EXPECT_EQ(dict->number_of_lemmas(), 1u);
  EXPECT_EQ(dict->put_lemma(u"你好", nihao, 2, 65535), id);
  EXPECT_EQ(dict->get_total_lemma_count(), 65535u);
  EXPECT_EQ(dict->update_lemma(id, 1, true), id);  // saturates
  EXPECT_EQ(dict->get_total_lemma_count(), 65535u);
  EXPECT_EQ(dict->update_lemma(id + 1, 1, true), 0u);
  EXPECT_EQ(dict->get_lemma_id(u"你好", nihao, 2), id);
  EXPECT_EQ(dict->get_lemma_id(u"拟好", nihao, 2), 0u);
  const uint16_t half[] = {kHalfN, kHAO};
  EXPECT_EQ(dict->put_lemma(u"你好", half, 2, 1), 0u);  // only full ids are stored
}

TEST_F(UserDictTest, UserIdRangeIsNeverExceeded) {
  auto dict = open(kUserDictIdStart + 2);  // room for three lemmas
  const uint16_t a[] = {kNI}, b[] = {kMA}, c[] = {kBA}, d[] = {kGUO};
  EXPECT_EQ(dict->put_lemma(u"你", a, 1, 1), 500001u);
  EXPECT_EQ(dict->put_lemma(u"吗", b, 1, 1), 500002u);
  EXPECT_EQ(dict->put_lemma(u"吧", c, 1, 1), 500003u);
  EXPECT_EQ(dict->put_lemma(u"国", d, 1, 1), 0u);
  EXPECT_EQ(dict->put_lemma(u"你", a, 1, 2), 500001u);  // known lemmas still learn
  EXPECT_EQ(dict->number_of_lemmas(), 3u);
}

TEST_F(UserDictTest, ScoresByWeekAndClamped) {
  auto dict = open();
  const uint16_t nihao[] = {kNI, kHAO};
  dict->put_lemma(u"你好", nihao, 2, 1);
  LmaPsbItem item;
  ASSERT_EQ(dict->get_lpis(nihao, 2, &item, 1), 1u);
  const double total = 100000000 + 1;
  EXPECT_EQ(item.psb, static_cast<uint16_t>(std::log(80 / total) * -800));

  // Used six weeks before the load week: factor 16.
  dict->close_dict();
  auto later = std::make_unique<UserDict>();
  later->set_clock([] { return kNow + 6 * UserDict::kSecondsPerWeek; });
  ASSERT_TRUE(later->load_dict(path_.c_str(), kUserDictIdStart, kUserDictIdEnd));
  later->set_total_lemma_count_of_others(100000000);
  ASSERT_EQ(later->get_lpis(nihao, 2, &item, 1), 1u);
  EXPECT_EQ(item.psb, static_cast<uint16_t>(std::log(16 / total) * -800));

  // A count of 0 scores as 1; a share above one clamps to 0 instead of wrapping.
  const uint16_t ma[] = {kMA};
  later->put_lemma(u"吗", ma, 1, 0);
  ASSERT_EQ(later->get_lpis(ma, 1, &item, 1), 1u);
  EXPECT_EQ(item.psb, static_cast<uint16_t>(std::log(80 / total) * -800));
  later->set_total_lemma_count_of_others(0);
  ASSERT_EQ(later->get_lpis(ma, 1, &item, 1), 1u);
  EXPECT_EQ(item.psb, 0);
}

TEST_F(UserDictTest, LookupWithHalfIdsAndLongerLemmas) {
  auto dict = open();
  const uint16_t nihao[] = {kNI, kHAO};
  const uint16_t ninhao[] = {kNIN, kHAO};
  dict->put_lemma(u"你好", nihao, 2, 1);
  dict->put_lemma(u"您好", ninhao, 2, 1);
  LmaPsbItem items[8];
  const uint16_t abbreviated[] = {kHalfN, kHalfH};
  EXPECT_EQ(dict->get_lpis(abbreviated, 2, items, 8), 2u);
  EXPECT_EQ(dict->get_lpis(nihao, 2, items, 8), 1u);

  // Extending by ni alone: no lemma yet, but a longer one may follow, even
  // though 您好 (nin hao) comes first among the lemmas starting with N.
  DictExtPara dep{};
  dep.splids[0] = kNI;
  dep.splids_extended = 0;
  size_t found = 99;
  EXPECT_EQ(dict->extend_dict(0, &dep, items, 8, &found), 1);
  EXPECT_EQ(found, 0u);
  dep.splids[1] = kHAO;
  dep.splids_extended = 1;
  EXPECT_EQ(dict->extend_dict(0, &dep, items, 8, &found), 1);
  EXPECT_EQ(found, 1u);
  dep.splids[0] = kMA;
  dep.splids_extended = 0;
  EXPECT_EQ(dict->extend_dict(0, &dep, items, 8, &found), 0);
}

TEST_F(UserDictTest, WalkCutShortIsNotCached) {
  auto dict = open();
  const uint16_t nihao[] = {kNI, kHAO};
  for (int i = 0; i < 5; ++i) {
    const char16_t text[] = {static_cast<char16_t>(0x4F60 + i), u'好', 0};
    dict->put_lemma(text, nihao, 2, 1);
  }
  LmaPsbItem items[8];
  EXPECT_EQ(dict->get_lpis(nihao, 2, items, 2), 2u);
  EXPECT_EQ(dict->get_lpis(nihao, 2, items, 8), 5u);
  EXPECT_EQ(dict->get_lpis(nihao, 2, items, 8), 5u);  // now from the hit cache
  const uint16_t nothing[] = {kZhONG, kZhONG};
  EXPECT_EQ(dict->get_lpis(nothing, 2, items, 8), 0u);
  EXPECT_EQ(dict->get_lpis(nothing, 2, items, 8), 0u);  // from the miss cache
  const uint16_t zz[] = {kZhONG, kZhONG};
  dict->put_lemma(u"重重", zz, 2, 1);  // adding clears the caches
  EXPECT_EQ(dict->get_lpis(nothing, 2, items, 8), 1u);
}

TEST_F(UserDictTest, AtMost301ItemsPerLookup) {
  auto dict = open();
  const uint16_t ni[] = {kNI};
  for (int i = 0; i < 320; ++i) {
    const char16_t text[] = {static_cast<char16_t>(0x4E00 + i), 0};
    ASSERT_NE(dict->put_lemma(text, ni, 1, 1), 0u);
  }
  std::vector<LmaPsbItem> items(400);
  EXPECT_EQ(dict->get_lpis(ni, 1, items.data(), items.size()), 301u);
}

// A write that fails (the file size limit stands in for a full disk) keeps the changes in
// memory with the reason, and the next save writes them.
TEST_F(UserDictTest, FailedWriteKeepsTheChanges) {
  auto dict = open();
  const uint16_t nihao[] = {kNI, kHAO};
  dict->put_lemma(u"你好", nihao, 2, 1);
  {
    testing_support::WriteLimit full(40);
    dict->flush_cache();
  }
  EXPECT_EQ(dict->state(), UserDict::kStateLemmasAdded);
  EXPECT_NE(dict->save_failure().find("cannot write"), std::string::npos) << dict->save_failure();
  EXPECT_EQ(dict->number_of_lemmas(), 1u);
  EXPECT_EQ(read_bytes(path_), empty_file());
  dict->flush_cache();
  EXPECT_EQ(dict->state(), UserDict::kStateSynced);
  EXPECT_EQ(dict->save_failure(), "");
  EXPECT_EQ(dict->number_of_lemmas(), 1u);
  dict->close_dict();
  EXPECT_EQ(open()->number_of_lemmas(), 1u);
}

// A close whose write fails (the file size limit again) keeps the changes for the process's
// next load of the file: a decoder closed and opened again while the disk is full loses
// nothing, and the next save once there is room writes it. Another file takes nothing in.
TEST_F(UserDictTest, WhatAFailedCloseKeepsTheNextLoadTakesIn) {
  auto dict = open();
  const uint16_t nihao[] = {kNI, kHAO};
  const uint16_t zhongguo[] = {kZhONG, kGUO};
  dict->put_lemma(u"你好", nihao, 2, 1);
  ASSERT_TRUE(dict->write_back());
  dict->put_lemma(u"中国", zhongguo, 2, 1);
  dict->put_lemma(u"你好", nihao, 2, 5);  // counted more
  auto other = std::make_unique<UserDict>();
  std::unique_ptr<UserDict> reopened;
  {
    testing_support::WriteLimit full(40);
    dict->close_dict();
    const fs::path other_path = dir_ / "other.dat";
    ASSERT_TRUE(other->load_dict(other_path.c_str(), kUserDictIdStart, kUserDictIdEnd));
    reopened = open();
  }
  EXPECT_EQ(other->number_of_lemmas(), 0u);
  ASSERT_EQ(reopened->number_of_lemmas(), 2u);
  EXPECT_GT(reopened->state(), UserDict::kStateSynced);
  ASSERT_TRUE(reopened->write_back()) << reopened->save_failure();
  reopened->close_dict();
  auto saved = open();
  EXPECT_EQ(saved->number_of_lemmas(), 2u);
  EXPECT_EQ(saved->state(), UserDict::kStateSynced);  // taken in once
  // 你好's new count came through: it ranks above 中国.
  LmaPsbItem items[4];
  ASSERT_EQ(saved->get_lpis(nihao, 2, items, 4), 1u);
  const uint16_t twice = items[0].psb;
  ASSERT_EQ(saved->get_lpis(zhongguo, 2, items, 4), 1u);
  EXPECT_LT(twice, items[0].psb);
}

// Nothing planted at a temporary's name stops the saves: a folder there is gone round through
// a name of the process's own, and what killed saves left under such names is cleared once
// their process is gone (a running one's stays).
TEST_F(UserDictTest, NothingAtATemporarysNameStopsTheSaves) {
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ASSERT_GT(dead, 0);
  ::waitpid(dead, nullptr, 0);
  const fs::path left = path_.string() + ".tmp." + std::to_string(dead) + ".1";
  const fs::path running = path_.string() + ".tmp." + std::to_string(::getppid()) + ".1";
  write_bytes(left, {1, 2, 3});
  write_bytes(running, {1, 2, 3});
  fs::create_directory(path_.string() + ".tmp");
  fs::create_directory(path_.string() + ".tmp/inside");
  auto dict = open();
  const uint16_t nihao[] = {kNI, kHAO};
  dict->put_lemma(u"你好", nihao, 2, 1);
  ASSERT_TRUE(dict->write_back()) << dict->save_failure();
  dict->close_dict();
  EXPECT_EQ(open()->number_of_lemmas(), 1u);
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(running));
  std::vector<std::string> own;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("usr_dict.dat.tmp." + std::to_string(::getpid()))) own.push_back(name);
  }
  EXPECT_TRUE(own.empty()) << own.front();
}

TEST_F(UserDictTest, FreshnessIgnoresTheWallClock) {
  // Every object reads the same fixed clock: only the order of loads and
  // writes may decide which changes win.
  const uint16_t nihao[] = {kNI, kHAO};
  const uint16_t zhongguo[] = {kZhONG, kGUO};
  {
    auto first = open();
    first->put_lemma(u"你好", nihao, 2, 1);
  }
  {
    auto second = open();
    EXPECT_EQ(second->number_of_lemmas(), 1u);
    second->put_lemma(u"中国", zhongguo, 2, 1);
  }
  auto reader = open();
  EXPECT_EQ(reader->number_of_lemmas(), 2u);

  // Another object's later write wins; the stale one reloads on lookup.
  auto stale = open();
  {
    auto writer = open();
    const uint16_t ma[] = {kMA};
    writer->put_lemma(u"吗", ma, 1, 1);
  }
  LmaPsbItem item;
  const uint16_t ma[] = {kMA};
  EXPECT_EQ(stale->get_lpis(ma, 1, &item, 1), 1u);
  EXPECT_EQ(stale->number_of_lemmas(), 3u);
}

// Objects that loaded the file before another saved (as two processes on one home do): each
// save takes in what the others saved since its load, so none drops what another learned,
// and the counts each added are all kept. Ids given out stay as they were.
TEST_F(UserDictTest, ASaveKeepsWhatOthersSavedSinceItsLoad) {
  const uint16_t nihao[] = {kNI, kHAO};
  const uint16_t zhongguo[] = {kZhONG, kGUO};
  const uint16_t ma[] = {kMA};
  const uint16_t baba[] = {kBA, kBA};
  LemmaIdType hao = 0;
  {
    auto first = open();
    hao = first->put_lemma(u"你好", nihao, 2, 1);
  }
  auto late = open();
  auto early = open();
  auto third = open();
  early->put_lemma(u"中国", zhongguo, 2, 1);
  early->update_lemma(hao, 2, true);
  ASSERT_TRUE(early->close_dict());
  const LemmaIdType mine = late->put_lemma(u"吗", ma, 1, 1);
  late->update_lemma(hao, 1, true);
  ASSERT_TRUE(late->write_back());
  EXPECT_EQ(text_of(*late, mine), u"吗");
  EXPECT_EQ(text_of(*late, hao), u"你好");
  third->put_lemma(u"爸爸", baba, 2, 3);
  ASSERT_TRUE(third->close_dict());
  late->close_dict();

  auto reader = open();
  EXPECT_EQ(reader->number_of_lemmas(), 4u);
  LmaPsbItem item;
  for (const auto& [splids, len] : {std::pair{nihao, 2}, {zhongguo, 2}, {ma, 1}, {baba, 2}}) {
    EXPECT_EQ(reader->get_lpis(splids, static_cast<uint16_t>(len), &item, 1), 1u);
  }
  // 你好 1 + 2 + 1, 中国 1, 吗 1, 爸爸 3.
  EXPECT_EQ(reader->get_total_lemma_count(), 9u);
  reader->close_dict();

  // A lemma another removed stays removed; one this object learned stays learned.
  auto remover = open();
  auto learner = open();
  const LemmaIdType gone = remover->get_lemma_id(u"中国", zhongguo, 2);
  ASSERT_NE(gone, 0u);
  EXPECT_TRUE(remover->remove_lemma(gone));
  remover->close_dict();
  const uint16_t nin[] = {kNIN};
  learner->put_lemma(u"您", nin, 1, 1);
  learner->close_dict();
  auto after = open();
  EXPECT_EQ(after->get_lpis(zhongguo, 2, &item, 1), 0u);
  EXPECT_EQ(after->get_lpis(nin, 1, &item, 1), 1u);
  EXPECT_EQ(after->get_lpis(nihao, 2, &item, 1), 1u);
}

// Each step of a save at which another writer may come in between.
const char* const kSaveSteps[] = {"read", "merged", "written"};

// Another writer that went on without the lock replaces the file at each step of a save:
// the save renames only over the file it merged, so it merges that one again, and every
// word and count of both is kept.
TEST_F(UserDictTest, ASaveRenamesOnlyOverTheFileItMerged) {
  const uint16_t nihao[] = {kNI, kHAO};
  const uint16_t zhongguo[] = {kZhONG, kGUO};
  const uint16_t ma[] = {kMA};
  LmaPsbItem item;
  for (const char* step : kSaveSteps) {
    SCOPED_TRACE(step);
    fs::remove(path_);
    LemmaIdType hao = 0;
    {
      auto first = open();
      hao = first->put_lemma(u"你好", nihao, 2, 1);
    }
    // The other writer's file: the same start, with 吗 learned and 你好 picked twice.
    const fs::path peer_dir = dir_ / "peer";
    fs::create_directories(peer_dir);
    fs::copy_file(path_, peer_dir / "usr_dict.dat", fs::copy_options::overwrite_existing);
    {
      auto peer = std::make_unique<UserDict>();
      peer->set_clock([] { return kNow; });
      ASSERT_TRUE(
          peer->load_dict((peer_dir / "usr_dict.dat").c_str(), kUserDictIdStart, kUserDictIdEnd));
      peer->put_lemma(u"吗", ma, 1, 1);
      peer->update_lemma(hao, 2, true);
    }
    const std::vector<uint8_t> theirs = read_bytes(peer_dir / "usr_dict.dat");

    auto dict = open();
    dict->put_lemma(u"中国", zhongguo, 2, 1);
    dict->update_lemma(hao, 1, true);
    int came_in = 0;
    UserDict::set_save_step_hook([&](const char* at) {
      if (came_in > 0 || std::strcmp(at, step) != 0) return;
      ++came_in;
      write_bytes(path_.string() + ".peer", theirs);
      fs::rename(path_.string() + ".peer", path_);
    });
    const bool saved = dict->write_back();
    UserDict::set_save_step_hook({});
    ASSERT_TRUE(saved) << dict->save_failure();
    EXPECT_EQ(came_in, 1);
    dict->close_dict();

    auto reader = open();
    EXPECT_EQ(reader->number_of_lemmas(), 3u);
    for (const auto& [splids, len] : {std::pair{nihao, 2}, {zhongguo, 2}, {ma, 1}}) {
      EXPECT_EQ(reader->get_lpis(splids, static_cast<uint16_t>(len), &item, 1), 1u);
    }
    // 你好 1 + 2 + 1, 中国 1, 吗 1.
    EXPECT_EQ(reader->get_total_lemma_count(), 6u);
  }
}

// Given a lock and a writer (as the layer above gives its own), every save takes that lock and
// writes through that writer, asking right before each rename whether the file is the one it
// merged; a lock another program holds writes nothing, and the end keeps the words in a journal
// written through the same writer.
TEST_F(UserDictTest, SavesGoThroughTheLockAndWriterGiven) {
  const uint16_t nihao[] = {kNI, kHAO};
  const uint16_t ma[] = {kMA};
  std::vector<std::string> locked;
  std::vector<std::string> committed;
  int lock_state = 1;
  UserDictFiles files;
  files.lock = [&](const std::string& lock_path, int* state) {
    locked.push_back(lock_path);
    *state = lock_state;
    return std::shared_ptr<void>();
  };
  files.commit_if = [&](const std::string& path, const std::vector<uint8_t>& bytes,
                        const std::function<bool()>& unchanged, std::string* error) {
    committed.push_back(path);
    const std::string tmp = path + ".given";
    std::ofstream(tmp, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!unchanged()) {
      fs::remove(tmp);
      return 0;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
      *error = "cannot rename";
      return -1;
    }
    return 1;
  };
  UserDict::set_files(files);
  {
    auto dict = open();
    dict->put_lemma(u"你好", nihao, 2, 1);
    ASSERT_TRUE(dict->write_back()) << dict->save_failure();
    const std::string lock = (dir_ / ".usr_dict.dat.lock").string();
    EXPECT_EQ(locked.back(), lock);
    EXPECT_EQ(committed.back(), path_.string());
    // Held by another: nothing is written, and at the end a journal keeps the word.
    lock_state = 0;
    const size_t commits = committed.size();
    dict->put_lemma(u"吗", ma, 1, 1);
    EXPECT_FALSE(dict->write_back());
    EXPECT_NE(dict->save_failure().find("holds its lock"), std::string::npos);
    EXPECT_EQ(committed.size(), commits);
    dict->close_dict();
    ASSERT_EQ(committed.size(), commits + 1);
    EXPECT_NE(committed.back().find("usr_dict.dat.pending."), std::string::npos);
  }
  // Free again: the next save takes the journal in.
  lock_state = 1;
  {
    auto dict = open();
    dict->put_lemma(u"你好", nihao, 2, 1);
    ASSERT_TRUE(dict->write_back()) << dict->save_failure();
  }
  UserDict::set_files({});
  auto reader = open();
  LmaPsbItem item;
  EXPECT_EQ(reader->get_lpis(ma, 1, &item, 1), 1u);
  EXPECT_EQ(reader->get_lpis(nihao, 2, &item, 1), 1u);
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().filename().string().find("pending"), std::string::npos);
  }
}

// A program stopped at each step of its save (holding the lock) and let go after another
// tried to save: the other writes nothing past its wait and keeps what it learned, a third
// that ends meanwhile keeps its words in a journal, the stopped one's rename lands whole,
// and the other's next save holds all three programs' words.
TEST_F(UserDictTest, AStoppedSaverLetGoLosesNothing) {
  const uint16_t nihao[] = {kNI, kHAO};
  const uint16_t nin[] = {kNIN};
  const uint16_t zhongguo[] = {kZhONG, kGUO};
  const uint16_t ma[] = {kMA};
  LmaPsbItem item;
  for (const char* step : kSaveSteps) {
    SCOPED_TRACE(step);
    fs::remove(path_);
    {
      auto first = open();
      first->put_lemma(u"你好", nihao, 2, 1);
    }
    auto other = open();
    other->put_lemma(u"吗", ma, 1, 1);
    const pid_t saver = ::fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
      UserDict dict;
      dict.set_clock([] { return kNow; });
      if (!dict.load_dict(path_.c_str(), kUserDictIdStart, kUserDictIdEnd)) ::_exit(2);
      dict.put_lemma(u"中国", zhongguo, 2, 1);
      UserDict::set_save_step_hook([step](const char* at) {
        if (std::strcmp(at, step) == 0) ::raise(SIGSTOP);
      });
      ::_exit(dict.write_back() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(saver, &status, WUNTRACED), saver);
    ASSERT_TRUE(WIFSTOPPED(status));
    EXPECT_FALSE(other->write_back());
    EXPECT_NE(other->save_failure().find("holds its lock"), std::string::npos);
    // A third ends meanwhile: what it learned goes into a journal of its own.
    {
      auto leaving = open();
      leaving->put_lemma(u"您", nin, 1, 1);
      leaving->close_dict();
    }
    ::kill(saver, SIGCONT);
    ASSERT_EQ(::waitpid(saver, &status, 0), saver);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(other->write_back()) << other->save_failure();
    other->close_dict();

    auto reader = open();
    EXPECT_EQ(reader->number_of_lemmas(), 4u);
    for (const auto& [splids, len] : {std::pair{nihao, 2}, {zhongguo, 2}, {ma, 1}, {nin, 1}}) {
      EXPECT_EQ(reader->get_lpis(splids, static_cast<uint16_t>(len), &item, 1), 1u);
    }
    for (const auto& entry : fs::directory_iterator(dir_)) {
      EXPECT_EQ(entry.path().filename().string().find("pending"), std::string::npos)
          << entry.path();
    }
  }
}

TEST_F(UserDictTest, PredictAndRemove) {
  auto dict = open();
  const uint16_t nihao[] = {kNI, kHAO};
  const uint16_t nima[] = {kNI, kMA};
  const LemmaIdType hao = dict->put_lemma(u"你好", nihao, 2, 1);
  dict->put_lemma(u"你吗", nima, 2, 1);
  NPredictItem items[4];
  ASSERT_EQ(dict->predict(u"你", 1, items, 4, 0), 2u);
  EXPECT_EQ(items[0].his_len, 1);
  EXPECT_EQ(items[0].pre_hzs[0], u'吗');  // 吗 (5417) sorts before 好 (597D)
  EXPECT_EQ(items[1].pre_hzs[0], u'好');
  EXPECT_TRUE(dict->remove_lemma(hao));
  EXPECT_FALSE(dict->remove_lemma(hao));
  EXPECT_EQ(dict->predict(u"你", 1, items, 4, 0), 1u);
  LmaPsbItem item;
  EXPECT_EQ(dict->get_lpis(nihao, 2, &item, 1), 0u);
  dict->close_dict();
  auto again = open();
  EXPECT_EQ(again->number_of_lemmas(), 2u);  // removed lemmas stay in the file
  EXPECT_EQ(again->get_lpis(nihao, 2, &item, 1), 0u);
}

}  // namespace
}  // namespace pavona::engine
