#pragma once
// The first-candidate button's showing states: which owner shows it and how. The labels
// size the bold part of their text by it.

namespace pavona {

enum class KLFirstCandidateState {
  kNineKeyCollapsed = 0,  // two lines at the first-candidate width
  kNineKeyExpanded = 1,   // one row of pinyin over the open grid
  kTabletExpanded = 2,    // one row across the tablet strip
  kTabletCollapsed = 3,   // the card below the tablet strip
};

}  // namespace pavona
