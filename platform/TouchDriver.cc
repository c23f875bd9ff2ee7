/*
 * Scripts finger sequences for tests on a dispatcher built for the same root, advancing the main
 * run loop's virtual clock between steps so timers and tap counting see time pass.
 */
#include "platform/TouchDriver.h"

#include "platform/CollectionView.h"
#include "platform/RunLoop.h"
#include "platform/TableView.h"
#include "platform/View.h"

namespace pavona::platform {

TouchDriver::TouchDriver(std::shared_ptr<View> root)
    : root_(std::move(root)), dispatcher_(TouchDispatcher::create(root_)) {}

Point TouchDriver::centerOf(const View& view) const {
  Rect b = view.bounds();
  return view.convertPointToView(b.center(), root_.get());
}

void TouchDriver::wait(double seconds) { RunLoop::main()->advance(seconds); }

void TouchDriver::tap(Point point, int count) {
  for (int i = 0; i < count; ++i) {
    int id = dispatcher_->touchDown(point);
    wait(kTapDuration);
    dispatcher_->touchUp(id, point);
    // Between repeated taps it waits kTapDuration, and after the last one kTapPause. For count 2:
    // down, 0.05, up, 0.05, down, 0.05, up, 0.1. That gap of 0.05 ≤ 0.35 and down-time of 0.05 ≤
    // 0.5 give the second touch tapCount 2.
    wait(i + 1 < count ? kTapDuration : kTapPause);
  }
}

void TouchDriver::tap(const View& view, int count) { tap(centerOf(view), count); }

void TouchDriver::hold(Point point, double seconds) {
  int id = dispatcher_->touchDown(point);
  wait(seconds);
  dispatcher_->touchUp(id, point);
  wait(kTapPause);
}

void TouchDriver::hold(const View& view, double seconds) { hold(centerOf(view), seconds); }

void TouchDriver::swipe(Point from, Point to, double seconds, int steps) {
  // Clamping to at least one step keeps seconds / steps from dividing by zero.
  if (steps < 1) steps = 1;
  int id = dispatcher_->touchDown(from);
  for (int i = 1; i <= steps; ++i) {
    wait(seconds / steps);
    // From (0,0) to (100,0) in 5 steps, the moves land at x = 20, 40, 60, 80 and 100, each after
    // seconds/5.
    double f = double(i) / steps;
    dispatcher_->touchMove(id, {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
  }
  dispatcher_->touchUp(id, to);
  wait(kTapPause);
}

bool TouchDriver::tapItem(CollectionView& list, IndexPath indexPath) {
  // The index is checked against the list's counts before scrolling, so an out-of-range item
  // scrolls nothing.
  if (indexPath.section >= list.numberOfSections() ||
      indexPath.item >= list.numberOfItems(indexPath.section))
    return false;
  // Scrolls before looking up the cell, so the tap hits the cell where it now lies.
  list.scrollToItem(indexPath);
  auto cell = list.cellForItem(indexPath);
  if (!cell) return false;
  tap(*cell);
  return true;
}

bool TouchDriver::tapRow(TableView& table, IndexPath indexPath) {
  // Unlike tapItem, the cell is looked up before scrolling, so a row with no cell returns false
  // without scrolling.
  auto cell = table.cellForRow(indexPath);
  if (!cell) return false;
  table.scrollRectToVisible(table.rectForRow(indexPath));
  tap(*cell);
  return true;
}

int TouchDriver::touchDown(Point point) { return dispatcher_->touchDown(point); }

int TouchDriver::touchDown(const View& view) { return touchDown(centerOf(view)); }

void TouchDriver::moveTo(int id, Point point) { dispatcher_->touchMove(id, point); }

void TouchDriver::touchUp(int id) { dispatcher_->touchUp(id); }

void TouchDriver::cancelAll() { dispatcher_->cancelAll(); }

}  // namespace pavona::platform
