// Prints how long the user word store takes to learn and to look up words in a store that
// already holds many rows: a look-up runs on every 26-key keystroke.

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "keyboard/data/KLSQLiteDatabase.h"
#include "keyboard/data/KLStoreDatabase.h"
#include "keyboard/data/KLUserDictOperate.h"
#include "keyboard/data/KLUserSymbolOperate.h"
#include "platform/Bundle.h"
#include "platform/TemporaryHome.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string randomKey(std::mt19937& random) {
  static const char* kSyllables[] = {"ni",  "hao", "shi", "jian",  "wo",  "men", "zhong", "guo",
                                     "ren", "da",  "xue", "sheng", "hua", "kai", "xin",   "ri"};
  std::string key;
  const int syllables = 1 + static_cast<int>(random() % 3);
  for (int i = 0; i < syllables; ++i) {
    if (i > 0) key += "'";
    key += kSyllables[random() % 16];
  }
  return key;
}

}  // namespace

int main() {
  using pavona::KLUserDictOperate;
  pavona::platform::TemporaryHome home;
  std::mt19937 random(7);
  constexpr int kRows = 5000;
  constexpr int kLookups = 2000;

  auto start = Clock::now();
  for (int i = 0; i < kRows; ++i) {
    pavona::KLUserWordRow row;
    row.hanzi = "词" + std::to_string(i);
    row.pingyin = randomKey(random);
    row.time = 1'700'000'000 + i;
    KLUserDictOperate::insertDataToWordList(row, i % 2);
  }
  const double learn = millisecondsSince(start);

  std::vector<std::string> keys;
  for (int i = 0; i < kLookups; ++i) keys.push_back(randomKey(random));
  start = Clock::now();
  std::size_t found = 0;
  for (const auto& key : keys) found += KLUserDictOperate::getWordArrayByPingyin(key, 0).size();
  const double lookup = millisecondsSince(start);

  start = Clock::now();
  for (int i = 0; i < 200; ++i) {
    pavona::KLUserWordRow row;
    row.hanzi = "词" + std::to_string(i);
    row.pingyin = "x";
    KLUserDictOperate::insertDataToWordList(row, i % 2);
  }
  const double relearn = millisecondsSince(start);

  // Every open checks the whole file: the seeds as shipped, and this store of kRows rows.
  auto openCost = [](const std::string& file) {
    constexpr int kOpens = 50;
    const auto begin = Clock::now();
    for (int i = 0; i < kOpens; ++i) pavona::KLSQLiteDatabase::open(file, nullptr, true);
    return millisecondsSince(begin) / kOpens;
  };
  const auto bundle = pavona::platform::Bundle::main();
  const double seedWord = openCost(bundle->pathForResource("user_word", "sqlite").value().string());
  const double seedSymbol =
      openCost(bundle->pathForResource("user_symbol", "sqlite").value().string());
  const double full = openCost(pavona::KLStoreDatabase::pathFor("user_word.sqlite").string());

  // A keystroke (a look-up) and a pick (a learning) while another program holds the store
  // (an exclusive lock, as one stopped in the middle of its commit), against the same with
  // the store free: the keyboard's thread must not wait for the holder.
  auto keystrokes = [&](int count) {
    const auto begin = Clock::now();
    for (int i = 0; i < count; ++i) {
      KLUserDictOperate::getWordArrayByPingyin(keys[static_cast<std::size_t>(i) % keys.size()], 0);
      if (i % 10 == 9) {
        pavona::KLUserWordRow row;
        row.hanzi = "选" + std::to_string(i);
        row.pingyin = "x";
        KLUserDictOperate::insertDataToWordList(row, 0);
      }
    }
    return millisecondsSince(begin) / count;
  };
  constexpr int kKeystrokes = 500;
  const double freeKeystroke = keystrokes(kKeystrokes);
  double heldKeystroke = 0;
  double firstHeld = 0;
  {
    const std::string file = pavona::KLStoreDatabase::pathFor("user_word.sqlite").string();
    sqlite3* holder = nullptr;
    sqlite3_open(file.c_str(), &holder);
    sqlite3_exec(holder, "begin exclusive", nullptr, nullptr, nullptr);
    firstHeld = keystrokes(10);
    heldKeystroke = keystrokes(kKeystrokes);
    sqlite3_exec(holder, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
  }

  // A removal while the store is held: kept in order with the learnings, never waited for.
  double heldRemoval = 0;
  {
    const std::string file = pavona::KLStoreDatabase::pathFor("user_word.sqlite").string();
    sqlite3* holder = nullptr;
    sqlite3_open(file.c_str(), &holder);
    sqlite3_exec(holder, "begin exclusive", nullptr, nullptr, nullptr);
    const auto begin = Clock::now();
    for (int i = 0; i < 50; ++i)
      KLUserDictOperate::removeDataFromWordList("选" + std::to_string(i));
    heldRemoval = millisecondsSince(begin) / 50;
    sqlite3_exec(holder, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
  }

  // A symbol picked (its use counted, then the list read again for the panel), free and held.
  using pavona::KLUserSymbolOperate;
  auto symbolPicks = [](int count) {
    const auto begin = Clock::now();
    for (int i = 0; i < count; ++i) {
      KLUserSymbolOperate::insertChineseSymbolWithFeq(i % 2 ? "，" : "。", 1);
      KLUserSymbolOperate::getChineseSymbolArray();
    }
    return millisecondsSince(begin) / count;
  };
  constexpr int kSymbolPicks = 200;
  KLUserSymbolOperate::getChineseSymbolArray();  // seeded and opened
  const double freeSymbol = symbolPicks(kSymbolPicks);
  double heldSymbol = 0;
  {
    const std::string file = pavona::KLStoreDatabase::pathFor("user_symbol.sqlite").string();
    sqlite3* holder = nullptr;
    sqlite3_open(file.c_str(), &holder);
    sqlite3_exec(holder, "begin exclusive", nullptr, nullptr, nullptr);
    symbolPicks(10);  // the first, which waits a statement's wait once
    heldSymbol = symbolPicks(kSymbolPicks);
    sqlite3_exec(holder, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
  }

  std::printf("user word store, %d rows\n", kRows);
  std::printf("  learn a new word:        %.3f ms each\n", learn / kRows);
  std::printf("  learn a known word:      %.3f ms each\n", relearn / 200);
  std::printf("  look up a 26-key key:    %.3f ms each (%.1f rows found on average)\n",
              lookup / kLookups, static_cast<double>(found) / kLookups);
  std::printf(
      "  open and check whole:    %.3f ms (shipped user_word), %.3f ms (shipped "
      "user_symbol), %.3f ms (%d rows)\n",
      seedWord, seedSymbol, full, kRows);
  std::printf(
      "  keystroke (look-up, a pick each tenth): %.3f ms free, %.3f ms held by another "
      "(the first ten: %.3f ms each)\n",
      freeKeystroke, heldKeystroke, firstHeld);
  std::printf("  removal while held:      %.3f ms each\n", heldRemoval);
  std::printf("user symbol store: a pick (count and list read) %.3f ms free, %.3f ms held\n",
              freeSymbol, heldSymbol);
  return 0;
}
