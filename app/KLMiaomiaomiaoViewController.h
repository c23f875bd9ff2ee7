#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/InputViewController.h"
#include "platform/TextView.h"

namespace pavona {

/// What the test page needs of the keyboard controller it runs: the commit, delete and height
/// hooks it extends and the three panels it moves. Until the keyboard's controller can be
/// subclassed here, this stand-in commits to the host field it is given and has no panels.
class KLTestPageKeyboardBase : public platform::InputViewController {
 public:
  virtual void twentySixKeyBoardClicked(const std::optional<std::string>& text);
  virtual void twentySixclearTextAction();
  virtual void setKeyBoardViewHeight(double height);
  virtual platform::View* nineKeyboardView() const { return nullptr; }
  virtual platform::View* qwertyKeyboardView() const { return nullptr; }
  virtual platform::View* iPadKeyboardView() const { return nullptr; }
};

/// A page that runs the keyboard inside the application: the panels rest on the bottom of the
/// page and a large text view above them echoes what they commit.
class KLMiaomiaomiaoViewController : public KLTestPageKeyboardBase,
                                     public platform::TextViewDelegate {
 public:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void twentySixKeyBoardClicked(const std::optional<std::string>& text) override;
  void twentySixclearTextAction() override;
  void setKeyBoardViewHeight(double height) override;

  /// A new echo view under the navigation bar, replacing one made at an earlier appearance.
  void addDebugTextView();
  bool textViewShouldBeginEditing(platform::TextView&) { return true; }
  /// Echo view down to the panels; panels on the bottom edge; echo view behind them.
  void reloadTop();

  std::shared_ptr<platform::TextView> debugTextView() const { return debugTextView_; }

  /// `text` without its last character (a whole code point; empty stays empty).
  static std::string dropLastCharacter(const std::string& text);

 private:
  std::shared_ptr<platform::TextView> debugTextView_;
};

}  // namespace pavona
