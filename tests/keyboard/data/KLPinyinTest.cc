/*
 * Tests KLPinyin records and their two comparators. sortedFrequencies builds records from optional
 * weights, stable-sorts them with pinyinComparator and returns each frequencyValue, so orders
 * compare as plain numbers. The expected order is positive weights from highest down, then zero or
 * absent, then negative weights from most negative up. Equal weights keep their input order. The
 * string comparator puts longer strings first and compares ties without regard to case.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard/data/KLPinyin.h"

namespace pavona {
namespace {

std::vector<std::int64_t> sortedFrequencies(const std::vector<std::optional<std::int64_t>>& input) {
  KLPinyinList list;
  for (const auto& f : input) {
    auto record = KLPinyin::create();
    // An absent frequency stays nullopt on the record, and frequencyValue reads it as 0, as the
    // fresh-record test checks.
    record->setFrequency(f);
    list.push_back(record);
  }
  std::stable_sort(list.begin(), list.end(), KLPinyin::pinyinComparator());
  std::vector<std::int64_t> out;
  for (const auto& r : list) out.push_back(r->frequencyValue());
  return out;
}

TEST(KLPinyinTest, FreshRecordIsEmptyAndReadsAsZero) {
  KLPinyin record;
  EXPECT_EQ(record.pinyin(), "");
  EXPECT_FALSE(record.frequency().has_value());
  EXPECT_EQ(record.frequencyValue(), 0);
  EXPECT_EQ(record.possibility(), 0.0f);
}

TEST(KLPinyinTest, FrequencyOrderPositiveThenZeroThenNegative) {
  EXPECT_EQ(sortedFrequencies({5, -2, 9, -7, 1}), (std::vector<std::int64_t>{9, 5, 1, -7, -2}));
  // Absent and zero sit between the positive and the negative weights.
  EXPECT_EQ(sortedFrequencies({-3, std::nullopt, 4, 0, -8, 2}),
            (std::vector<std::int64_t>{4, 2, 0, 0, -8, -3}));
}

TEST(KLPinyinTest, FrequencyComparatorIsAStrictOrder) {
  const std::vector<std::int64_t> values{7, 1, 0, -1, -9};
  const auto before = KLPinyin::pinyinComparator();
  for (auto a : values) {
    for (auto b : values) {
      SCOPED_TRACE(std::to_string(a) + " vs " + std::to_string(b));
      auto ra = KLPinyin::create("a", a);
      auto rb = KLPinyin::create("b", b);
      if (a == b) {
        EXPECT_FALSE(before(ra, rb));
      } else {
        // With a and b distinct, exactly one direction must be true. Together with the a == b
        // branch, this checks that the comparator is a strict weak order over different records.
        EXPECT_NE(before(ra, rb), before(rb, ra));  // exactly one comes first
      }
    }
  }
  // A fresh record compares as frequency 0.
  EXPECT_FALSE(before(KLPinyin::create(), KLPinyin::create("z", 0)));
  EXPECT_FALSE(before(KLPinyin::create("z", 0), KLPinyin::create()));
}

TEST(KLPinyinTest, EqualFrequenciesKeepIncomingOrder) {
  KLPinyinList list{KLPinyin::create("b", 3), KLPinyin::create("a", 3), KLPinyin::create("c", 8),
                    KLPinyin::create("d", 3)};
  std::stable_sort(list.begin(), list.end(), KLPinyin::pinyinComparator());
  std::string order;
  for (const auto& r : list) order += r->pinyin();
  // "c" (weight 8) comes first. "b", "a" and "d" share weight 3 and keep their incoming order, not
  // an alphabetical one.
  EXPECT_EQ(order, "cbad");
}

TEST(KLPinyinTest, StringComparatorLongestFirstThenCaseInsensitive) {
  std::vector<std::string> strings{"xian", "a", "xi'an", "XIAN", "b", "Ab"};
  std::stable_sort(strings.begin(), strings.end(), KLPinyin::pinyinStringComparator());
  // "xi'an" (five characters) comes before the four-character strings. "xian" and "XIAN" compare
  // equal and so keep their input order. "Ab" leads "a" by length, and "a" comes before "b"
  // ignoring case.
  EXPECT_EQ(strings, (std::vector<std::string>{"xi'an", "xian", "XIAN", "Ab", "a", "b"}));
  const auto before = KLPinyin::pinyinStringComparator();
  EXPECT_FALSE(before("xian", "XIAN"));
  EXPECT_FALSE(before("XIAN", "xian"));
}

}  // namespace
}  // namespace pavona
