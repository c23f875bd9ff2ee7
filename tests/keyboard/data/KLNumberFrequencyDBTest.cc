/*
 * Tests KLNumberFrequencyDB, which looks up a digit string in a SQLite table and returns (reading,
 * weight) pairs. Each test builds its database in a fresh temporary folder at the path given by
 * file(), opens the reader on it, and checks what pairsForNumber returns. The cases cover how a
 * row's pairs end, how rows with the same digits are joined, a lock held by another connection, a
 * table without pair columns, and a missing or non-database file.
 */
#include <chrono>
#include <fstream>

#include <gtest/gtest.h>

#include "keyboard/data/KLNumberFrequencyDB.h"
#include "tests/keyboard/data/LockedDatabase.h"
#include "tests/keyboard/data/NineKeyFixtures.h"

namespace pavona {
namespace {

using Pairs = std::vector<KLNumberFrequencyDB::Pair>;

class KLNumberFrequencyDBTest : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return folder_.path() / "number_frequency.db"; }
  test::TempFolder folder_;
};

TEST_F(KLNumberFrequencyDBTest, ReadsPairsUpToTheFirstEmptyOne) {
  // As the cases below expect, a pair with a NULL reading or a zero weight ends its row. So "oh"
  // (weight 9, after "mi" at 0) is never returned, while a negative weight such as -20 does not
  // end the row.
  test::writeFrequencyDB(file(), {
                                     {"9426", {{"xian", 50}, {"xi'an", -20}, {std::nullopt, 7}}},
                                     {"64", {{"ni", 30}, {"mi", 0}, {"oh", 9}}},
                                     {"94", {{"xi", 40}, {"yi", 35}}},
                                     {"94", {{"zi", 3}, {"xi", 2}}},
                                     {"24", {{std::nullopt, 5}}},
                                 });
  KLNumberFrequencyDB db(file().string());
  ASSERT_TRUE(db.isOpen());
  struct Case {
    const char* digits;
    Pairs expected;
  };
  // Apostrophes in the query are dropped before the lookup, so "94'26" finds the "9426" row. The
  // two "94" rows come back joined in insertion order, and the repeated "xi" is kept.
  const Case cases[] = {
      {"9426", {{"xian", 50}, {"xi'an", -20}}},                // third reading NULL
      {"94'26", {{"xian", 50}, {"xi'an", -20}}},               // apostrophes ignored
      {"64", {{"ni", 30}}},                                    // second weight 0 ends the row
      {"94", {{"xi", 40}, {"yi", 35}, {"zi", 3}, {"xi", 2}}},  // rows in order
      {"24", {}},                                              // first pair empty
      {"2222", {}},                                            // unknown digits
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.digits);
    EXPECT_EQ(db.pairsForNumber(c.digits), c.expected);
  }
}

// A writer elsewhere holding the file for a moment makes the read wait, not come back empty.
TEST_F(KLNumberFrequencyDBTest, AReadWaitsForAnotherConnection) {
  test::writeFrequencyDB(file(), {{"9426", {{"xian", 50}}}});
  KLNumberFrequencyDB db(file().string());
  ASSERT_TRUE(db.isOpen());
  // The other connection keeps the lock for 300 ms, so the next expectation passes only if the
  // read waits out that hold instead of returning empty.
  test::LockedDatabase other(file(), std::chrono::milliseconds(300));
  ASSERT_TRUE(other.locked());
  EXPECT_EQ(db.pairsForNumber("9426"), (Pairs{{"xian", 50}}));
}

TEST_F(KLNumberFrequencyDBTest, TableWithoutPairColumnsGivesNothing) {
  {
    SQLite::Database raw(file().string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    raw.exec("CREATE TABLE py_number_freq (py_number TEXT, note TEXT)");
    raw.exec("INSERT INTO py_number_freq VALUES ('94', 'xi')");
  }
  KLNumberFrequencyDB db(file().string());
  EXPECT_TRUE(db.pairsForNumber("94").empty());
}

TEST_F(KLNumberFrequencyDBTest, MissingOrBrokenFileReadsAsEmpty) {
  {
    KLNumberFrequencyDB missing(file().string());
    EXPECT_FALSE(missing.isOpen());
    EXPECT_TRUE(missing.pairsForNumber("9426").empty());
    EXPECT_FALSE(std::filesystem::exists(file()));  // never creates the file
  }
  std::ofstream(file()) << "this is not a database, just text long enough to be read";
  KLNumberFrequencyDB broken(file().string());
  EXPECT_TRUE(broken.pairsForNumber("9426").empty());
}

}  // namespace
}  // namespace pavona
