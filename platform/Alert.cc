/*
 * Keeps one process-wide registry of alerts in two lists. show adds an alert to both the visible
 * list and the shown list. tapButton takes it off the visible list before running its handler, and
 * reset empties both lists.
 */
#include "platform/Alert.h"

#include <algorithm>

namespace pavona::platform {
namespace {

struct Alerts {
  std::vector<std::shared_ptr<Alert>> visible;
  std::vector<std::shared_ptr<Alert>> shown;
};

Alerts& alerts() {
  static Alerts a;
  return a;
}

}  // namespace

bool Alert::isVisible() const {
  auto& v = alerts().visible;
  return std::any_of(v.begin(), v.end(), [&](auto& a) { return a.get() == this; });
}

void Alert::show() {
  if (isVisible()) return;
  auto self = shared_from_this();
  alerts().visible.push_back(self);
  alerts().shown.push_back(self);
}

void Alert::tapButton(int index) {
  // The shared pointer keeps this alert alive while it is erased from the list and while its
  // handler runs.
  auto self = shared_from_this();
  if (!isVisible() || index < 0 || index >= static_cast<int>(buttons_.size())) return;
  // Removed before the handler runs, so a handler that shows another alert finds this one already
  // gone.
  std::erase(alerts().visible, self);
  if (handler_) handler_(index);
}

std::vector<std::shared_ptr<Alert>> Alert::visibleAlerts() { return alerts().visible; }

std::vector<std::shared_ptr<Alert>> Alert::shownAlerts() { return alerts().shown; }

void Alert::reset() { alerts() = {}; }

}  // namespace pavona::platform
