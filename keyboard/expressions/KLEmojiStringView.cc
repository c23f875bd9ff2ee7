/*
 * Implements the emoji-string page. create reads the list file from the documents folder, then
 * builds a justified grid that asks this page for counts, cells and tile sizes. Items are found
 * through the list's emoji.keys array, each key naming an entry in emoji.strings, so the keys
 * alone decide order and count. Taps go to the host delegate and long presses to the shared
 * picture-saving helper. The static updatePlist, registered with the page registry at the end,
 * refreshes the list file off the main thread.
 */
#include "keyboard/expressions/KLEmojiStringView.h"

#include <algorithm>

#include "keyboard/expressions/KLEmojiItemText.h"
#include "keyboard/expressions/KLEmojiListUpdate.h"
#include "keyboard/expressions/KLEmojiModel.h"
#include "keyboard/expressions/KLEmojiPageRegistry.h"
#include "keyboard/expressions/KLEmojiPictureSaving.h"
#include "keyboard/expressions/KLEmojiStringCell.h"
#include "keyboard/ui/UIView+Additions.h"
#include "platform/FileManager.h"
#include "platform/GestureRecognizer.h"
#include "platform/PropertyList.h"
#include "platform/TextMeasurer.h"

namespace pavona {

using platform::Color;
using platform::IndexPath;
using platform::PlistValue;
using platform::Rect;

namespace {
constexpr const char* kStringCellIdentifier = "EmojiStringCell";
constexpr double kMinimumTileWidth = 110;
constexpr double kTileHeight = 50;
}  // namespace

std::shared_ptr<KLEmojiStringView> KLEmojiStringView::create(Rect frame) {
  auto page = std::make_shared<KLEmojiStringView>(frame);
  // The list must be read before initCollectionView, whose reloadData asks this page for its
  // items.
  page->initEmojiArray();
  page->initCollectionView();
  return page;
}

KLEmojiStringView::KLEmojiStringView(Rect frame) : KLEmojiSubview(frame) {
  setBackgroundColor(Color::whiteColor());
}

void KLEmojiStringView::initEmojiArray() {
  emojiDic_ =
      platform::PropertyList::readFile(platform::FileManager::documentsDirectory() / kListFile);
  // A file that parses but whose root is not a dictionary is treated as missing, so every lookup
  // sees an empty page rather than a value of the wrong shape.
  if (emojiDic_ && !emojiDic_->dictionary()) emojiDic_.reset();
}

void KLEmojiStringView::initCollectionView() {
  auto layout = std::make_shared<KLEmojiStringLayout>();
  layout->setSectionInset({10, 10, 10, 10});
  layout->setMinimumInteritemSpacing(6);
  layout->setMinimumLineSpacing(10);
  collectionView_ = std::make_shared<platform::CollectionView>(bounds(), layout);
  collectionView_->setBackgroundColor(Color::clear());
  collectionView_->setDataSource(static_cast<platform::CollectionViewDataSource*>(this));
  collectionView_->setCollectionDelegate(
      static_cast<platform::CollectionViewDelegateFlowLayout*>(this));
  collectionView_->registerCellClass<KLEmojiStringCell>(kStringCellIdentifier);
  addSubview(collectionView_);
  UIViewAdditions::setConstraints(*this, collectionView_, 0, 0, 0, 0);
  auto press = std::make_shared<platform::LongPressGestureRecognizer>(
      this, [this](platform::GestureRecognizer& r) { handleLongPress(r); });
  press->setMinimumPressDuration(0.5);
  collectionView_->addGestureRecognizer(press);
  collectionView_->reloadData();
}

void KLEmojiStringView::setFloatingKeysWidth(double width) {
  auto* layout = dynamic_cast<KLEmojiStringLayout*>(&collectionView_->collectionViewLayout());
  if (layout == nullptr) return;
  platform::EdgeInsets inset = layout->sectionInset();
  // The right inset is never below the left inset of 10, so a width of 0 keeps symmetric margins;
  // for example, a width of 44 gives a right inset of 44.
  inset.right = std::max(inset.left, width);
  layout->setSectionInset(inset);
  // The trailing margin also feeds the row justification, so each row ends that far short of the
  // right edge.
  layout->setTrailingMargin(width);
  collectionView_->reloadData();
}

void KLEmojiStringView::layoutSubviews() { collectionView_->setFrame(bounds()); }

PlistValue KLEmojiStringView::itemAt(int position) const {
  if (!emojiDic_) return {};
  const auto* keys = (*emojiDic_)["emoji"]["keys"].array();
  if (!keys || position < 0 || position >= static_cast<int>(keys->size())) return {};
  // A key that describe cannot turn into an id gives a null item, as do a bad position and a
  // missing list.
  auto id = KLEmojiItemModel::describe((*keys)[static_cast<size_t>(position)]);
  if (!id) return {};
  return (*emojiDic_)["emoji"]["strings"][*id];
}

std::optional<platform::Size> KLEmojiStringView::sizeForItem(platform::CollectionView&,
                                                             platform::CollectionViewLayout&,
                                                             IndexPath path) {
  const PlistValue item = itemAt(path.item);
  const auto* content = item["content"].string();
  auto lines = emojiItemLines(content ? std::optional<std::string>(*content) : std::nullopt);
  // An item without content gets the narrowest tile.
  double width = lines.empty() ? 0
                               : platform::TextMeasurer::shared()
                                     ->measure(lines[0], platform::Font::systemFont(20))
                                     .width;
  // Tiles are at least 110 wide and always 50 high, and the layout then widens each tile to fill
  // its row; for example, a string measuring 80 still gets 110.
  return platform::Size{std::max(width, kMinimumTileWidth), kTileHeight};
}

int KLEmojiStringView::numberOfItems(platform::CollectionView&, int) {
  if (!emojiDic_) return 0;
  // The count comes from keys, not strings, so a key whose string entry is missing still gets a
  // tile, built from a null item.
  return static_cast<int>((*emojiDic_)["emoji"]["keys"].size());
}

std::shared_ptr<platform::CollectionViewCell> KLEmojiStringView::cellForItem(
    platform::CollectionView& view, IndexPath path) {
  auto cell = std::dynamic_pointer_cast<KLEmojiStringCell>(
      view.dequeueReusableCell(kStringCellIdentifier, path));
  if (cell)
    cell->setModel(
        std::make_shared<KLEmojiItemModel>(KLEmojiItemModel::fromItem(itemAt(path.item))));
  return cell;
}

void KLEmojiStringView::didSelectItem(platform::CollectionView&, IndexPath path) {
  auto host = delegate();
  if (!host) return;
  auto item = itemAt(path.item);
  auto model = KLEmojiItemModel::fromItem(item);
  // An unlocked item inserts its first line followed by a newline. A locked one hands the raw item
  // and the share file name to the host.
  if (model.isUnlocked()) {
    auto lines = emojiItemLines(model.content);
    host->insertEmoji((lines.empty() ? std::string() : lines[0]) + "\n");
  } else {
    host->goApptoShareWithDic(item, std::string(kShareFileName));
  }
}

void KLEmojiStringView::handleLongPress(platform::GestureRecognizer& press) {
  // The caption is hidden during the snapshot so the saved picture shows the emoji string alone.
  KLEmojiPictureSaving::handleLongPress(
      *this, *collectionView_, press,
      [](platform::CollectionViewCell& c) {
        if (auto* cell = dynamic_cast<KLEmojiStringCell*>(&c)) cell->hideTitle();
      },
      [](platform::CollectionViewCell& c) {
        if (auto* cell = dynamic_cast<KLEmojiStringCell*>(&c)) cell->showTitle();
      });
}

void KLEmojiStringView::updatePlist(const KLEmojiUpdateJob& job) {
  // Calls the base's empty hook, then runs the shared list update with this page's pack and the
  // job on the caller's background thread.
  KLEmojiSubview::updatePlist();
  KLEmojiListUpdate::run(KLEmojiListPack::emojiStrings(), job);
}

}  // namespace pavona

// Registers the page under its class name, with a factory that calls create (so the list is
// loaded) and the static update.
PAVONA_EMOJI_PAGE(
    KLEmojiStringView,
    [](pavona::platform::Rect frame) -> std::shared_ptr<pavona::KLEmojiSubview> {
      return pavona::KLEmojiStringView::create(frame);
    },
    &pavona::KLEmojiStringView::updatePlist)
