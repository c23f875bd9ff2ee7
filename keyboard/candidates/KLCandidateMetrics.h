#pragma once
// Device rules every candidate surface shares: the one-row height, the bar width and the
// hairline. Each answer is worked out afresh, so it follows rotation and the host state.

namespace pavona::KLCandidateMetrics {

/// One row of candidates: 50 on the tablet idiom, 40 for a phone application on a tablet,
/// 45 on a 667-point-high screen, 47 on a 736-point-high one, else 40.
double rowHeight();
/// Width of a candidate bar: 360 on an iPad mini, 320 on a full-size iPad, 568 or 320 for a
/// phone application on a tablet (landscape or not), else the application frame's width.
double barWidth();
/// One pixel of the main screen, in points.
double onePixel();
/// The keyboard runs inside a phone application on a tablet.
bool isIphoneAppOnIpad();

}  // namespace pavona::KLCandidateMetrics
