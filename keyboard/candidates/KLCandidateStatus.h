#pragma once
// How a candidate surface lies: its one row, or its grid opened over the keys.

namespace pavona {

enum class KLCandidateStatus {
  kUnset = 0,  // not laid out yet; shown as the one row
  kCollapsed = 1,
  kExpanded = 2,
};

}  // namespace pavona
