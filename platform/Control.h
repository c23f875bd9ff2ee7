#pragma once

#include <functional>
#include <vector>

#include "platform/Tracked.h"
#include "platform/View.h"

namespace pavona::platform {

/// Control states (flags); Normal is none of them.
enum ControlState : unsigned {
  ControlStateNormal = 0,
  ControlStateHighlighted = 1 << 0,
  ControlStateDisabled = 1 << 1,
  ControlStateSelected = 1 << 2,
};

/// Control events (flags).
enum ControlEvents : unsigned {
  ControlEventTouchDown = 1 << 0,
  ControlEventTouchDownRepeat = 1 << 1,
  ControlEventTouchDragInside = 1 << 2,
  ControlEventTouchDragOutside = 1 << 3,
  ControlEventTouchDragEnter = 1 << 4,
  ControlEventTouchDragExit = 1 << 5,
  ControlEventTouchUpInside = 1 << 6,
  ControlEventTouchUpOutside = 1 << 7,
  ControlEventTouchCancel = 1 << 8,
  ControlEventValueChanged = 1 << 12,
  ControlEventAllTouchEvents = 0x0FFF,
  ControlEventAllEvents = 0xFFFFFFFF,
};

/// A view that turns touches into events for its targets: touch down (and touch down repeat
/// for the second and later quick taps), drags, touch up inside or outside, cancel. A finger
/// counts as inside within 70 points around the bounds, as on the phone. Disabled controls
/// are skipped by hit testing.
class Control : public View {
 public:
  using Action = std::function<void(Control& sender, const Event* event)>;
  explicit Control(Rect frame = {});

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool e);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool s);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool h);
  bool isTracking() const { return tracking_; }
  /// The state flags now.
  unsigned state() const;

  /// Adds `action` for `events`, belonging to `owner` (usually `this` of the view or
  /// controller whose members the action uses). Once the owner has gone its actions are
  /// skipped and dropped. removeTarget with the same owner takes them away again.
  void addTarget(Owner owner, unsigned events, Action action);
  /// Removes the actions of `owner` (all actions when nullptr) for any of `events`.
  void removeTarget(Owner owner, unsigned events);
  /// Number of actions of live owners registered for any of `events`.
  std::size_t actionCount(unsigned events) const;
  /// Calls the actions registered for any of `events`, in the order they were added.
  void sendActionsForControlEvents(unsigned events, const Event* event = nullptr);

  static constexpr double kTrackingSlack = 70;
  /// Whether a finger at `point` (own coordinates) counts as inside.
  virtual bool isTouchInside(Point point) const;

  View* hitTest(Point point, const Event* event) override;
  bool gestureRecognizerShouldBegin(const GestureRecognizer& recognizer) const override;
  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;

 protected:
  /// Called when enabled, selected or highlighted changes.
  virtual void stateDidChange() {}

 private:
  struct Entry {
    Owner owner;
    unsigned events;
    Action action;
  };
  std::vector<Entry> actions_;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  bool tracking_ = false;
  bool inside_ = false;
};

}  // namespace pavona::platform
