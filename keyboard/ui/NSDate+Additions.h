#pragma once

namespace pavona::NSDateAdditions {

/// Whole days between `secondsSince1970` and now (the shared clock) in the Gregorian
/// calendar of the default time zone, never negative: 36 hours ago and 36 hours ahead are
/// both 1.
int daysToNow(double secondsSince1970);

}  // namespace pavona::NSDateAdditions
