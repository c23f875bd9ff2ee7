#pragma once

#include <memory>
#include <string>

#include "platform/Button.h"
#include "platform/Label.h"
#include "platform/View.h"

namespace pavona {

/// What the in-keyboard information pages share: a white title bar, 44 high, below the status
/// bar on systems that draw under it, with a centred title and a back button that closes the
/// page by taking it out of its superview. Main thread only.
class KLInfoPage : public platform::View {
 public:
  KLInfoPage(platform::Rect frame, std::string title);

  /// Re-lays the title bar for the system version and the screen's width.
  void setFrame(const platform::Rect& frame) override;
  /// The back button's action.
  void ESBtnClick();

  /// Top of the title bar: 20 on systems from 7 on, else 0.
  static double titleBarTop();
  platform::View& titleBar() { return *titleBar_; }
  platform::Label& titleLabel() { return *titleLabel_; }
  platform::Button& backButton() { return *backButton_; }

 protected:
  void placeTitleBar(double top);

 private:
  std::shared_ptr<platform::View> titleBar_;
  std::shared_ptr<platform::Label> titleLabel_;
  std::shared_ptr<platform::Button> backButton_;
};

}  // namespace pavona
