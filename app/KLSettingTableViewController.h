#pragma once

#include <memory>
#include <string>

#include "app/AppPage.h"
#include "platform/Switch.h"

namespace pavona {

/// The application's home page: a grouped table whose rows open the guides, the share page,
/// the plan, agreement, feedback and about pages, and switch the key sound. When it is about
/// to show while the keyboard has left an unlock request, it opens the share page.
class KLSettingTableViewController : public TablePage {
 public:
  KLSettingTableViewController() : TablePage(platform::TableViewStyle::Grouped) {}

  static constexpr const char* kCellIdentifier = "SettingCell";

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  int numberOfSections(platform::TableView&) override { return 3; }
  int numberOfRows(platform::TableView& table, int section) override;
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      platform::IndexPath indexPath) override;
  void didSelectRow(platform::TableView& table, platform::IndexPath indexPath) override;

  /// The key-sound switch changed (`sender` is the switch).
  void updateSwitchAtIndexPath(platform::Switch& sender);
  /// Any answer to the key-sound alert opens the guide at the end of its picture.
  void alertViewClickedButtonAtIndex(int index);

  /// A diagnostic of the nine-key search on a fixed digit string, logged; nothing calls it.
  void testCase();

  /// The label of a row ("" for rows the table does not have).
  static std::string rowLabel(platform::IndexPath indexPath);
  /// A new page for the row, or null for rows that open nothing.
  static std::shared_ptr<platform::ViewController> pageForRow(platform::IndexPath indexPath);
  /// The share page (made by the expressions layer once it offers one).
  static std::shared_ptr<platform::ViewController> makeSharePage();
};

}  // namespace pavona
