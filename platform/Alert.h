#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pavona::platform {

/// An alert with a title, a message, buttons and a handler told which button was pressed.
/// Shown alerts are kept in a list that tests read and answer with tapButton. Main thread only.
class Alert : public std::enable_shared_from_this<Alert> {
 public:
  using Handler = std::function<void(int buttonIndex)>;
  Alert(std::string title, std::string message, std::vector<std::string> buttons,
        Handler handler = {})
      : title_(std::move(title)),
        message_(std::move(message)),
        buttons_(std::move(buttons)),
        handler_(std::move(handler)) {}

  const std::string& title() const { return title_; }
  const std::string& message() const { return message_; }
  const std::vector<std::string>& buttons() const { return buttons_; }
  /// Adds a button; returns its index.
  int addButton(std::string title) {
    buttons_.push_back(std::move(title));
    return static_cast<int>(buttons_.size()) - 1;
  }
  bool isVisible() const;

  void show();
  /// What pressing button `index` does: the alert goes away, then the handler runs.
  void tapButton(int index);

  /// Alerts on screen, oldest first.
  static std::vector<std::shared_ptr<Alert>> visibleAlerts();
  /// Every alert shown since the last reset.
  static std::vector<std::shared_ptr<Alert>> shownAlerts();
  static void reset();

 private:
  std::string title_;
  std::string message_;
  std::vector<std::string> buttons_;
  Handler handler_;
};

}  // namespace pavona::platform
