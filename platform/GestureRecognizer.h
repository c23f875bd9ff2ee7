#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Touch.h"
#include "platform/Tracked.h"

namespace pavona::platform {

class View;
class TouchDispatcher;

/// Recognisers are Possible until they decide. Discrete ones (tap, swipe) go to Ended
/// ("recognised") or Failed; continuous ones (long press) go Began, Changed..., Ended or
/// Cancelled.
enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };

/// Watches the touches of the view it is attached to (and of that view's subviews). When it
/// recognises, it calls its actions and, by default, takes the touches away from the view
/// (the view gets touchesCancelled). Times come from the main run loop's virtual clock.
/// Each action belongs to an owner; the actions of an owner that has gone are dropped.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
 public:
  using Action = std::function<void(GestureRecognizer&)>;
  GestureRecognizer() = default;
  /// With one action belonging to `owner` (usually `this` of the view or controller).
  GestureRecognizer(Owner owner, Action action);
  virtual ~GestureRecognizer() = default;

  void addTarget(Owner owner, Action action);
  GestureState state() const { return state_; }
  /// The view it is attached to; null when detached.
  View* view() const { return view_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e) { enabled_ = e; }
  bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
  void setCancelsTouchesInView(bool c) { cancelsTouchesInView_ = c; }
  /// Centre of the tracked touches in `view`'s coordinates (the last known place once they ended).
  Point locationInView(const View* view) const;
  std::size_t numberOfTouches() const { return touches_.size(); }

  // Called by the touch dispatcher.
  virtual void touchesBegan(const TouchSet& touches, const Event& event);
  virtual void touchesMoved(const TouchSet& touches, const Event& event);
  virtual void touchesEnded(const TouchSet& touches, const Event& event);
  virtual void touchesCancelled(const TouchSet& touches, const Event& event);
  /// Back to Possible, forgetting its touches.
  virtual void reset();

 protected:
  /// Moves to `state`; a recognising state calls the actions (after the dispatcher took the
  /// touches away from the view where that applies).
  void setState(GestureState state);
  bool isActive() const {
    return state_ == GestureState::Possible || state_ == GestureState::Began ||
           state_ == GestureState::Changed;
  }
  const std::vector<Touch*>& touches() const { return touches_; }
  /// The last finger position seen, in the root's coordinates.
  Point lastLocation() const { return lastLocation_; }
  /// Advances each time the recogniser is reset: delayed checks compare it to see they are stale.
  std::uint64_t generation() const { return generation_; }

 private:
  friend class View;
  friend class TouchDispatcher;
  View* view_ = nullptr;
  std::weak_ptr<TouchDispatcher> dispatcher_;
  struct Target {
    Owner owner;
    Action action;
  };
  std::vector<Target> actions_;
  GestureState state_ = GestureState::Possible;
  bool enabled_ = true;
  bool cancelsTouchesInView_ = true;
  std::vector<Touch*> touches_;
  Point lastLocation_;  // in root coordinates
  const View* root_ = nullptr;
  std::uint64_t generation_ = 0;
};

/// Recognises `numberOfTapsRequired` quick taps (by the touch's tap count) of
/// `numberOfTouchesRequired` fingers that do not move more than 10 points.
class TapGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  int numberOfTapsRequired() const { return taps_; }
  void setNumberOfTapsRequired(int n) { taps_ = n < 1 ? 1 : n; }
  int numberOfTouchesRequired() const { return fingers_; }
  void setNumberOfTouchesRequired(int n) { fingers_ = n < 1 ? 1 : n; }

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;

 private:
  int taps_ = 1;
  int fingers_ = 1;
  int ended_ = 0;
};

/// Begins when the fingers stay down `minimumPressDuration` seconds without moving more than
/// `allowableMovement` points; then reports Changed on every move and Ended when they lift.
class LongPressGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  double minimumPressDuration() const { return minimumPressDuration_; }
  void setMinimumPressDuration(double s) { minimumPressDuration_ = s; }
  double allowableMovement() const { return allowableMovement_; }
  void setAllowableMovement(double p) { allowableMovement_ = p; }
  int numberOfTouchesRequired() const { return fingers_; }
  void setNumberOfTouchesRequired(int n) { fingers_ = n < 1 ? 1 : n; }

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;

 private:
  double minimumPressDuration_ = 0.5;
  double allowableMovement_ = 10;
  int fingers_ = 1;
};

/// Begins once the finger has moved 10 points; then Changed on every move, Ended on lift.
/// The translation is measured from where the finger went down.
class PanGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  static constexpr double kHysteresis = 10;
  /// Movement since the touch began, in `view`'s coordinate scale (points).
  Point translation() const { return translation_; }
  void setTranslation(Point t);

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void reset() override;

 private:
  Point start_;
  Point translation_;
  Point base_;
};

enum SwipeDirection : unsigned { SwipeRight = 1, SwipeLeft = 2, SwipeUp = 4, SwipeDown = 8 };

/// Recognises a quick stroke of at least 30 points in one of its directions (within 0.5 s,
/// mostly along the axis), as soon as the finger has travelled that far.
class SwipeGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  unsigned direction() const { return direction_; }
  void setDirection(unsigned d) { direction_ = d; }
  int numberOfTouchesRequired() const { return fingers_; }
  void setNumberOfTouchesRequired(int n) { fingers_ = n < 1 ? 1 : n; }

  static constexpr double kMinimumDistance = 30;
  static constexpr double kMaximumDuration = 0.5;

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;

 private:
  bool check(const Touch& touch);
  unsigned direction_ = SwipeRight;
  int fingers_ = 1;
};

}  // namespace pavona::platform
