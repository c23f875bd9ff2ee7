#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "keyboard/host/KeyboardViewController.h"
#include "platform/TextView.h"

namespace pavona {

/// A page that runs the keyboard's own controller inside the application: the key panels rest
/// on the bottom of the page and a large text view above them echoes what they commit. The
/// controller's start-up works on the application's own home here, as it would in any app.
class KLMiaomiaomiaoViewController : public KeyboardViewController,
                                     public platform::TextViewDelegate {
 public:
  /// With the keyboard's own panels.
  KLMiaomiaomiaoViewController() = default;
  /// With the panels `panels` makes (tests).
  explicit KLMiaomiaomiaoViewController(KLPanelFactory panels)
      : KeyboardViewController(std::move(panels)) {}

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void twentySixKeyBoardClicked(const std::optional<std::string>& text) override;
  void twentySixclearTextAction() override;
  void setKeyBoardViewHeight(double height) override;

  /// A new echo view under the navigation bar, replacing one made at an earlier appearance.
  void addDebugTextView();
  bool textViewShouldBeginEditing(platform::TextView&) { return true; }
  /// Keyboard on the bottom edge; echo view from under the bars down to the keyboard, behind
  /// the panels.
  void reloadTop();

  std::shared_ptr<platform::TextView> debugTextView() const { return debugTextView_; }

  /// `text` without its last character (a whole code point; empty stays empty).
  static std::string dropLastCharacter(const std::string& text);

 private:
  /// Where the echo view starts: just below the bars, wherever the page itself starts.
  double echoTop();
  /// How much of the page the keyboard takes.
  double keyboardHeight();
  std::array<KLPanel*, 3> panels() const;

  std::shared_ptr<platform::TextView> debugTextView_;
};

}  // namespace pavona
