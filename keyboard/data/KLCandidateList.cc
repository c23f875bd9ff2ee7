#include "keyboard/data/KLCandidateList.h"

#include <string>

namespace pavona {

void keepFirstOfEachText(KLCandidateList& list) {
  // A list after one letter holds hundreds of words: comparing each with all kept before it
  // would cost more than the search.
  KLCandidateTexts seen;
  seen.reserve(list.size());
  std::erase_if(list, [&seen](const KLCandidateItem& item) { return !seen.insert(item); });
}

KLCandidateTexts::KLCandidateTexts(const KLCandidateList& list) {
  texts_.reserve(list.size());
  for (const KLCandidateItem& item : list) insert(item);
}

bool KLCandidateTexts::insert(const KLCandidateItem& item) {
  return texts_.insert(candidateText(item).value_or("")).second;
}

}  // namespace pavona
