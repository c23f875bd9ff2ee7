#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pavona {

class KLSQLiteDatabase;

/// Use counts of the symbols of the key panels, in "user_symbol.sqlite" (tables
/// `chinesesymbol` and `englishsymbol`). Symbols of one pair group are listed with the same
/// count so that they sort together. Class operations over one shared handle.
/// Main thread only: the handle is not locked.
class KLUserSymbolOperate {
 public:
  /// The shared handle, opened on first use (the seed is copied when the file is missing) and
  /// kept open; opened again when the home folder has moved. nullptr when it cannot be opened.
  static KLSQLiteDatabase* dataBase();

  /// Counts one use of a Chinese symbol: +1 on its row, or a new row with `initialCount` and
  /// no pair group. False without a database or when the statement fails.
  static bool insertChineseSymbolWithFeq(const std::string& symbol, int initialCount);
  /// The same on the English table.
  static bool insertEnglishSymbolWithFeq(const std::string& symbol, int initialCount);

  /// The Chinese symbols, most used first (after the pair recalculation);
  /// std::nullopt without a database.
  static std::optional<std::vector<std::string>> getChineseSymbolArray();
  /// The English symbols, most used first; std::nullopt without a database.
  static std::optional<std::vector<std::string>> getEnglishSymbolArray();

  /// Gives every member of pair groups 1, 2, 3 ... the group's highest count, stopping at
  /// the first group number without rows.
  static void reCacChineseFeqWithPair();
  static void reCacEnglishFeqWithPair();

  /// The other member of the symbol's pair group in the Chinese table; "" when the symbol is
  /// unknown, has no pair group, or is alone in it.
  static std::string getPairSymbolBySymbol(const std::string& symbol);
};

}  // namespace pavona
