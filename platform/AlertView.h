#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/View.h"

namespace pavona::platform {

class Alert;

/// The picture of an alert: the screen dimmed, a rounded box with the title, the message and
/// the buttons (side by side when there are two, else one under the other with the cancel
/// button last). A tap on a button calls `onButton` with its index.
class AlertView : public View {
 public:
  AlertView(Rect screen, std::string title, std::string message, std::vector<std::string> buttons,
            int cancelIndex, std::function<void(int)> onButton);
  /// The picture of `alert` (cancel button: index 0, as alert views number them).
  static std::shared_ptr<AlertView> forAlert(const std::shared_ptr<Alert>& alert, Rect screen);

  const std::string& title() const { return title_; }
  View& box() { return *box_; }
  /// The listed alert this picture shows (not owned).
  const Alert* alert() const { return alert_; }
  void setAlert(const Alert* alert) { alert_ = alert; }

 private:
  std::string title_;
  const Alert* alert_ = nullptr;
  std::shared_ptr<View> box_;
};

}  // namespace pavona::platform
