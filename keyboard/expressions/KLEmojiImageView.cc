/*
 * Builds the text-picture page: a scrollable column of six group buttons at the left and a
 * waterfall grid of the current group's pictures at the right, both read from one property list in
 * the documents directory. The page is its own layout delegate and data source. For each item the
 * layout asks a height, which measure finds by fitting each line into a hidden label as wide as a
 * cell's text. The font size found on the way is kept in cellFontArray_ for cellForItem to read
 * back by index. Choosing a group, a new width or a new key strip clears those sizes and reloads
 * the grid.
 */
#include "keyboard/expressions/KLEmojiImageView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "keyboard/expressions/KLEmojiImageCell.h"
#include "keyboard/expressions/KLEmojiItemText.h"
#include "keyboard/expressions/KLEmojiListUpdate.h"
#include "keyboard/expressions/KLEmojiModel.h"
#include "keyboard/expressions/KLEmojiPageRegistry.h"
#include "keyboard/expressions/KLEmojiPictureSaving.h"
#include "keyboard/ui/KLPalette.h"
#include "keyboard/ui/UIImage+Additions.h"
#include "keyboard/ui/UILabel+Additions.h"
#include "keyboard/ui/UIView+Additions.h"
#include "platform/FileManager.h"
#include "platform/GestureRecognizer.h"
#include "platform/ImageView.h"
#include "platform/PropertyList.h"

namespace pavona {

using platform::Button;
using platform::Color;
using platform::IndexPath;
using platform::PlistValue;
using platform::Rect;

namespace {
constexpr const char* kImageCellIdentifier = "EmojiImageCell";
// Group titles in button order: button tag t stands for groups()[t - 1], and the first is the
// group the page opens on.
const std::vector<std::string>& groups() {
  static const std::vector<std::string> kGroups{"热门", "情感", "节日", "日常", "模板", "群聊"};
  return kGroups;
}
}  // namespace

// The steps run in this order because each leans on the one before: the list is read before a
// group is chosen, the measuring label exists before the grid sizes cells, and the group column
// exists before the grid is constrained to it.
std::shared_ptr<KLEmojiImageView> KLEmojiImageView::create(Rect frame) {
  auto page = std::make_shared<KLEmojiImageView>(frame);
  page->initEmojiDic();
  page->initFontSizeLabel();
  page->initLeftNavigation();
  page->initCollectionView();
  return page;
}

KLEmojiImageView::KLEmojiImageView(Rect frame) : KLEmojiSubview(frame) {
  setBackgroundColor(Color::whiteColor());
}

unsigned KLEmojiImageView::columnCountFor(double width) {
  // A narrow host still gets one column: without one no picture could be placed.
  return std::max(1u, static_cast<unsigned>(std::floor(width / 153)));
}

// The itemWidth formula without the key strip: a 320-point page gets floor(320 / 153) = 2 columns
// of (320 - 58 - 10) / 2 = 126 points.
double KLEmojiImageView::itemWidthFor(double width) {
  unsigned columns = columnCountFor(width);
  return (width - 58 - (columns * 10.0 - 10)) / columns;
}

double KLEmojiImageView::itemWidth(double width) const {
  // The page's width gives the number of columns; the floating keys take their room from
  // the columns' width, not from their number (on a 320-point page one column of twice the
  // size showed a picture and a half).
  const unsigned columns = columnCountFor(width);
  // With a 40-point strip on a 320-point page: still 2 columns, each (291 - 58 - 10) / 2 = 111.5
  // points.
  return (gridWidth(width) - 58 - (columns * 10.0 - 10)) / columns;
}

void KLEmojiImageView::initEmojiDic() {
  plistPath_ = (platform::FileManager::documentsDirectory() / kListFile).string();
  imageDic_ = platform::PropertyList::readFile(plistPath_);
  // A root that is not a dictionary is dropped, so imageDic_ is either empty or a dictionary when
  // currentKeys and itemAt index it.
  if (imageDic_ && !imageDic_->dictionary()) imageDic_.reset();
}

void KLEmojiImageView::initFontSizeLabel() {
  fontSizeLabel_ = std::make_shared<platform::Label>();
  fontSizeLabel_->setTextAlignment(platform::TextAlignment::Center);
  fontSizeLabel_->setAdjustsFontSizeToFitWidth(true);
  fontSizeLabel_->setFont(platform::Font::systemFont(20));
  fontSizeLabel_->setHidden(true);
  addSubview(fontSizeLabel_);
}

void KLEmojiImageView::initLeftNavigation() {
  const double height = frame().height();
  // At least 225 points, so the six buttons, which span 210, fit inside the column.
  contentHeight_ = height > 225 ? height : 225;
  leftNaviView_ = std::make_shared<platform::ScrollView>(Rect{0, 0, kNavigationWidth, height});
  leftNaviView_->setContentSize({kNavigationWidth, contentHeight_});
  leftNaviView_->setShowsVerticalScrollIndicator(false);
  addSubview(leftNaviView_);
  naviBackground_ =
      std::make_shared<platform::ImageView>(UIImageAdditions::resizableImage("emoji_left_navi_bg"));
  naviBackground_->setFrame({0, 0, kNavigationWidth, contentHeight_});
  leftNaviView_->addSubview(naviBackground_);
  UIViewAdditions::setLeftConstraint(*this, 0, leftNaviView_);
  UIViewAdditions::setTopConstraint(*this, 0, leftNaviView_);
  UIViewAdditions::setBottomConstraint(*this, 0, leftNaviView_);
  UIViewAdditions::setWidthConstraint(*this, kNavigationWidth, leftNaviView_);

  // The first group is chosen before the others are added, so the page opens on it.
  auto first = getLeftNaviButton(0, groups()[0]);
  leftNaviView_->addSubview(first);
  // collectionView_ does not exist yet; btnEmojiGroupClicked tests for it and here only marks the
  // button and sets the group.
  btnEmojiGroupClicked(*first);
  for (int i = 1; i < static_cast<int>(groups().size()); ++i) {
    leftNaviView_->addSubview(getLeftNaviButton(i, groups()[i]));
  }
}

// Buttons sit 36 points apart and together span 210, centred: at a height of 225, button 0 starts
// at 7.5 and button 5 ends at 217.5.
Rect KLEmojiImageView::naviButtonFrame(int index) const {
  return {0, index * 36 + (contentHeight_ - 210) / 2, kNavigationWidth, 30};
}

std::shared_ptr<Button> KLEmojiImageView::getLeftNaviButton(int index, const std::string& title) {
  auto button = Button::create();
  // Tags 1 to 6 let the page find the buttons among the column's subviews and map a button back to
  // its group.
  button->setTag(index + 1);
  button->setFrame(naviButtonFrame(index));
  button->setTitle(title);
  button->titleLabel().setFont(platform::Font::systemFont(13));
  button->setTitleColor(KLPalette::kInk);
  const Color tint = KLPalette::kBrand;
  button->setTitleColor(tint, platform::ControlStateHighlighted);
  button->setTitleColor(tint, platform::ControlStateSelected);
  auto background = UIImageAdditions::resizableImage("emoji_left_button_bg");
  button->setBackgroundImage(background, platform::ControlStateHighlighted);
  button->setBackgroundImage(background, platform::ControlStateSelected);
  button->addTarget(this, platform::ControlEventTouchUpInside,
                    [this](platform::Control& sender, const platform::Event*) {
                      btnEmojiGroupClicked(static_cast<Button&>(sender));
                    });
  return button;
}

double KLEmojiImageView::gridWidth(double width) const {
  // The formula leaves 11 points right of the last column (58 = navigation column 37, two
  // insets of 10 and one point): the keys' strip takes the place of those 11.
  return floatingKeysWidth_ > 0 ? width - floatingKeysWidth_ + 11 : width;
}

std::shared_ptr<KLWaterfallLayout> KLEmojiImageView::makeLayout(double width) {
  auto layout = std::make_shared<KLWaterfallLayout>();
  layout->setSectionInset({10, 10, 10, 10});
  layout->setColumnCount(columnCountFor(width));
  layout->setItemWidth(itemWidth(width));
  layout->setDelegate(static_cast<KLWaterfallLayoutDelegate*>(this));
  return layout;
}

void KLEmojiImageView::initCollectionView() {
  currentGroupName_ = groups()[0];
  const double width = frame().width();
  layout_ = makeLayout(width);
  collectionView_ = std::make_shared<platform::CollectionView>(bounds(), layout_);
  collectionView_->setBackgroundColor(Color::clear());
  collectionView_->setDataSource(static_cast<platform::CollectionViewDataSource*>(this));
  collectionView_->setCollectionDelegate(static_cast<KLWaterfallLayoutDelegate*>(this));
  collectionView_->registerCellClass<KLEmojiImageCell>(kImageCellIdentifier);
  addSubview(collectionView_);
  // The grid starts right of the group column with no gap and fills the rest of the page.
  UIViewAdditions::setSpacingConstraint(*this, 0, leftNaviView_, collectionView_);
  UIViewAdditions::setTopConstraint(*this, 0, collectionView_);
  UIViewAdditions::setRightConstraint(*this, 0, collectionView_);
  UIViewAdditions::setBottomConstraint(*this, 0, collectionView_);
  auto press = std::make_shared<platform::LongPressGestureRecognizer>(
      this, [this](platform::GestureRecognizer& r) { handleLongPress(r); });
  press->setMinimumPressDuration(0.5);
  collectionView_->addGestureRecognizer(press);
  // Ten points narrower than an item, matching the cell label's 5-point insets, so lines are
  // measured at the width they are drawn in.
  fontSizeLabel_->setFrame({0, 0, itemWidth(width) - 10, 20});
  collectionView_->reloadData();
}

void KLEmojiImageView::layoutSubviews() {
  const Rect b = bounds();
  // The group column is as high as the host it was made in, at least 225, its buttons centred
  // in it; a turn gives the host another height.
  const double hostHeight = superview() != nullptr ? superview()->bounds().height() : b.height();
  // Buttons are placed again only when the height changes, keeping them centred for the new host
  // height.
  if (const double content = std::max(hostHeight, 225.0); content != contentHeight_) {
    contentHeight_ = content;
    leftNaviView_->setContentSize({kNavigationWidth, contentHeight_});
    naviBackground_->setFrame({0, 0, kNavigationWidth, contentHeight_});
    for (const auto& view : leftNaviView_->subviews()) {
      // Only views with a positive tag, the group buttons, are moved.
      if (view->tag() > 0) view->setFrame(naviButtonFrame(view->tag() - 1));
    }
  }
  // The grid's width is clamped at zero on a page narrower than the column.
  leftNaviView_->setFrame({0, 0, kNavigationWidth, b.height()});
  collectionView_->setFrame(
      {kNavigationWidth, 0, std::max(0.0, b.width() - kNavigationWidth), b.height()});
}

const PlistValue::Array* KLEmojiImageView::currentKeys() const {
  if (!imageDic_) return nullptr;
  // The group's keys array fixes the items' order and count; its entries name the pictures kept
  // under images.
  return (*imageDic_)[currentGroupName_]["keys"].array();
}

PlistValue KLEmojiImageView::itemAt(int position) const {
  const auto* keys = currentKeys();
  if (!keys || position < 0 || position >= static_cast<int>(keys->size())) return {};
  // A key that gives no name yields a null item.
  auto id = KLEmojiItemModel::describe((*keys)[static_cast<size_t>(position)]);
  if (!id) return {};
  return (*imageDic_)[currentGroupName_]["images"][*id];
}

void KLEmojiImageView::btnEmojiGroupClicked(Button& button) {
  // The recorded sizes belong to the old group; the layout records them again when the reload asks
  // for heights.
  cellFontArray_.clear();
  for (const auto& view : leftNaviView_->subviews()) {
    if (view->tag() > 0) {
      if (auto* other = dynamic_cast<Button*>(view.get())) other->setSelected(false);
    }
  }
  button.setSelected(true);
  if (collectionView_ && imageDic_ && (*imageDic_)[currentGroupName_]["images"].size() > 0 &&
      collectionView_->numberOfItems(0) > 0) {
    collectionView_->setContentOffset({0, 0});
  }
  int tag = button.tag();
  // A tag outside 1 to 6 leaves the group unchanged, and the grid is still reloaded.
  if (tag >= 1 && tag <= static_cast<int>(groups().size())) currentGroupName_ = groups()[tag - 1];
  if (collectionView_) collectionView_->reloadData();
}

// Each line is set into the measuring label and the size it shrinks to is read; the smallest size
// decides the font and the largest the line height.
KLEmojiImageView::Measure KLEmojiImageView::measure(const std::optional<std::string>& content) {
  auto lines = emojiItemLines(content);
  double min = 100, max = 0;
  for (const auto& line : lines) {
    fontSizeLabel_->setText(line);
    double size = UILabelAdditions::getAdjustedFontSize(*fontSizeLabel_);
    min = std::min(min, size);
    max = std::max(max, size);
  }
  // Sizes within 3 points of each other take one point off the smallest: lines at 20 and 22 give
  // font 19, while 12 and 20 keep 12.
  double font = max - min < 3 ? min - 1 : min;
  // Below 8 points the line height follows the small font, so a cell with a tiny line is not made
  // tall.
  if (min < 8) max = min;
  // Five points between lines and 18 for padding: lines at 20 and 22 give 2 × 27 + 18 = 72; no
  // content gives no lines and a height of 18.
  return {font, static_cast<double>(lines.size()) * (max + 5) + 18};
}

double KLEmojiImageView::heightForItemAtIndexPath(IndexPath path) {
  auto item = itemAt(path.item);
  const auto* content = item["content"].string();
  auto m = measure(content ? std::optional<std::string>(*content) : std::nullopt);
  char text[64];
  // Kept as decimal text and read back with atof in cellForItem; the indexes match only while the
  // layout asks in item order after each clear.
  std::snprintf(text, sizeof text, "%f", m.fontSize);
  cellFontArray_.emplace_back(text);
  return m.height;
}

// No list or no keys array gives an empty grid.
int KLEmojiImageView::numberOfItems(platform::CollectionView&, int) {
  const auto* keys = currentKeys();
  return keys ? static_cast<int>(keys->size()) : 0;
}

std::shared_ptr<platform::CollectionViewCell> KLEmojiImageView::cellForItem(
    platform::CollectionView& view, IndexPath path) {
  auto cell = std::dynamic_pointer_cast<KLEmojiImageCell>(
      view.dequeueReusableCell(kImageCellIdentifier, path));
  // A dequeued cell of another class comes back null and is returned as is.
  if (!cell) return cell;
  auto model = std::make_shared<KLEmojiItemModel>(KLEmojiItemModel::fromItem(itemAt(path.item)));
  // The sizes are recorded as the layout asks for heights; an item it has not asked about
  // yet is measured here rather than read past the end.
  double font = path.item < static_cast<int>(cellFontArray_.size())
                    ? std::atof(cellFontArray_[static_cast<size_t>(path.item)].c_str())
                    : measure(model->content).fontSize;
  // The font size goes in before the model, since setModel applies it to the label.
  cell->setFontSize(font);
  cell->setModel(model);
  return cell;
}

void KLEmojiImageView::didSelectItem(platform::CollectionView&, IndexPath path) {
  auto host = delegate();
  if (!host) return;
  auto item = itemAt(path.item);
  auto model = KLEmojiItemModel::fromItem(item);
  if (model.isUnlocked()) {
    // An unlocked picture is inserted as text with a line feed after it.
    host->insertEmoji(emojiItemText(model.content) + "\n");
  } else {
    // A locked one hands the whole item and the share file's name to the host.
    host->goApptoShareWithDic(item, std::string(kShareFileName));
  }
}

void KLEmojiImageView::setRealWidth(double width) {
  realWidth_ = width;
  // A new width changes every item's measure, so the recorded sizes are dropped before the new
  // layout asks again.
  cellFontArray_.clear();
  layout_ = makeLayout(width);
  collectionView_->setCollectionViewLayout(layout_);
  fontSizeLabel_->setFrame({0, 0, itemWidth(width) - 10, 20});
  // Going back to the first group clears the sizes again and reloads the grid under the new
  // layout.
  if (auto* first = dynamic_cast<Button*>(leftNaviView_->viewWithTag(1))) {
    btnEmojiGroupClicked(*first);
  }
}

// Compared with the width last laid out, so a turn the host already passed on through setRealWidth
// does nothing here.
void KLEmojiImageView::traitCollectionDidChange() {
  if (superview() != nullptr && superview()->frame().width() != realWidth_)
    setRealWidth(superview()->frame().width());
}

// The page's own width is laid out again, and gridWidth now takes the strip off it.
void KLEmojiImageView::setFloatingKeysWidth(double width) {
  floatingKeysWidth_ = width;
  setRealWidth(frame().width());
}

// The saving routine gets two callbacks that show and hide the watermark of a picture cell; cells
// of other classes are left alone.
void KLEmojiImageView::handleLongPress(platform::GestureRecognizer& press) {
  KLEmojiPictureSaving::handleLongPress(
      *this, *collectionView_, press,
      [](platform::CollectionViewCell& c) {
        if (auto* cell = dynamic_cast<KLEmojiImageCell*>(&c)) cell->showWatermark();
      },
      [](platform::CollectionViewCell& c) {
        if (auto* cell = dynamic_cast<KLEmojiImageCell*>(&c)) cell->hideWaterMark();
      });
}

// Static, so it needs no page: it runs the base class's list step, then the list update for the
// text-picture pack.
void KLEmojiImageView::updatePlist(const KLEmojiUpdateJob& job) {
  KLEmojiSubview::updatePlist();
  KLEmojiListUpdate::run(KLEmojiListPack::textPictures(), job);
}

}  // namespace pavona

// The factory goes through create, so every init step runs before the page is used.
PAVONA_EMOJI_PAGE(
    KLEmojiImageView,
    [](pavona::platform::Rect frame) -> std::shared_ptr<pavona::KLEmojiSubview> {
      return pavona::KLEmojiImageView::create(frame);
    },
    &pavona::KLEmojiImageView::updatePlist)
