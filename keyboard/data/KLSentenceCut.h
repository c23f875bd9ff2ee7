#pragma once
// Where the first candidate of a long composition ends. The engine decodes at most nine
// syllables and 39 letters; when the typed letters go on past that, its sentence ends with a
// word cut short at the limit (北京天 of 北京天安门). The first candidate then stops between
// words before the cut, and every letter after it stays for the next composition, which is
// searched again at once. When the composition ends within what the engine decodes, nothing is
// cut.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pavona {

class KLSentenceCut {
 public:
  /// Where one word of the sentence starts: its first syllable, and its first letter in the
  /// engine's pinyin (apostrophes count).
  struct WordStart {
    int32_t syllable = 0;
    int32_t letter = 0;
    bool operator==(const WordStart&) const = default;
  };

  /// The words of a sentence that the first candidate keeps.
  struct Cut {
    std::string hanzi;   // UTF-8
    std::string pinyin;  // the engine's pinyin they cover, without a trailing apostrophe
    int32_t length = 0;  // letters of the engine's pinyin they cover (apostrophes count)
    bool operator==(const Cut&) const = default;
  };

  /// The rule on its own: the words but the last two, or but the last when the one before it
  /// is the first word or starts inside the first `fixedSyllables` (the user's choices).
  /// `sentence` is the whole-sentence text (one UTF-16 unit per syllable), `words` the n + 1
  /// starts of its words (the last is the end), `pinyin` the engine's decoded pinyin. Nothing
  /// when there are fewer than two words, when the last word starts inside the fixed
  /// syllables, or when the text, the words and the pinyin do not agree.
  static std::optional<Cut> beforeTheLimit(std::u16string_view sentence,
                                           const std::vector<WordStart>& words,
                                           std::string_view pinyin, int32_t fixedSyllables = 0);

  /// The current search's first candidate, cut, when `typedLetters` (apostrophes not
  /// counted) go on past the letters the engine decoded; nothing when the composition ends
  /// within them or no cut applies. Words that start inside the engine's fixed syllables, or
  /// before syllable `fixedSyllables`, are kept. Takes the engine lock; on the nine-key road it
  /// reads the sentence of the last pinyin string searched.
  static std::optional<Cut> ofCurrentSearch(std::size_t typedLetters,
                                            std::size_t fixedSyllables = 0);
};

}  // namespace pavona
