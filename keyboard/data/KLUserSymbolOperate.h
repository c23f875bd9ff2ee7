#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pavona {

class KLSQLiteDatabase;

/// Use counts of the symbols of the key panels, in "user_symbol.sqlite" (tables
/// `chinesesymbol` and `englishsymbol`). Symbols of one pair group are listed with the same
/// count so that they sort together. Class operations over one shared handle, called on the
/// main thread. While another program holds the store, every change (a use counted, a pair
/// recalculation) is kept, in order, in memory and in a journal of this program's own, and
/// written by a queue of the store's own once the store is free, or by the next program to
/// open it when this one ends first: the handle is locked between the two.
class KLUserSymbolOperate {
 public:
  /// The shared handle, opened on first use (the seed is copied when the file is missing) and
  /// kept open; opened again when the home folder has moved. nullptr when it cannot be opened.
  static KLSQLiteDatabase* dataBase();

  /// Counts one use of a Chinese symbol: +1 on its row, or a new row with `initialCount` and
  /// no pair group. While another program holds the store the use is kept (in memory and in
  /// a journal of this program's own) and counted once the store is free, or by the next
  /// program to open it; nothing waits for the holder. False without a database or when the
  /// statement fails for another reason.
  static bool insertChineseSymbolWithFeq(const std::string& symbol, int initialCount);
  /// The same on the English table.
  static bool insertEnglishSymbolWithFeq(const std::string& symbol, int initialCount);

  /// The Chinese symbols, most used first (after the pair recalculation);
  /// std::nullopt without a database.
  static std::optional<std::vector<std::string>> getChineseSymbolArray();
  /// The English symbols, most used first; std::nullopt without a database.
  static std::optional<std::vector<std::string>> getEnglishSymbolArray();

  /// Gives every member of pair groups 1, 2, 3 ... the group's highest count, stopping at
  /// the first group number without rows. Kept like a use while another program holds the
  /// store.
  static void reCacChineseFeqWithPair();
  static void reCacEnglishFeqWithPair();

  /// The other member of the symbol's pair group in the Chinese table; "" when the symbol is
  /// unknown, has no pair group, or is alone in it.
  static std::string getPairSymbolBySymbol(const std::string& symbol);
};

}  // namespace pavona
