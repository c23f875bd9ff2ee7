#pragma once

#include <memory>

#include "app/AppPage.h"
#include "platform/Switch.h"

namespace pavona {

/// Joining or leaving the user-experience plan: one switch row. Opened out of the plan, the
/// page explains the plan in a consent alert whose confirm button joins it; turning the switch
/// off leaves the plan without asking again.
class KLUserExperienceController : public TablePage {
 public:
  KLUserExperienceController() : TablePage(platform::TableViewStyle::Grouped) {}

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  int numberOfSections(platform::TableView&) override { return 1; }
  int numberOfRows(platform::TableView&, int) override { return 1; }
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      platform::IndexPath indexPath) override;

  void updateSwitchAtIndexPath(platform::Switch& sender);
  void alertViewClickedButtonAtIndex(int index);
  /// The switch of the row (replaced each time the row is made).
  std::shared_ptr<platform::Switch> switchView() const { return switchview_; }

 private:
  void showConsentAlert();

  std::shared_ptr<platform::Switch> switchview_;
};

}  // namespace pavona
