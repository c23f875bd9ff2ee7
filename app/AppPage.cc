/*
 * Lays out the application's pages at the size they will show at. pageFrame takes the navigation
 * controller's view minus the bar height when the bar is visible, or the whole screen outside a
 * stack, and AppPage::loadView applies it. TablePage replaces the view with a table of that frame,
 * serves as its data source and delegate, loads it lazily on first appearance, and makes a fresh
 * cell when none is free for reuse.
 */
#include "app/AppPage.h"

#include "keyboard/ui/KLPalette.h"
#include "platform/Screen.h"

namespace pavona {

using namespace platform;

Rect AppPage::pageFrame() const {
  Rect screen = Screen::main().bounds();
  auto* nav = navigationController();
  if (nav == nullptr) return screen;
  Rect b = nav->view().bounds();
  // For a 320 by 568 stack with a visible bar of height h, the page is 320 by 568 − h at the
  // origin.
  double top = nav->isNavigationBarHidden() ? 0 : NavigationController::barHeight();
  return {0, 0, b.width(), b.height() - top};
}

void AppPage::loadView() {
  ViewController::loadView();
  view().setFrame(pageFrame());
}

void AppPage::tintNavigationBar() {
  if (auto* nav = navigationController()) nav->backButton().setTitleColor(tintColor());
}

void TablePage::loadView() {
  table_ = std::make_shared<TableView>(pageFrame(), style_);
  table_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  table_->setDataSource(this);
  table_->setTableDelegate(this);
  table_->setBackgroundColor(style_ == TableViewStyle::Grouped ? KLPalette::kGroupedTableBackground
                                                               : Color::whiteColor());
  setView(table_);
}

void TablePage::viewWillAppear(bool animated) {
  AppPage::viewWillAppear(animated);
  // Reloads only when the table has no sections, so returning to the page keeps rows already
  // loaded.
  if (table_ && table_->numberOfSections() == 0) table_->reloadData();
}

std::shared_ptr<TableViewCell> TablePage::dequeueCell(const std::string& identifier) {
  if (auto cell = table_->dequeueReusableCell(identifier)) return cell;
  return std::make_shared<TableViewCell>(TableViewCellStyle::Default, identifier);
}

}  // namespace pavona
