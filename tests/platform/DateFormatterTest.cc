/*
 * Checks DateFormatter's pattern output, AM/PM symbols, per-formatter and default time zones,
 * parsing and local day numbers. The fixture pins the default zone for every test, so each
 * expected string follows from the two fixed instants below.
 */
#include <gtest/gtest.h>

#include "platform/DateFormatter.h"

namespace pavona::platform {
namespace {

class DateFormatterTest : public ::testing::Test {
 protected:
  // Pinning the zone keeps the expected local times independent of the machine running the tests;
  // the destructor sets the default back for later suites.
  DateFormatterTest() { DateFormatter::setDefaultTimeZone("Asia/Shanghai"); }
  ~DateFormatterTest() override { DateFormatter::setDefaultTimeZone(""); }
};

// 2017-07-14 02:40:00 UTC = 10:40 in Shanghai; 2017-01-02 15:04:05 UTC = 23:04 there.
constexpr double kSummer = 1'500'000'000;
constexpr double kWinter = 1'483'369'445;

TEST_F(DateFormatterTest, FormatsThePatternsInLocalTime) {
  struct Case {
    const char* pattern;
    double date;
    const char* text;
  };
  const Case cases[] = {
      {"yyyyMMddHHmm", kSummer, "201707141040"},
      {"HH:mm", kWinter, "23:04"},
      {"hh:mm", kWinter, "11:04"},
      {"M月d日", kWinter, "1月2日"},
      {"yyyy年M月d日", kSummer, "2017年7月14日"},
      {"yyyy-MM-dd HH:mm:ss", kWinter, "2017-01-02 23:04:05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(DateFormatter(c.pattern).stringFromDate(c.date), c.text);
  }
}

TEST_F(DateFormatterTest, AmPmSymbolsCanBeSet) {
  DateFormatter f("hh:mm a");
  EXPECT_EQ(f.stringFromDate(kWinter), "11:04 下午");
  f.setAMSymbol("AM");
  f.setPMSymbol("PM");
  // With the symbols replaced, kWinter's 23:04 prints as 11:04 PM, and kSummer's 10:40 falls
  // before noon and takes AM.
  EXPECT_EQ(f.stringFromDate(kWinter), "11:04 PM");
  EXPECT_EQ(f.stringFromDate(kSummer), "10:40 AM");
}

TEST_F(DateFormatterTest, TimeZoneIsInjectable) {
  EXPECT_EQ(DateFormatter("HH:mm", "UTC").stringFromDate(kSummer), "02:40");
  EXPECT_EQ(DateFormatter("HH:mm", "America/New_York").stringFromDate(kSummer), "22:40");
  DateFormatter::setDefaultTimeZone("UTC");
  EXPECT_EQ(DateFormatter("M月d日").stringFromDate(kWinter), "1月2日");
  EXPECT_EQ(DateFormatter("HH:mm", "No/Such_Zone").stringFromDate(kSummer), "02:40");  // UTC
}

TEST_F(DateFormatterTest, ParsesWhatItWritesAndRejectsTheRest) {
  DateFormatter f("yyyyMMddHHmm");
  // Parsing happens in the default Shanghai zone: 2017-07-14 10:40 local is 02:40 UTC, which gives
  // back exactly kSummer. Anything that does not fill the pattern fully, including trailing text,
  // gives no value.
  EXPECT_EQ(f.dateFromString("201707141040"), kSummer);
  EXPECT_FALSE(f.dateFromString("2017-07-14"));
  EXPECT_FALSE(f.dateFromString(""));
  EXPECT_FALSE(f.dateFromString("201707141040x"));
}

TEST_F(DateFormatterTest, DayNumberFollowsTheLocalCalendar) {
  // 23:04 and 00:30 next morning in Shanghai are one day apart, though 85 minutes.
  EXPECT_EQ(DateFormatter::dayNumber(kWinter + 86 * 60) - DateFormatter::dayNumber(kWinter), 1);
  EXPECT_EQ(DateFormatter::dayNumber(kWinter, "UTC"),
            DateFormatter::dayNumber(kWinter + 86 * 60, "UTC"));
  // The epoch itself is day 0 in UTC, which anchors the numbering.
  EXPECT_EQ(DateFormatter::dayNumber(0, "UTC"), 0);
}

}  // namespace
}  // namespace pavona::platform
