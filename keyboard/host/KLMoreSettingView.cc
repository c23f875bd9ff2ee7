/*
 * Builds a white settings page with a centred title band and a grouped table of three fixed rows.
 * The view is its own data source and table delegate, so the table reads its rows from kRows
 * through numberOfRows and cellForRow. Tapping a row builds a new page the size of the view's
 * bounds, drops the page that row opened before, and adds the new one on top. setFrame keeps the
 * title, the table and every open page in step with the view's size.
 */
#include "keyboard/host/KLMoreSettingView.h"

#include <array>

#include "keyboard/ui/KLPalette.h"

namespace pavona {
namespace {

using platform::Color;

// The row titles in table order; didSelectRow's cases 0, 1 and 2 follow these indexes, so
// reordering one means reordering the other.
constexpr std::array<const char*, 3> kRows = {"服务协议", "意见反馈", "关于"};

}  // namespace

KLMoreSettingView::KLMoreSettingView(platform::Rect frame) : View(frame) {
  setBackgroundColor(Color::whiteColor());
  const double width = frame.width();

  titleLable_ = std::make_shared<platform::Label>(platform::Rect{0, 20, width, 30});
  titleLable_->setText("设置");
  titleLable_->setBackgroundColor(Color::clear());
  titleLable_->setFont(platform::Font::systemFont(20));
  titleLable_->setTextAlignment(platform::TextAlignment::Center);
  titleLable_->setTextColor(KLPalette::kBrand);
  addSubview(titleLable_);

  // Starts just below the title band (20 + 30 = 50) and fills the rest of the height; setFrame
  // repeats the same arithmetic.
  settingTableView_ = std::make_shared<platform::TableView>(
      platform::Rect{0, 50, frame.width(), frame.height() - 50}, platform::TableViewStyle::Grouped);
  settingTableView_->setBackgroundColor(Color::whiteColor());
  settingTableView_->setRowHeight(50);
  settingTableView_->setDataSource(this);
  settingTableView_->setTableDelegate(this);
  addSubview(settingTableView_);
  settingTableView_->reloadData();
}

void KLMoreSettingView::setFrame(const platform::Rect& frame) {
  View::setFrame(frame);
  if (!settingTableView_) return;  // still being built
  titleLable_->setFrame({0, 20, frame.width(), 30});
  settingTableView_->setFrame({0, 50, frame.width(), frame.height() - 50});
  if (feedback_) feedback_->setFrame(frame);
  if (agreeMent_) agreeMent_->setFrame(frame);
  if (aboutview_) aboutview_->setFrame(frame);
}

void KLMoreSettingView::closeClicked() {
  if (auto* d = delegate()) d->moreSettingBack();
}

// Only section 0 has rows; any other section is empty.
int KLMoreSettingView::numberOfRows(platform::TableView&, int section) {
  return section == 0 ? static_cast<int>(kRows.size()) : 0;
}

std::shared_ptr<platform::TableViewCell> KLMoreSettingView::cellForRow(
    platform::TableView&, platform::IndexPath indexPath) {
  auto cell =
      std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, "titleCell");
  // An index path outside section 0 or past the three titles gets a blank cell instead of reading
  // past kRows.
  if (indexPath.section == 0 && indexPath.item >= 0 &&
      indexPath.item < static_cast<int>(kRows.size())) {
    cell->textLabel().setText(kRows[static_cast<std::size_t>(indexPath.item)]);
  }
  return cell;
}

void KLMoreSettingView::didSelectRow(platform::TableView&, platform::IndexPath indexPath) {
  std::shared_ptr<platform::View> page;
  // A second tap on the same row removes the earlier page and builds a new one, so each row holds
  // at most one page; any other index opens nothing.
  switch (indexPath.item) {
    case 0:
      if (agreeMent_) agreeMent_->removeFromSuperview();
      page = agreeMent_ = std::make_shared<DXAgreementView>(bounds());
      break;
    case 1:
      if (feedback_) feedback_->removeFromSuperview();
      page = feedback_ = std::make_shared<RNFeedbackViewController>(bounds());
      break;
    case 2:
      if (aboutview_) aboutview_->removeFromSuperview();
      page = aboutview_ = std::make_shared<DXAboutView>(bounds());
      break;
    default:
      return;
  }
  addSubview(page);
}

}  // namespace pavona
