#pragma once
// Which candidate view of the nine-key panel took the last tap: the controller keeps a
// commit from the pinyin column out of the recent characters.

namespace pavona {

enum class KLCandidateCollectionViewType {
  kNone,  // no tap yet
  kMainBar,
  kPinyinColumn,
};

}  // namespace pavona
