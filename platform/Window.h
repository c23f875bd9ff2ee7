#pragma once

#include <memory>

#include "platform/View.h"

namespace pavona::platform {

class ViewController;

/// The view at the bottom of a program's screen: holds the root page, whose view fills it.
/// The key window is the one made key and visible last. Main thread only.
class Window : public View {
 public:
  explicit Window(Rect frame = {});
  ~Window() override;

  std::shared_ptr<ViewController> rootViewController() const { return root_; }
  /// Replaces the root page; on a visible window the new page appears at once.
  void setRootViewController(std::shared_ptr<ViewController> page);
  /// Shows the window and makes it the key window; its root page appears.
  void makeKeyAndVisible();
  bool isKeyWindow() const;
  static Window* keyWindow();

  /// Puts a picture of every alert on screen (Alert::visibleAlerts) over the window, replacing
  /// the pictures put there before, so that a painting shows them; their buttons answer them.
  void showAlertPictures();

 private:
  std::shared_ptr<ViewController> root_;
  bool appeared_ = false;
};

}  // namespace pavona::platform
