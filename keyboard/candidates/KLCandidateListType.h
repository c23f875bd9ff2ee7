#pragma once
// What a candidate list holds. The bar shows each kind in its own way, and a tap on an
// entry goes back to the panel with the kind so that it knows what to do with the entry.

namespace pavona {

enum class KLCandidateListType {
  kNone = -1,  // no list yet: the 26-key bar shows its function row
  kWords = 0,  // candidate words of the composition
  kNumbers = 1,
  kSymbols = 2,
  kEmoticons = 3,
  kMailDomains = 4,
};

/// A list of the panel's own (numbers, symbols, emoticons, mail domains) rather than words.
constexpr bool isModeList(KLCandidateListType type) {
  return type != KLCandidateListType::kNone && type != KLCandidateListType::kWords;
}

}  // namespace pavona
