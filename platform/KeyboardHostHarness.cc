/*
 * Hosts one keyboard controller in place of the system. start() must come first: it builds the
 * controller, wires the hooks, loads and sizes the view, makes the touch driver and runs
 * appearance, and every later call dereferences the controller it made. settle() is the shared
 * last step, draining the main run loop around constraint update, height constraint and layout.
 * Hooks and hide()/show() keep shown_ in step with the view's hidden flag, so repeated hides or
 * shows do nothing.
 */
#include "platform/KeyboardHostHarness.h"

#include "platform/Renderer.h"
#include "platform/RunLoop.h"
#include "platform/UrlOpener.h"

namespace pavona::platform {

KeyboardHostHarness::KeyboardHostHarness(Factory factory, DeviceProfile device)
    : factory_(std::move(factory)) {
  // The device is applied before any view exists, so widths and scales come from it.
  Environment::apply(device);
  // Snapshot of the list's length, so openedURLs() returns only later entries.
  urlsBefore_ = UrlOpener::openedURLs().size();
}

KeyboardHostHarness::~KeyboardHostHarness() {
  if (driver_) driver_->cancelAll();
}

double KeyboardHostHarness::defaultHeight(bool landscape, bool tablet) {
  if (tablet) return landscape ? 352 : 264;
  return landscape ? 162 : 216;
}

void KeyboardHostHarness::start() {
  // A missing factory, or one that returns null, falls back to the base controller.
  controller_ = factory_ ? factory_() : nullptr;
  if (!controller_) controller_ = std::make_shared<InputViewController>();
  // The hooks capture this, so the harness must outlive any call the keyboard makes to them.
  controller_->attachHost(&field_, {[this] { ++nextKeyboard_; },
                                    [this] {
                                      ++dismiss_;
                                      hide();
                                    }});
  // Loads the view first; resize() reads the frame that loadView set.
  auto view = controller_->viewPtr();  // loadView, viewDidLoad
  resize();
  driver_ = std::make_unique<TouchDriver>(view);
  controller_->beginAppearance(true, false);
  view->layoutIfNeeded();
  controller_->endAppearance(true, false);
  shown_ = true;
  settle();
}

void KeyboardHostHarness::resize() {
  bool land = isLandscape(Environment::orientation());
  Rect f = controller_->view().frame();
  // A positive height is kept, so the base view's 216 survives a rotation; only a zero height
  // takes defaultHeight.
  double h = f.height() > 0 ? f.height() : defaultHeight(land, Device::current().isPad());
  controller_->view().setFrame({0, 0, Environment::hostKeyboardWidth(), h});
  controller_->view().setNeedsLayout();
}

bool KeyboardHostHarness::applyHeightConstraint() {
  View& view = controller_->view();
  const LayoutConstraint* best = nullptr;
  for (auto& c : view.constraints()) {
    // Only active height constraints with no second item, set on the view itself, count.
    if (!c->isActive() || c->firstAttribute() != LayoutAttribute::Height || c->secondItem())
      continue;
    if (c->firstItem().get() != &view) continue;
    // ">=" lets a later constraint of equal priority replace an earlier one.
    if (!best || c->priority() >= best->priority()) best = c.get();
  }
  if (!best) return false;
  Rect f = view.frame();
  if (f.height() != best->constant()) view.setFrame({f.origin, {f.width(), best->constant()}});
  return true;
}

void KeyboardHostHarness::settle() {
  // Work queued earlier runs before constraints are read; the second drain runs whatever layout
  // queued.
  RunLoop::main()->runPending();
  controller_->updateViewConstraints();
  applyHeightConstraint();
  controller_->view().layoutIfNeeded();
  RunLoop::main()->runPending();
}

void KeyboardHostHarness::rotate(Orientation orientation) {
  if (driver_) driver_->cancelAll();
  Environment::setOrientation(orientation);
  // Called only as the rotation signal; its return value is unused.
  controller_->supportedInterfaceOrientations();
  resize();
  settle();
}

void KeyboardHostHarness::disappear() {
  controller_->beginAppearance(false, false);
  controller_->endAppearance(false, false);
}

void KeyboardHostHarness::hide() {
  // The shown_ guard keeps a second dismiss request from running disappearance twice.
  if (!controller_ || !shown_) return;
  shown_ = false;
  controller_->view().setHidden(true);
  disappear();
}

void KeyboardHostHarness::show() {
  if (!controller_ || shown_) return;
  controller_->view().setHidden(false);
  shown_ = true;
  appear();
}

void KeyboardHostHarness::appear() {
  controller_->beginAppearance(true, false);
  controller_->view().layoutIfNeeded();
  controller_->endAppearance(true, false);
  settle();
}

bool KeyboardHostHarness::writePng(const std::filesystem::path& path) const {
  return controller_ && Renderer::writePng(controller_->view(), path);
}

std::vector<std::string> KeyboardHostHarness::openedURLs() const {
  auto all = UrlOpener::openedURLs();
  // If the global list has shrunk below the snapshot, nothing is reported.
  if (urlsBefore_ >= all.size()) return {};
  return {all.begin() + static_cast<std::ptrdiff_t>(urlsBefore_), all.end()};
}

}  // namespace pavona::platform
