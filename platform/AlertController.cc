/*
 * Presents an alert as a page. loadView builds an AlertView whose taps are passed to the listed
 * Alert. viewDidAppear creates that Alert from the action titles in order and shows it. Whether a
 * tap comes from the picture or from a test, it ends in answer, which dismisses the page and then
 * runs the chosen action's handler.
 */
#include "platform/AlertController.h"

#include "platform/Alert.h"
#include "platform/AlertView.h"
#include "platform/Screen.h"

namespace pavona::platform {

AlertController::AlertController(std::optional<std::string> title,
                                 std::optional<std::string> message)
    : title_(std::move(title)), message_(std::move(message)) {}

void AlertController::loadView() {
  std::vector<std::string> titles;
  int cancel = -1;
  for (size_t i = 0; i < actions_.size(); ++i) {
    titles.push_back(actions_[i].title);
    // If several actions have the Cancel style, the last one wins; -1 means there is none.
    if (actions_[i].style == AlertActionStyle::Cancel) cancel = static_cast<int>(i);
  }
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto view = std::make_shared<AlertView>(
      Screen::main().bounds(), title_.value_or(""), message_.value_or(""), titles, cancel,
      [weak](int index) {
        auto self = std::static_pointer_cast<AlertController>(weak.lock());
        // Taps that come before viewDidAppear has made the alert are dropped.
        if (self && self->alert_) self->alert_->tapButton(index);
      });
  view->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  setView(view);
}

void AlertController::viewDidAppear(bool) {
  // Appearing again while the alert is still listed does not show it a second time.
  if (alert_ && alert_->isVisible()) return;
  std::vector<std::string> titles;
  for (auto& a : actions_) titles.push_back(a.title);
  std::weak_ptr<ViewController> weak = weak_from_this();
  alert_ = std::make_shared<Alert>(
      title_.value_or(""), message_.value_or(""), titles, [weak](int index) {
        if (auto self = std::static_pointer_cast<AlertController>(weak.lock())) self->answer(index);
      });
  alert_->show();
  if (auto* picture = dynamic_cast<AlertView*>(&view())) picture->setAlert(alert_.get());
}

void AlertController::answer(int index) {
  // Keep ourselves alive: the presenter drops its reference while dismissing.
  auto self = shared_from_this();
  std::function<void()> handler;
  // The handler is copied out before dismissing. An index out of range dismisses the page and runs
  // nothing.
  if (index >= 0 && index < static_cast<int>(actions_.size()))
    handler = actions_[static_cast<size_t>(index)].handler;
  dismissViewController(true);
  if (handler) handler();
}

}  // namespace pavona::platform
