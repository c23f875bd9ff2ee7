#pragma once

#include <memory>
#include <string>

#include "platform/Button.h"
#include "platform/ScrollView.h"
#include "platform/ViewController.h"

namespace pavona {

/// The welcome pages shown until the user has been through them once: four pictures paged
/// sideways, the last with the check box for the user-experience plan (unticked until the
/// person ticks it) and the start button, which records the choice and presents the settings
/// table.
class FirstLaunchViewController : public platform::ViewController {
 public:
  void viewDidLoad() override;

  /// Inverts the check box.
  void btnJoinClicked(platform::Button& sender);
  /// Stores the plan choice and the completion, then presents the settings table.
  void btnStartClicked(platform::Button& sender);

  std::shared_ptr<platform::ScrollView> scrollView() const { return scrollView_; }
  std::shared_ptr<platform::Button> btnJoin() const { return btnJoin_; }
  std::shared_ptr<platform::Button> btnStart() const { return btnStart_; }

  /// The picture name of page `page` (1 to 4) for a view `height` points high.
  static std::string pictureName(int page, double height);

 private:
  std::shared_ptr<platform::ScrollView> scrollView_;
  std::shared_ptr<platform::Button> btnJoin_;
  std::shared_ptr<platform::Button> btnStart_;
};

}  // namespace pavona
