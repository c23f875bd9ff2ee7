#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/InputViewController.h"
#include "platform/Screen.h"
#include "platform/TextDocumentProxy.h"
#include "platform/TouchDriver.h"

namespace pavona::platform {

/// Plays the system's part for a keyboard in tests and screenshots: pretends to be a device,
/// creates the keyboard's controller, attaches a HostTextField, sizes the input view to the
/// host's keyboard width, runs load, layout and appearance, applies the height constraint
/// the keyboard put on its view, rotates, records next-keyboard and dismiss requests and the
/// URLs the keyboard opened, and hides the keyboard when it asks to be dismissed. Main
/// thread only.
class KeyboardHostHarness {
 public:
  using Factory = std::function<std::shared_ptr<InputViewController>()>;

  explicit KeyboardHostHarness(Factory factory, DeviceProfile device = DeviceProfile::iPhone5());
  ~KeyboardHostHarness();

  /// The height the host gives the input view before the keyboard sets its own.
  static double defaultHeight(bool landscape, bool tablet);

  /// Creates the controller and shows it: load, layout, appear, height constraint.
  void start();
  /// Turns the device; the host asks the controller which orientations it supports (its
  /// rotation signal), gives the input view the new width, and lays it out again. Fingers
  /// down on the keyboard are cancelled first, as the phone cancels them on a turn.
  void rotate(Orientation orientation);
  /// The keyboard goes away and comes back (appearance callbacks run again).
  void disappear();
  void appear();
  /// The keyboard leaves the screen, as when the host dismisses it (the keyboard's own
  /// request included): its view is hidden, which cancels the touches on it, and the
  /// disappearance callbacks run. Nothing when it is hidden already.
  void hide();
  /// Shows a hidden keyboard again (the user taps the text field): appearance and layout.
  void show();
  bool isShown() const { return shown_; }
  /// Runs what is due on the main loop, applies the height constraint and lays out.
  void settle();
  /// Sets the input view's height from the highest-priority active height constraint the
  /// controller put on its view; returns whether one was found.
  bool applyHeightConstraint();

  /// Paints the keyboard as it is now into a PNG (screen scale); false on failure.
  bool writePng(const std::filesystem::path& path) const;

  InputViewController& controller() { return *controller_; }
  std::shared_ptr<InputViewController> controllerPtr() const { return controller_; }
  View& inputView() { return controller_->view(); }
  HostTextField& textField() { return field_; }
  TouchDriver& driver() { return *driver_; }

  int nextKeyboardCount() const { return nextKeyboard_; }
  int dismissCount() const { return dismiss_; }
  /// URLs the keyboard handed to the system since the harness was made.
  std::vector<std::string> openedURLs() const;

 private:
  void resize();

  Factory factory_;
  std::shared_ptr<InputViewController> controller_;
  HostTextField field_;
  std::unique_ptr<TouchDriver> driver_;
  int nextKeyboard_ = 0;
  int dismiss_ = 0;
  bool shown_ = false;
  std::size_t urlsBefore_ = 0;
};

}  // namespace pavona::platform
