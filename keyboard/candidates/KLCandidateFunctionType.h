#pragma once
// The role a candidate strip plays for its owner (`functionType`): it decides the strip's
// background, its top line and whether its function buttons show.

namespace pavona {

enum class KLCandidateFunctionType {
  kNone = 0,  // not set by an owner
  kNineKeyColumn = 1,
  kMainStrip = 2,         // nine-key panel and 26-key bar, phone
  kTabletLeftColumn = 3,  // tablet selection strip, left column
  kTabletTopStrip = 4,    // tablet selection strip, top strip
  kTabletNineKeyColumn = 5,
  kTabletMainStrip = 6,  // main strips on the tablet idiom
};

}  // namespace pavona
