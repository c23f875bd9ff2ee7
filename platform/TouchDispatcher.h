#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/Touch.h"

namespace pavona::platform {

class View;
class GestureRecognizer;

/// Delivers fingers to a view tree the way the phone does: hit testing picks the view a
/// touch begins in; the recognisers of that view and its ancestors see the touch first; the
/// view gets touchesBegan/Moved/Ended unless a recogniser took the touch away, in which case
/// it gets touchesCancelled once. Quick taps at the same place on the same view count up
/// (tap count); a hold ends the count. Several fingers may be down at once. Points are in the root
/// view's coordinates. Main thread only.
class TouchDispatcher : public std::enable_shared_from_this<TouchDispatcher> {
 public:
  static std::shared_ptr<TouchDispatcher> create(std::shared_ptr<View> root);
  /// Fingers still down are forgotten: their recognisers let go of them.
  ~TouchDispatcher();

  /// Seconds between a touch-up and the next touch-down that still counts as the next tap.
  static constexpr double kMultiTapInterval = 0.35;
  /// Distance within which a following tap counts as the same place.
  static constexpr double kMultiTapDistance = 30;
  /// Longest a finger stays down in a tap: one held longer (a key held to repeat, a long
  /// press) is no tap, and the next touch counts from one again.
  static constexpr double kMaxTapDuration = 0.5;

  /// A new finger at `point`; returns its id. The hit view may be null (nothing there).
  int touchDown(Point point);
  void touchMove(int id, Point point);
  void touchUp(int id, Point point);
  void touchUp(int id);
  /// The system cancels the touch (an incoming call): view and recognisers are told.
  void touchCancel(int id);
  void cancelAll();

  /// The touch with `id`, null once it ended.
  const Touch* touch(int id) const;
  std::vector<int> activeTouchIds() const;
  std::shared_ptr<View> root() const { return root_; }

  /// A recogniser recognised: take its touches away from their views and fail the others.
  void recognizerRecognized(GestureRecognizer& recognizer);

  /// `view` is leaving the screen (hidden or taken out of its tree): every live touch that
  /// began in it or in one of its subviews is cancelled, in every dispatcher. A touch that is
  /// ending already is left to end.
  static void cancelTouchesWithin(const View& view);
  /// `view` came to the front (added, shown or raised): every live touch whose finger it now
  /// covers, begun in a view outside it, is cancelled as for a hidden view, so that nothing
  /// goes on under it. A touch a recogniser has taken (the long press that opened the cover)
  /// stays with it.
  static void cancelTouchesCoveredBy(const View& view);

 private:
  explicit TouchDispatcher(std::shared_ptr<View> root);
  enum class Kind { Began, Moved, Ended, Cancelled };
  void deliver(Touch& touch, Kind kind);
  void finish(int id);
  Event makeEvent() const;

  std::shared_ptr<View> root_;
  // Shared so that a touch cancelled while one of its own deliveries runs outlives it.
  std::map<int, std::shared_ptr<Touch>> touches_;
  int nextId_ = 1;
  struct LastTap {
    double time = -1e9;
    Point location;
    std::weak_ptr<View> view;
    int count = 0;
  } lastTap_;
};

}  // namespace pavona::platform
