/*
 * Builds every cell of a table at reloadData from the data source and keeps them by index path.
 * Layout stacks the table header, section headers, rows and footer from top to bottom and sets the
 * content size to the total. A tap goes from the cell to its owning table through cellTapped,
 * which selects the row and tells the delegate. A reload puts the old cells into per-identifier
 * pools that the data source can draw from through dequeueReusableCell while it builds the new
 * ones.
 */
#include "platform/TableView.h"

#include "platform/CollectionView.h"
#include "platform/Painter.h"

namespace pavona::platform {

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect{0, 0, 320, 44}),
      style_(style),
      reuseIdentifier_(std::move(reuseIdentifier)),
      contentView_(std::make_shared<View>(bounds())),
      textLabel_(std::make_shared<Label>()),
      imageView_(std::make_shared<ImageView>()) {
  setBackgroundColor(Color::whiteColor());
  addSubview(contentView_);
  contentView_->addSubview(imageView_);
  contentView_->addSubview(textLabel_);
  // The Default style has no detail label, so every use of detailTextLabel_ checks it for null
  // first.
  if (style != TableViewCellStyle::Default) {
    detailTextLabel_ = std::make_shared<Label>();
    detailTextLabel_->setFont(Font::systemFont(style == TableViewCellStyle::Subtitle ? 12 : 17));
    detailTextLabel_->setTextColor(Color::gray());
    contentView_->addSubview(detailTextLabel_);
  }
}

// The old accessory view leaves the cell before the new one is added, and layout runs again
// because the content view's width depends on it.
void TableViewCell::setAccessoryView(std::shared_ptr<View> v) {
  if (accessoryView_) accessoryView_->removeFromSuperview();
  accessoryView_ = std::move(v);
  if (accessoryView_) addSubview(accessoryView_);
  setNeedsLayout();
}

void TableViewCell::setHighlighted(bool h) {
  highlighted_ = h;
  textLabel_->setHighlighted(h);
  if (detailTextLabel_) detailTextLabel_->setHighlighted(h);
}

// Example: width 320 with a 24-wide accessory view puts it at x 281, so the content is 281 wide; a
// 30-wide image then moves the labels to x 60, leaving them 206 wide (281 - 60 - 15).
void TableViewCell::layoutSubviews() {
  Rect b = bounds();
  double right = b.width();
  if (accessoryView_) {
    Size s = accessoryView_->frame().size;
    accessoryView_->setFrame(
        {b.width() - 15 - s.width, (b.height() - s.height) / 2, s.width, s.height});
    right = accessoryView_->frame().x();
  } else if (accessory_ != TableViewCellAccessory::None) {
    // A drawn accessory with no view of its own reserves 33 points at the right for the glyph that
    // draw paints there.
    right -= 33;
  }
  contentView_->setFrame({0, 0, right, b.height()});
  double x = 15;
  if (auto img = imageView_->image()) {
    Size s = img->size();
    imageView_->setFrame({15, (b.height() - s.height) / 2, s.width, s.height});
    x = 15 + s.width + 15;
  }
  double w = std::max(0.0, right - x - 15);
  // Two lines around the middle: in a 44-high cell the text sits at y 2 and the detail at y 24.
  if (style_ == TableViewCellStyle::Subtitle && detailTextLabel_) {
    textLabel_->setFrame({x, b.height() / 2 - 20, w, 21});
    detailTextLabel_->setFrame({x, b.height() / 2 + 2, w, 15});
  } else if (detailTextLabel_) {
    textLabel_->setFrame({x, 0, w, b.height()});
    detailTextLabel_->setFrame({x, 0, w, b.height()});
    detailTextLabel_->setTextAlignment(TextAlignment::Right);
  } else {
    textLabel_->setFrame({x, 0, w, b.height()});
  }
}

// The accessory glyphs are drawn only when no accessory view is set; the separator starts 15
// points in, at the bottom edge.
void TableViewCell::draw(Painter& painter) const {
  Rect b = bounds();
  if (highlighted_ && selectionStyle_ != TableViewCellSelectionStyle::None) {
    painter.fillRect(b, Color::rgb255(217, 217, 217));
  }
  if (accessory_ == TableViewCellAccessory::DisclosureIndicator && !accessoryView_) {
    double cx = b.width() - 20, cy = b.height() / 2;
    painter.drawLine({cx - 4, cy - 6}, {cx + 2, cy}, Color::rgb255(199, 199, 204), 2);
    painter.drawLine({cx + 2, cy}, {cx - 4, cy + 6}, Color::rgb255(199, 199, 204), 2);
  } else if (accessory_ == TableViewCellAccessory::Checkmark && !accessoryView_) {
    double cx = b.width() - 22, cy = b.height() / 2;
    painter.drawLine({cx - 6, cy}, {cx - 2, cy + 5}, Color::systemBlue(), 2);
    painter.drawLine({cx - 2, cy + 5}, {cx + 7, cy - 6}, Color::systemBlue(), 2);
  }
  painter.drawLine({15, b.height() - 0.25}, {b.width(), b.height() - 0.25},
                   Color::rgb255(200, 199, 204), 0.5);
}

void TableViewCell::touchesBegan(const TouchSet&, const Event&) { setHighlighted(true); }

void TableViewCell::touchesMoved(const TouchSet& touches, const Event&) {
  if (!touches.empty() && !bounds().contains(touches.front()->locationInView(this)))
    setHighlighted(false);
}

// A tap counts only if the highlight survived the move (touchesMoved clears it once the touch
// leaves) and the touch ends inside; owner_ is set only by reloadData.
void TableViewCell::touchesEnded(const TouchSet& touches, const Event&) {
  bool wasPressed = highlighted_;
  setHighlighted(false);
  if (wasPressed && owner_ && !touches.empty() &&
      bounds().contains(touches.front()->locationInView(this)))
    owner_->cellTapped(*this);
}

void TableViewCell::touchesCancelled(const TouchSet&, const Event&) { setHighlighted(false); }

TableView::TableView(Rect frame, TableViewStyle style) : ScrollView(frame), style_(style) {
  setBackgroundColor(style == TableViewStyle::Grouped ? Color::rgb255(239, 239, 244)
                                                      : Color::whiteColor());
  setAlwaysBounceVertical(true);
}

void TableView::setTableDelegate(TrackedRef<TableViewDelegate> d) {
  tableDelegate_ = d;
  setDelegate(d);
}

void TableView::setTableHeaderView(std::shared_ptr<View> v) {
  if (headerView_) headerView_->removeFromSuperview();
  headerView_ = std::move(v);
  if (headerView_) addSubview(headerView_);
  setNeedsLayout();
}

void TableView::setTableFooterView(std::shared_ptr<View> v) {
  if (footerView_) footerView_->removeFromSuperview();
  footerView_ = std::move(v);
  if (footerView_) addSubview(footerView_);
  setNeedsLayout();
}

// The pools are filled only by reloadData; the most recently pooled cell is handed out first.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier) {
  auto& pool = pool_[identifier];
  if (pool.empty()) return nullptr;
  auto cell = pool.back();
  pool.pop_back();
  return cell;
}

// A section outside the counted range reads as having no rows.
int TableView::numberOfRows(int section) const {
  return section >= 0 && section < static_cast<int>(counts_.size()) ? counts_[section] : 0;
}

// Old cells lose their owner and index path, so a recycled cell's late tap is ignored by
// cellTapped; cells without a reuse identifier are dropped.
void TableView::reloadData() {
  pool_.clear();
  for (auto& [ip, cell] : cells_) {
    cell->removeFromSuperview();
    cell->owner_ = nullptr;
    cell->indexPath_.reset();
    cell->setHighlighted(false);
    if (!cell->reuseIdentifier_.empty()) pool_[cell->reuseIdentifier_].push_back(cell);
  }
  cells_.clear();
  for (auto& h : sectionHeaders_) h->removeFromSuperview();
  sectionHeaders_.clear();
  counts_.clear();
  selected_.reset();
  if (!dataSource_) return;
  // Negative counts from the data source are read as 0.
  int sections = std::max(0, dataSource_->numberOfSections(*this));
  for (int s = 0; s < sections; ++s) {
    counts_.push_back(std::max(0, dataSource_->numberOfRows(*this, s)));
    for (int r = 0; r < counts_.back(); ++r) {
      IndexPath ip{s, r};
      auto cell = dataSource_->cellForRow(*this, ip);
      // A null cell leaves a gap: the row still gets a rect in layout but has no cell.
      if (!cell) continue;
      cell->owner_ = this;
      cell->indexPath_ = ip;
      cells_[ip] = cell;
      addSubview(cell);
    }
  }
  // Laying out at once makes rects and cell frames available right after the reload.
  layoutSubviews();
}

std::shared_ptr<TableViewCell> TableView::cellForRow(IndexPath indexPath) const {
  auto it = cells_.find(indexPath);
  return it == cells_.end() ? nullptr : it->second;
}

Rect TableView::rectForRow(IndexPath indexPath) const {
  auto it = rects_.find(indexPath);
  return it == rects_.end() ? Rect{} : it->second;
}

void TableView::layoutSubviews() {
  ScrollView::layoutSubviews();
  double width = bounds().width();
  double y = 0;
  if (headerView_) {
    headerView_->setFrame({0, 0, width, headerView_->frame().height()});
    y = headerView_->frame().height();
  }
  rects_.clear();
  size_t header = 0;
  for (int s = 0; s < numberOfSections(); ++s) {
    std::optional<std::string> title =
        dataSource_ ? dataSource_->titleForHeader(*this, s) : std::nullopt;
    std::shared_ptr<View> headerView =
        tableDelegate_ ? tableDelegate_->viewForHeader(*this, s) : nullptr;
    // A grouped header is 35 high; a plain one is 22 with a non-empty title and 0 otherwise; the
    // delegate's height wins when it gives one.
    double h = style_ == TableViewStyle::Grouped ? 35 : (title && !title->empty() ? 22 : 0);
    if (tableDelegate_) h = tableDelegate_->heightForHeader(*this, s).value_or(h);
    // The title label is made anew on each layout, so it always replaces the header held at that
    // position.
    if (!headerView && title && !title->empty()) {
      auto label = std::make_shared<Label>();
      label->setText(*title);
      label->setFont(Font::systemFont(14));
      label->setTextColor(Color::gray());
      headerView = label;
    }
    if (headerView) {
      // sectionHeaders_ is indexed by the count of sections that have a header, not by section
      // number.
      if (header < sectionHeaders_.size() && sectionHeaders_[header] != headerView) {
        sectionHeaders_[header]->removeFromSuperview();
        sectionHeaders_[header] = headerView;
      } else if (header >= sectionHeaders_.size()) {
        sectionHeaders_.push_back(headerView);
      }
      ++header;
      headerView->setFrame({15, y, width - 30, h});
      if (headerView->superview() != this) addSubview(headerView);
    }
    y += h;
    // Example: a plain table with one titled section of two 44-high rows puts them at y 22 and 66,
    // for a content height of 110.
    for (int r = 0; r < numberOfRows(s); ++r) {
      IndexPath ip{s, r};
      double rh = tableDelegate_ ? tableDelegate_->heightForRow(*this, ip).value_or(rowHeight_)
                                 : rowHeight_;
      rects_[ip] = {0, y, width, rh};
      if (auto c = cellForRow(ip)) c->setFrame(rects_[ip]);
      y += rh;
    }
  }
  if (footerView_) {
    footerView_->setFrame({0, y, width, footerView_->frame().height()});
    y += footerView_->frame().height();
  }
  setContentSize({width, y});
}

// The previous cell is unselected first; null clears the selection.
void TableView::selectRow(std::optional<IndexPath> indexPath) {
  if (selected_) {
    if (auto c = cellForRow(*selected_)) c->setSelected(false);
  }
  selected_ = indexPath;
  if (selected_) {
    if (auto c = cellForRow(*selected_)) c->setSelected(true);
  }
}

void TableView::deselectRow(IndexPath indexPath, bool animated) {
  if (animated) View::animate(0.3, {});
  // The stored selection is cleared only when it is this row, but the row's cell is unselected
  // either way.
  if (selected_ == indexPath) selected_.reset();
  if (auto c = cellForRow(indexPath)) c->setSelected(false);
}

std::vector<std::string> TableView::rowTexts() const {
  std::vector<std::string> out;
  // One entry per built cell, so rows whose cell was null are absent.
  for (auto& [ip, c] : cells_) out.push_back(visibleText(*c));
  return out;
}

void TableView::cellTapped(TableViewCell& cell) {
  if (!cell.indexPath_) return;
  IndexPath ip = *cell.indexPath_;
  // The selection is set before the delegate hears of it, so the delegate already sees the row
  // selected.
  selectRow(ip);
  if (tableDelegate_) tableDelegate_->didSelectRow(*this, ip);
}

}  // namespace pavona::platform
