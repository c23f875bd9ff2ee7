#pragma once
// How a candidate strip lays its items out. Owners create strips, columns and tablet
// columns, and switch a strip to the grid and back.

namespace pavona {

enum class KLCandidateLayoutType {
  kStrip = 1,          // one row, horizontal, with function buttons
  kColumn = 2,         // nine-key left column, vertical
  kTabletColumn = 3,   // tablet left column, 62 wide
  kExpandedStrip = 4,  // one row of squares under the nine-key grid
  kGrid = 5,           // expanded grid of quarter-width columns
};

}  // namespace pavona
