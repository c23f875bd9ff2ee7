#pragma once

namespace pavona::platform {

class View;

/// Places the direct subviews of a view by the equality constraints installed on it (and the
/// size constraints the subviews carry for themselves), as the view lays out. Only subviews
/// that turned off their autoresizing-mask conversion move; other subviews and the view
/// itself are fixed by their frames (the view's edges in its own coordinates: 0 to its
/// size). Constraints are taken in priority order: a required one (1000) that contradicts
/// those before it, or a set that leaves a placed view's edge or size open, logs one line and
/// leaves every frame as it was; an optional one that contradicts is dropped. Inequalities
/// and constraints reaching past the direct subviews are not applied.
class ConstraintSolver {
 public:
  /// Returns false (after the log line) when the frames were left as they were.
  static bool apply(View& view);
};

}  // namespace pavona::platform
