#include "keyboard/data/KLSentenceCut.h"

#include <algorithm>

#include "engine/im.h"
#include "keyboard/data/KLEngineDecoder.h"

namespace pavona {
namespace {

// More words than the engine's pinyin has letters cannot occur.
constexpr std::size_t kMaxWords = 40;
// The engine's longest sentence (39 syllables) fits.
constexpr std::size_t kSentenceUnits = 250;

}  // namespace

std::optional<KLSentenceCut::Cut> KLSentenceCut::beforeTheLimit(std::u16string_view sentence,
                                                                const std::vector<WordStart>& words,
                                                                std::string_view pinyin,
                                                                int32_t fixedSyllables) {
  if (words.size() < 3) return std::nullopt;
  // The starts must climb from the beginning to the end of the sentence and its pinyin.
  if (words.front() != WordStart{} ||
      words.back().syllable != static_cast<int32_t>(sentence.size()) ||
      words.back().letter > static_cast<int32_t>(pinyin.size()))
    return std::nullopt;
  for (std::size_t k = 1; k < words.size(); ++k) {
    if (words[k].syllable <= words[k - 1].syllable || words[k].letter <= words[k - 1].letter)
      return std::nullopt;
  }
  // The last word is usually cut short at the limit, and the one before it was picked to fit
  // that stub without the letters after it (王 + 那 for 往哪): both go to the next composition,
  // which decodes them with what follows. A word the user fixed stays, and so does the first.
  std::size_t kept = words.size() - 2;
  if (words[kept].syllable < fixedSyllables) return std::nullopt;
  if (kept > 1 && words[kept - 1].syllable >= fixedSyllables) --kept;
  const WordStart& last = words[kept];
  auto hanzi = KLEngineText::toUtf8(std::u16string(sentence.substr(0, last.syllable)).c_str());
  if (!hanzi) return std::nullopt;
  std::string covered(pinyin.substr(0, static_cast<std::size_t>(last.letter)));
  while (!covered.empty() && covered.back() == '\'') covered.pop_back();
  return Cut{std::move(*hanzi), std::move(covered), last.letter};
}

std::optional<KLSentenceCut::Cut> KLSentenceCut::ofCurrentSearch(std::size_t typedLetters,
                                                                 std::size_t fixedSyllables) {
  engine::ImLock lock;
  std::size_t decoded = 0;
  const char* buffer = im_get_sps_str(&decoded);
  if (buffer == nullptr || decoded == 0) return std::nullopt;
  const std::string_view pinyin(buffer, decoded);
  const auto decodedLetters = static_cast<std::size_t>(
      std::count_if(pinyin.begin(), pinyin.end(), [](char c) { return c != '\''; }));
  if (typedLetters <= decodedLetters) return std::nullopt;

  lemma_start starts[kMaxWords + 1] = {};
  const std::size_t count = im_get_lemma_starts(starts, kMaxWords + 1);
  if (count < 2 || count > kMaxWords) return std::nullopt;
  std::vector<WordStart> words;
  for (std::size_t k = 0; k <= count; ++k) words.push_back({starts[k].spelling, starts[k].letter});
  // The psb read gives the lattice's whole sentence on both roads, fixed part included.
  char16_t sentence[kSentenceUnits] = {};
  im_get_candidate_with_psb(0, sentence, kSentenceUnits);
  const std::size_t fixed = std::max(fixedSyllables, im_get_fixed_len());
  return beforeTheLimit(sentence, words, pinyin,
                        static_cast<int32_t>(std::min<std::size_t>(fixed, kMaxWords)));
}

}  // namespace pavona
