#pragma once
// Offers English words among the Chinese candidates: the words that the same keypad
// digits (nine-key) or the same letters (26-key) spell go in behind the leading
// candidates that cover the whole input. The word list is the bundle's
// "en_word.plist": keypad digits -> [{word: frequency}] in display order.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "keyboard/data/KLCandidateList.h"

namespace pavona {

class KLEnglishOperator {
 public:
  /// One entry of the word list.
  struct Entry {
    std::string word;  // as inserted, capitals kept
    int64_t frequency = 0;
  };

  /// Nine-key: the words listed under the digits become words (hanzi the word, numberChar
  /// the digits, possibility the frequency, position -1, english, data type 3) and go in
  /// behind the leading full-pinyin candidates. Returns the same list.
  static KLCandidateListRef insertEnglishStringOfNumberString(KLCandidateListRef list,
                                                              const std::string& digits);
  /// 26-key: the words under the letters' keypad digits that equal the letters (case
  /// ignored) go in, as plain words with position -1, behind the leading candidates whose
  /// text is at least as long as the first one's. Returns the same list.
  static KLCandidateListRef insertEnglishStringOfPinyinString(KLCandidateListRef list,
                                                              const std::string& letters);

  /// The words under the digits; empty when the list is missing or has none. The list
  /// is read on the first call that finds it (once, whatever the threads); while it is
  /// missing or unreadable every call tries again.
  static std::vector<Entry> wordsForDigits(std::string_view digits);
  /// Reads the list now unless it is loaded (the keyboard does so before the first
  /// keystroke needs it); whether it is loaded.
  static bool loadWordList();
  /// Tests: forgets the loaded list so that the next call reads the bundle again.
  static void reloadWordList();
};

}  // namespace pavona
