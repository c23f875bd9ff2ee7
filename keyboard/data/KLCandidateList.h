#pragma once
// The candidate list handed from the search layer to a panel and on to its
// candidate bar. Panels compare lists by identity and change them in place, so a
// list travels as a shared reference (KLCandidateListRef). Its elements are of
// three kinds and every consumer tests the kind (std::visit or std::get_if).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "keyboard/data/KLNineKeyWord.h"

namespace pavona {

/// The dictionary kind: only the multiple-pinyin search makes it; consumers accept it.
struct KLCandidateDict {
  std::string hanzi;                       // "hanzi"
  int32_t position = 0;                    // "position": engine index
  std::optional<KLWordDataType> datatype;  // "datatype", optional
};

/// A word, a plain string (numbers, symbols, mail domains) or a dictionary.
using KLCandidateItem = std::variant<std::shared_ptr<KLNineKeyWord>, std::string, KLCandidateDict>;
using KLCandidateList = std::vector<KLCandidateItem>;
using KLCandidateListRef = std::shared_ptr<KLCandidateList>;

/// The text of an element: a word's hanzi, the string itself, or the dictionary's
/// "hanzi"; absent for a word without hanzi or a null word.
inline std::optional<std::string> candidateText(const KLCandidateItem& item) {
  if (const auto* word = std::get_if<std::shared_ptr<KLNineKeyWord>>(&item))
    return *word ? (*word)->hanzi() : std::nullopt;
  if (const auto* text = std::get_if<std::string>(&item)) return *text;
  return std::get<KLCandidateDict>(item).hanzi;
}

/// Drops every element whose text an earlier element shows already, so that no text is listed
/// twice; an element without text counts as the text "". The first of each text stays where
/// it is. One pass, whatever the length of the list.
void keepFirstOfEachText(KLCandidateList& list);

/// The texts a list shows, by the rule keepFirstOfEachText keeps them (an element without text
/// counts as the text ""), for words that go into the list only when their text is not shown
/// yet: one look-up each, whatever the length of the list.
class KLCandidateTexts {
 public:
  KLCandidateTexts() = default;
  explicit KLCandidateTexts(const KLCandidateList& list);
  /// Adds the element's text; false when it was there already.
  bool insert(const KLCandidateItem& item);
  void reserve(std::size_t texts) { texts_.reserve(texts); }

 private:
  std::unordered_set<std::string> texts_;
};

/// The element as a word, or nullptr for the other kinds.
inline std::shared_ptr<KLNineKeyWord> candidateWord(const KLCandidateItem& item) {
  const auto* word = std::get_if<std::shared_ptr<KLNineKeyWord>>(&item);
  return word ? *word : nullptr;
}

}  // namespace pavona
