#pragma once

#include <memory>

#include "platform/CollectionViewLayout.h"
#include "platform/Geometry.h"
#include "platform/TouchDispatcher.h"

namespace pavona::platform {

class View;
class CollectionView;
class TableView;

/// Drives fingers over a view tree for tests, moving the main run loop's virtual clock
/// between steps so that timers and recognisers see time pass. Points are in the root view's
/// coordinates; the view overloads use the view's centre.
class TouchDriver {
 public:
  explicit TouchDriver(std::shared_ptr<View> root);

  /// Seconds a tap's finger stays down, and the pause after a tap.
  static constexpr double kTapDuration = 0.05;
  static constexpr double kTapPause = 0.1;

  /// `count` quick taps at the same place (tap counts 1..count).
  void tap(Point point, int count = 1);
  void tap(const View& view, int count = 1);
  /// Scrolls the item into view and taps its cell; false when the list has no such item.
  bool tapItem(CollectionView& list, IndexPath indexPath);
  /// The same for a table row.
  bool tapRow(TableView& table, IndexPath indexPath);
  /// Finger down, `seconds` pass, finger up.
  void hold(Point point, double seconds);
  void hold(const View& view, double seconds);
  /// Finger down at `from`, moved in `steps` even steps to `to` over `seconds`, lifted.
  void swipe(Point from, Point to, double seconds = 0.1, int steps = 5);

  int touchDown(Point point);
  int touchDown(const View& view);
  void moveTo(int id, Point point);
  void touchUp(int id);
  void cancelAll();
  /// Lets virtual time pass with fingers as they are.
  void wait(double seconds);

  /// The view's centre in the root's coordinates.
  Point centerOf(const View& view) const;
  TouchDispatcher& dispatcher() { return *dispatcher_; }

 private:
  std::shared_ptr<View> root_;
  std::shared_ptr<TouchDispatcher> dispatcher_;
};

}  // namespace pavona::platform
