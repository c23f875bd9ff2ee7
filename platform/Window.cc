/*
 * Keeps the key window in one process-wide slot and shows the root page's view as the window's
 * bottom subview, sized to its bounds and resizing with it. The root page gets its appearance
 * calls once for each page set: at once on a visible window, or else when makeKeyAndVisible first
 * shows it. appeared_ keeps those calls from repeating. Alert pictures carry an associated value,
 * so that each showAlertPictures call replaces only the pictures it added before.
 */
#include "platform/Window.h"

#include "platform/Alert.h"
#include "platform/AlertView.h"
#include "platform/ViewController.h"

namespace pavona::platform {
namespace {

Window*& keyWindowSlot() {
  static Window* key = nullptr;
  return key;
}

constexpr const char* kAlertPicture = "alert-picture";

}  // namespace

Window::Window(Rect frame) : View(frame) { setHidden(true); }

Window::~Window() {
  if (keyWindowSlot() == this) keyWindowSlot() = nullptr;
}

void Window::setRootViewController(std::shared_ptr<ViewController> page) {
  if (page == root_) return;
  if (root_ && root_->isViewLoaded()) root_->view().removeFromSuperview();
  root_ = std::move(page);
  appeared_ = false;
  if (!root_) return;
  auto view = root_->viewPtr();
  view->setFrame(bounds());
  view->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  insertSubview(view, 0);
  if (!isHidden()) {
    root_->beginAppearance(true, false);
    root_->endAppearance(true, false);
    appeared_ = true;
  }
}

void Window::makeKeyAndVisible() {
  keyWindowSlot() = this;
  setHidden(false);
  if (root_ && !appeared_) {
    appeared_ = true;
    root_->beginAppearance(true, false);
    root_->endAppearance(true, false);
  }
}

bool Window::isKeyWindow() const { return keyWindowSlot() == this; }

Window* Window::keyWindow() { return keyWindowSlot(); }

void Window::showAlertPictures() {
  // Iterates over a copy, because removeFromSuperview changes subviews() while the loop runs.
  for (auto& v : std::vector<std::shared_ptr<View>>(subviews())) {
    if (v->associatedValue(kAlertPicture) != nullptr) v->removeFromSuperview();
  }
  for (auto& alert : Alert::visibleAlerts()) {
    // Alerts that belong to a presented page draw themselves as that page.
    bool drawn = false;
    for (auto& v : subviews())
      if (auto* a = dynamic_cast<AlertView*>(v.get()); a && a->alert() == alert.get()) drawn = true;
    if (drawn) continue;
    auto picture = AlertView::forAlert(alert, bounds());
    picture->setAssociatedValue(kAlertPicture, true);
    addSubview(picture);
  }
}

}  // namespace pavona::platform
