#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ViewController.h"

namespace pavona::platform {

class Alert;

enum class AlertActionStyle { Default, Cancel, Destructive };

struct AlertAction {
  std::string title;
  AlertActionStyle style = AlertActionStyle::Default;
  std::function<void()> handler;
};

/// An alert presented by a page: a title, a message and actions with styles. While it is on
/// screen it is also listed by Alert::visibleAlerts (buttons in the order of the actions), so
/// tests answer both kinds of alert alike; answering dismisses it, then runs the action's
/// handler. Main thread only.
class AlertController : public ViewController {
 public:
  AlertController(std::optional<std::string> title, std::optional<std::string> message);

  const std::optional<std::string>& alertTitle() const { return title_; }
  const std::optional<std::string>& message() const { return message_; }
  void addAction(AlertAction action) { actions_.push_back(std::move(action)); }
  const std::vector<AlertAction>& actions() const { return actions_; }
  /// The alert it lists while on screen; null before it was presented.
  std::shared_ptr<Alert> alert() const { return alert_; }

  void loadView() override;
  void viewDidAppear(bool animated) override;

 private:
  void answer(int index);

  std::optional<std::string> title_;
  std::optional<std::string> message_;
  std::vector<AlertAction> actions_;
  std::shared_ptr<Alert> alert_;
};

}  // namespace pavona::platform
