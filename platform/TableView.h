/*
 * Declares a scrolling table of sectioned rows and the cells that make up its rows. A data source
 * supplies section and row counts and the cells; an optional delegate supplies heights, header
 * views and selection callbacks. The table keeps what it last loaded in its own maps (row counts
 * per section, cells and frames by index path, spare cells by reuse identifier), so its query
 * methods read that stored state rather than asking the data source again. Cells point back to
 * their table, and the two classes are friends so each can reach the other's private state.
 */
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/CollectionViewLayout.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/ScrollView.h"

namespace pavona::platform {

// Declared ahead so TableViewCell can hold a TrackedRef to its table before TableView is defined.
class TableView;

enum class TableViewStyle { Plain, Grouped };
enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class TableViewCellAccessory { None, DisclosureIndicator, Checkmark };
enum class TableViewCellSelectionStyle { None, Default };

/// A row: text label (and detail label for the styles that have one), image view,
/// accessory. Looks pressed while touched.
class TableViewCell : public View {
 public:
  // The style is fixed at construction; the reuse identifier defaults to empty and is the key a
  // cell would be pooled under.
  explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default,
                         std::string reuseIdentifier = {});

  TableViewCellStyle style() const { return style_; }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  View& contentView() { return *contentView_; }
  Label& textLabel() { return *textLabel_; }
  const Label& textLabel() const { return *textLabel_; }
  /// Present for the Value1, Value2 and Subtitle styles.
  Label* detailTextLabel() { return detailTextLabel_.get(); }
  ImageView& imageView() { return *imageView_; }
  TableViewCellAccessory accessoryType() const { return accessory_; }
  void setAccessoryType(TableViewCellAccessory a) { accessory_ = a; }
  std::shared_ptr<View> accessoryView() const { return accessoryView_; }
  void setAccessoryView(std::shared_ptr<View> v);
  TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(TableViewCellSelectionStyle s) { selectionStyle_ = s; }
  bool isHighlighted() const { return highlighted_; }
  // Out of line, unlike setSelected, which only stores the flag.
  void setHighlighted(bool h);
  bool isSelected() const { return selected_; }
  void setSelected(bool s) { selected_ = s; }
  // Empty until set; only the cell itself or its friend TableView can write indexPath_.
  std::optional<IndexPath> indexPath() const { return indexPath_; }

  void layoutSubviews() override;
  void draw(Painter& painter) const override;
  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;

 private:
  // Lets the table write a cell's index path, owner and selection state directly.
  friend class TableView;
  TableViewCellStyle style_;
  std::string reuseIdentifier_;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<Label> textLabel_;
  std::shared_ptr<Label> detailTextLabel_;
  std::shared_ptr<ImageView> imageView_;
  std::shared_ptr<View> accessoryView_;
  TableViewCellAccessory accessory_ = TableViewCellAccessory::None;
  TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Default;
  bool highlighted_ = false;
  bool selected_ = false;
  std::optional<IndexPath> indexPath_;
  // Held as a TrackedRef, the same kind of handle the table uses for its data source, so a cell
  // does not keep its table alive.
  TrackedRef<TableView> owner_;
};

// Derives from Trackable so a table can hold it through TrackedRef; only the row count and the
// cells must be supplied.
class TableViewDataSource : public virtual Trackable {
 public:
  virtual ~TableViewDataSource() = default;
  // Defaults to a single section.
  virtual int numberOfSections(TableView&) { return 1; }
  virtual int numberOfRows(TableView& table, int section) = 0;
  virtual std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath indexPath) = 0;
  virtual std::optional<std::string> titleForHeader(TableView&, int) { return std::nullopt; }
};

/// Every method optional; an empty answer means the table's own value.
class TableViewDelegate : public ScrollViewDelegate {
 public:
  virtual std::optional<double> heightForRow(TableView&, IndexPath) { return std::nullopt; }
  virtual std::optional<double> heightForHeader(TableView&, int) { return std::nullopt; }
  virtual std::shared_ptr<View> viewForHeader(TableView&, int) { return nullptr; }
  virtual void didSelectRow(TableView&, IndexPath) {}
  virtual void didDeselectRow(TableView&, IndexPath) {}
};

/// Sections of rows stacked vertically. reloadData asks the data source for every row at
/// once (the tables of the product are short); dequeueReusableCell hands back rows of the
/// previous load. Data source and delegate are not
/// owned: each reads as null once it has gone.
class TableView : public ScrollView {
 public:
  // Defaults to an empty frame and the plain style.
  explicit TableView(Rect frame = {}, TableViewStyle style = TableViewStyle::Plain);

  TableViewStyle style() const { return style_; }
  TableViewDataSource* dataSource() const { return dataSource_.get(); }
  void setDataSource(TrackedRef<TableViewDataSource> d) { dataSource_ = std::move(d); }
  TableViewDelegate* tableDelegate() const { return tableDelegate_.get(); }
  void setTableDelegate(TrackedRef<TableViewDelegate> d);
  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double h) { rowHeight_ = h; }
  Color separatorColor() const { return separatorColor_; }
  void setSeparatorColor(Color c) { separatorColor_ = c; }
  std::shared_ptr<View> tableHeaderView() const { return headerView_; }
  void setTableHeaderView(std::shared_ptr<View> v);
  std::shared_ptr<View> tableFooterView() const { return footerView_; }
  void setTableFooterView(std::shared_ptr<View> v);

  /// A row made by the last load with this identifier and not handed out since, else null.
  std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier);
  void reloadData();
  // Counts the sections of the stored load rather than asking the data source, so it reads 0 while
  // counts_ is empty.
  int numberOfSections() const { return static_cast<int>(counts_.size()); }
  int numberOfRows(int section) const;
  std::shared_ptr<TableViewCell> cellForRow(IndexPath indexPath) const;
  Rect rectForRow(IndexPath indexPath) const;
  void selectRow(std::optional<IndexPath> indexPath);
  void deselectRow(IndexPath indexPath, bool animated = false);
  // Returns the stored selection and does not consult the delegate.
  std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }

  /// For tests: the text of every row, in order.
  std::vector<std::string> rowTexts() const;

  void layoutSubviews() override;

 private:
  friend class TableViewCell;
  // Private; TableViewCell reaches it through friendship.
  void cellTapped(TableViewCell& cell);

  TableViewStyle style_;
  TrackedRef<TableViewDataSource> dataSource_;
  TrackedRef<TableViewDelegate> tableDelegate_;
  // Default row height in points.
  double rowHeight_ = 44;
  Color separatorColor_ = Color::rgb255(200, 199, 204);
  std::shared_ptr<View> headerView_;
  std::shared_ptr<View> footerView_;
  // Row count of each section, indexed by section number.
  std::vector<int> counts_;
  // Cells by index path; std::map orders entries by IndexPath's less-than comparison.
  std::map<IndexPath, std::shared_ptr<TableViewCell>> cells_;
  std::vector<std::shared_ptr<View>> sectionHeaders_;
  // Spare cells by reuse identifier, for dequeueReusableCell.
  std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> pool_;
  // Frame of each row by index path.
  std::map<IndexPath, Rect> rects_;
  // At most one selected row, since an optional holds a single path.
  std::optional<IndexPath> selected_;
};

}  // namespace pavona::platform
