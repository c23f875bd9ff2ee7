#pragma once

#include <memory>
#include <vector>

#include "platform/Geometry.h"

namespace pavona::platform {

class View;
class GestureRecognizer;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

/// One finger on the screen, from touch-down to touch-up. Locations are kept in the
/// coordinates of the root view the touches were sent to.
class Touch {
 public:
  int id() const { return id_; }
  TouchPhase phase() const { return phase_; }
  /// 1 for a single tap; 2, 3... for quick taps at the same place.
  int tapCount() const { return tapCount_; }
  double timestamp() const { return timestamp_; }
  /// When the finger went down.
  double startTime() const { return startTime_; }
  /// The view the touch began in (the hit-tested view); null once it has gone.
  View* view() const;
  /// Location in `view`'s coordinates (the root's when null).
  Point locationInView(const View* view) const;
  Point previousLocationInView(const View* view) const;
  /// Where the touch began, in the root's coordinates.
  Point startLocation() const { return start_; }
  /// The system took the touch away from its view (a recogniser recognised).
  bool cancelledForView() const { return cancelledForView_; }

 private:
  friend class TouchDispatcher;
  int id_ = 0;
  TouchPhase phase_ = TouchPhase::Began;
  int tapCount_ = 1;
  double timestamp_ = 0;
  double startTime_ = 0;
  Point location_;
  Point previous_;
  Point start_;
  std::weak_ptr<View> view_;
  const View* root_ = nullptr;
  bool cancelledForView_ = false;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
};

/// The touches of one delivery: those that changed, and every touch on the screen.
struct Event {
  std::vector<Touch*> allTouches;
  double timestamp = 0;
};

using TouchSet = std::vector<Touch*>;

}  // namespace pavona::platform
