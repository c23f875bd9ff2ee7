#pragma once

#include <memory>

#include "keyboard/ui/KLPalette.h"
#include "platform/Color.h"
#include "platform/TableView.h"
#include "platform/ViewController.h"

namespace pavona {

/// A page of the containing application. Its view is made at the size it will show at: the
/// space under the navigation bar when the page sits in a navigation stack, else the screen.
class AppPage : public platform::ViewController {
 public:
  void loadView() override;
  /// The frame the page's view takes where it shows.
  platform::Rect pageFrame() const;
  /// Tints the navigation bar's buttons in the product's colour.
  void tintNavigationBar();

  static platform::Color tintColor() { return KLPalette::kBrand; }
};

/// A page whose view is a table it serves as data source and delegate. Rows are made anew at
/// each reload; cells are reused by identifier.
class TablePage : public AppPage,
                  public platform::TableViewDataSource,
                  public platform::TableViewDelegate {
 public:
  explicit TablePage(platform::TableViewStyle style) : style_(style) {}

  void loadView() override;
  /// Loads the rows when the table has none yet, as a table page does on first showing.
  void viewWillAppear(bool animated) override;
  platform::TableView& tableView() { return *table_; }
  /// A cell with `identifier`, reused from the last load when one is free.
  std::shared_ptr<platform::TableViewCell> dequeueCell(const std::string& identifier);

 private:
  platform::TableViewStyle style_;
  std::shared_ptr<platform::TableView> table_;
};

}  // namespace pavona
