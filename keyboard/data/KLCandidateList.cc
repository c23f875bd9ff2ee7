#include "keyboard/data/KLCandidateList.h"

#include <string>
#include <unordered_set>

namespace pavona {

void keepFirstOfEachText(KLCandidateList& list) {
  // A list after one letter holds hundreds of words: comparing each with all kept before it
  // would cost more than the search.
  std::unordered_set<std::string> seen;
  seen.reserve(list.size());
  std::erase_if(list, [&seen](const KLCandidateItem& item) {
    return !seen.insert(candidateText(item).value_or("")).second;
  });
}

}  // namespace pavona
