/*
 * Builds the emoji page and keeps its History. initEmojiDic loads the stored list into
 * emojiPlist_, the raw dictionary every save starts from, and into emojiDic_, each array turned
 * into items plus fillers. The navigation column sets currentGroupName_, which shownItems reads
 * for every grid callback. A tap goes through didSelectItem, which reorders emojiDic_'s History,
 * appends to unsavedPicks_ and saves at once. saveHistoryEmoji rereads the file under a lock,
 * folds in journalled picks and then this page's, and commits only if the file was not replaced
 * meanwhile, trying up to kSaveAttempts times; the destructor saves once more and journals what
 * another program's lock kept out.
 */
#include "keyboard/expressions/KLEmojiHomeView.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "keyboard/expressions/KLEmojiHomeCell.h"
#include "keyboard/expressions/KLEmojiPageRegistry.h"
#include "keyboard/ui/UIImage+Additions.h"
#include "keyboard/ui/UIView+Additions.h"
#include "platform/FileManager.h"
#include "platform/FileSnapshot.h"
#include "platform/FileWriter.h"
#include "platform/HomeJournal.h"
#include "platform/HomeLock.h"
#include "platform/ImageView.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/SaveSteps.h"

namespace pavona {

using namespace pavona::platform;

namespace {

constexpr const char* kEmojiCellIdentifier = "EmojiCell";
constexpr double kButtonPitch = 35;     // 30-point buttons, 5-point gaps
constexpr double kButtonsHeight = 205;  // six buttons and five gaps
// The column's content is never shorter than this, so the 205-point button stack keeps at least
// 7.5 points above and below it.
constexpr double kMinimumNaviHeight = 220;
// The section inset on every side; setFloatingKeysWidth never lets the right one fall below it.
constexpr double kGridInset = 10;
// Saves that found the file replaced by another writer after they read it merge again, this
// many times at most.
constexpr int kSaveAttempts = 8;

// The factory handed to the page registry at the end of this file.
std::shared_ptr<KLEmojiSubview> makePage(Rect frame) { return KLEmojiHomeView::create(frame); }

std::vector<KLEmojiHomeItemModel> withFillers(std::vector<KLEmojiHomeItemModel> items) {
  // Every group, History included, ends in kFillerCount default models, which isFiller reports as
  // fillers because their icon is empty.
  items.insert(items.end(), KLEmojiHomeView::kFillerCount, KLEmojiHomeItemModel{});
  return items;
}

}  // namespace

const std::vector<KLEmojiHomeView::Group>& KLEmojiHomeView::groups() {
  static const std::vector<Group> table = {{1, "clock", "History"}, {2, "face", "People"},
                                           {3, "flower", "Nature"}, {4, "bell", "Objects"},
                                           {5, "car", "Places"},    {6, "symbol", "Symbols"}};
  return table;
}

std::shared_ptr<KLEmojiHomeView> KLEmojiHomeView::create(Rect frame) {
  // The Passkey keeps construction inside create, so no page is used before setUp has run.
  auto page = std::make_shared<KLEmojiHomeView>(Passkey{}, frame);
  page->setUp();
  return page;
}

// The constraint helpers need the page to be shared already.
void KLEmojiHomeView::setUp() {
  // Order matters: the list is loaded before groups are selected, and the column exists before the
  // grid, whose left edge is constrained to it.
  setBackgroundColor(Color::whiteColor());
  initEmojiDic();
  initLeftNavigation();
  initCollectionView();
}

// ---- Loading -----------------------------------------------------------------------------

void KLEmojiHomeView::initEmojiDic() {
  plistPath_ = (FileManager::documentsDirectory() / kListFile).string();
  auto file = PropertyList::readFile(plistPath_);
  // With no readable dictionary, emojiPlist_ stays empty, so every group is empty and
  // saveHistoryEmoji never writes.
  if (!file || file->dictionary() == nullptr) {
    if (file) Log::warning("expressions", std::string(kListFile) + " is not a dictionary");
    return;
  }
  emojiPlist_ = *file->dictionary();
  // Only array values become groups; other keys stay in emojiPlist_, and saves keep every key of
  // the dictionary they merge.
  for (const auto& [name, value] : *emojiPlist_) {
    const auto* array = value.array();
    if (array == nullptr) continue;
    std::vector<KLEmojiHomeItemModel> items;
    for (const auto& item : *array) {
      auto model = KLEmojiHomeItemModel::fromItem(item);
      // Empty cells of an older History are not emoji.
      if (name == kHistory && model.isFiller()) continue;
      items.push_back(std::move(model));
    }
    emojiDic_[name] = withFillers(std::move(items));
  }
}

// ---- Navigation column -------------------------------------------------------------------

void KLEmojiHomeView::initLeftNavigation() {
  const double height = frame().height();
  // The content height is at least 220; a 300-point page centres the stack with (300 - 205) / 2 =
  // 47.5 points above the first button.
  const double contentHeight = height > kMinimumNaviHeight ? height : kMinimumNaviHeight;
  leftNaviView_ = std::make_shared<ScrollView>(Rect{0, 0, kNaviWidth, height});
  leftNaviView_->setContentSize({kNaviWidth, contentHeight});
  leftNaviView_->setShowsVerticalScrollIndicator(false);
  addSubview(leftNaviView_);

  auto background = std::make_shared<ImageView>(
      Rect{leftNaviView_->bounds().origin, {kNaviWidth, contentHeight}});
  background->setImage(UIImageAdditions::resizableImage("emoji_left_navi_bg"));
  leftNaviView_->addSubview(background);

  UIViewAdditions::setLeftConstraint(*this, 0, leftNaviView_);
  UIViewAdditions::setTopConstraint(*this, 0, leftNaviView_);
  UIViewAdditions::setBottomConstraint(*this, 0, leftNaviView_);
  UIViewAdditions::setWidthConstraint(*this, kNaviWidth, leftNaviView_);

  for (const Group& group : groups()) {
    // The button index is tag - 1, so tags 1 to 6 lead back to groups() in btnEmojiGroupClicked.
    auto button = getLeftNaviButton(group.tag - 1, group.stem, contentHeight);
    leftNaviView_->addSubview(button);
    // collectionView_ is still null here, so this call only selects the button and sets the group.
    if (group.tag == 2) btnEmojiGroupClicked(*button);  // opens on "People"
  }
}

std::shared_ptr<Button> KLEmojiHomeView::getLeftNaviButton(int index, const std::string& stem,
                                                           double contentHeight) {
  auto button = Button::create(
      ButtonType::Custom,
      {0, index * kButtonPitch + (contentHeight - kButtonsHeight) / 2, kNaviWidth, 30});
  // The tag equals the group's tag and tells buttons apart from the column's other subviews.
  button->setTag(index + 1);
  button->setImage(Image::named("emoji_" + stem + "_up"), ControlStateNormal);
  auto down = Image::named("emoji_" + stem + "_down");
  button->setImage(down, ControlStateHighlighted);
  button->setImage(down, ControlStateSelected);
  auto background = UIImageAdditions::resizableImage("emoji_left_button_bg");
  button->setBackgroundImage(background, ControlStateHighlighted);
  button->setBackgroundImage(background, ControlStateSelected);
  // The sender is always one of these buttons, which makes the cast to Button sound.
  button->addTarget(this, ControlEventTouchUpInside, [this](Control& sender, const Event*) {
    btnEmojiGroupClicked(static_cast<Button&>(sender));
  });
  return button;
}

void KLEmojiHomeView::btnEmojiGroupClicked(Button& button) {
  // Deselects the column's other buttons so exactly the tapped one stays selected.
  for (const auto& view : leftNaviView_->subviews()) {
    if (view->tag() > 0) {
      if (auto* other = dynamic_cast<Button*>(view.get())) other->setSelected(false);
    }
  }
  button.setSelected(true);
  for (const Group& group : groups()) {
    // A tag with no group leaves currentGroupName_ unchanged.
    if (group.tag == button.tag()) currentGroupName_ = group.name;
  }
  if (currentGroupName_ == kHistory) {
    auto it = emojiDic_.find(kHistory);
    // History is copied here, so picks made while it is shown change emojiDic_ but not the grid
    // until History is chosen again.
    historyArray_ = it == emojiDic_.end() ? std::vector<KLEmojiHomeItemModel>{} : it->second;
  }
  // The grid does not exist yet while the column opens on its first group.
  if (collectionView_ == nullptr) return;
  collectionView_->reloadData();
  // Scrolls to the top only when the new group has items.
  if (!shownItems().empty()) collectionView_->setContentOffset({0, 0});
}

// ---- Grid --------------------------------------------------------------------------------

void KLEmojiHomeView::initCollectionView() {
  // Set again here, so the grid always starts on People.
  currentGroupName_ = "People";
  auto layout = std::make_shared<CollectionViewFlowLayout>();
  layout->setSectionInset({kGridInset, kGridInset, kGridInset, kGridInset});
  // The same size as KLEmojiHomeCell's default frame.
  layout->setItemSize({40, 50});
  layout->setMinimumLineSpacing(10);
  collectionView_ = std::make_shared<CollectionView>(bounds(), layout);
  collectionView_->setBackgroundColor(Color::clear());
  collectionView_->setDataSource(this);
  collectionView_->setCollectionDelegate(this);
  collectionView_->registerCellClass<KLEmojiHomeCell>(kEmojiCellIdentifier);
  addSubview(collectionView_);
  collectionView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  using A = LayoutAttribute;
  // The grid's left edge follows the column's right edge, which is why initLeftNavigation must run
  // first.
  addConstraint(LayoutConstraint::make(collectionView_, A::Left, LayoutRelation::Equal,
                                       leftNaviView_, A::Right, 1, 0));
  UIViewAdditions::setTopConstraint(*this, 0, collectionView_);
  UIViewAdditions::setRightConstraint(*this, 0, collectionView_);
  UIViewAdditions::setBottomConstraint(*this, 0, collectionView_);
  setNeedsLayout();
  layoutIfNeeded();
}

void KLEmojiHomeView::setFloatingKeysWidth(double width) {
  auto* layout = dynamic_cast<CollectionViewFlowLayout*>(&collectionView_->collectionViewLayout());
  if (layout == nullptr) return;
  EdgeInsets inset = layout->sectionInset();
  // A strip width of 44 gives a right inset of 44, while 0 keeps the default 10.
  inset.right = std::max(kGridInset, width);
  layout->setSectionInset(inset);
  collectionView_->reloadData();
}

void KLEmojiHomeView::placeLeftNavigation(double height) {
  naviHeight_ = height;
  const double contentHeight = height > kMinimumNaviHeight ? height : kMinimumNaviHeight;
  leftNaviView_->setContentSize({kNaviWidth, contentHeight});
  for (const auto& view : leftNaviView_->subviews()) {
    Rect f = view->frame();
    if (view->tag() > 0) {
      // The same formula as in getLeftNaviButton, for the new height; at height 300 the button
      // with tag 2 sits at 35 + 47.5 = 82.5.
      f.origin.y = (view->tag() - 1) * kButtonPitch + (contentHeight - kButtonsHeight) / 2;
    } else {
      // Non-button subviews are stretched to the new content height.
      f.size.height = contentHeight;  // the column's background
    }
    view->setFrame(f);
  }
}

void KLEmojiHomeView::layoutSubviews() {
  const double width = bounds().width();
  const double height = bounds().height();
  leftNaviView_->setFrame({0, 0, kNaviWidth, height});
  // naviHeight_ starts at -1, so the first layout always places the column, and later ones do so
  // only when the height changes.
  if (height != naviHeight_) placeLeftNavigation(height);
  if (collectionView_) collectionView_->setFrame({kNaviWidth, 0, width - kNaviWidth, height});
}

const std::vector<KLEmojiHomeItemModel>& KLEmojiHomeView::shownItems() const {
  static const std::vector<KLEmojiHomeItemModel> none;
  // Returns a reference to historyArray_, to a group in emojiDic_, or to a static empty vector for
  // an unknown group.
  if (currentGroupName_ == kHistory) return historyArray_;
  auto it = emojiDic_.find(currentGroupName_);
  return it == emojiDic_.end() ? none : it->second;
}

std::vector<KLEmojiHomeItemModel> KLEmojiHomeView::groupItems(const std::string& group) const {
  auto it = emojiDic_.find(group);
  return it == emojiDic_.end() ? std::vector<KLEmojiHomeItemModel>{} : it->second;
}

int KLEmojiHomeView::numberOfItems(CollectionView&, int) {
  return static_cast<int>(shownItems().size());
}

std::shared_ptr<CollectionViewCell> KLEmojiHomeView::cellForItem(CollectionView& view,
                                                                 IndexPath indexPath) {
  auto cell = std::dynamic_pointer_cast<KLEmojiHomeCell>(
      view.dequeueReusableCell(kEmojiCellIdentifier, indexPath));
  if (cell == nullptr) return cell;
  const auto& items = shownItems();
  // An index outside the current items gets a blank cell instead of a read past the vector.
  if (indexPath.item >= 0 && static_cast<size_t>(indexPath.item) < items.size()) {
    cell->setModel(items[indexPath.item]);
  } else {
    cell->setModel(std::nullopt);
  }
  return cell;
}

void KLEmojiHomeView::didSelectItem(CollectionView&, IndexPath indexPath) {
  const auto& items = shownItems();
  if (indexPath.item < 0 || static_cast<size_t>(indexPath.item) >= items.size()) return;
  const KLEmojiHomeItemModel item = items[indexPath.item];
  // Fillers insert nothing and never reach History.
  if (item.isFiller()) return;
  if (auto* d = delegate()) d->insertEmoji(item.icon);
  // While History is shown its grid keeps its order; the list behind it still moves.
  moveToFrontOfHistory(item);
  unsavedPicks_.push_back(item);
  // Stored at once: the keyboard may be dismissed on this page, without its back key.
  saveHistoryEmoji();
}

void KLEmojiHomeView::moveToFrontOfHistory(const KLEmojiHomeItemModel& item) {
  auto& history = emojiDic_[kHistory];
  // Fillers are stripped first so the 30-item cap counts only emoji; 30 emoji plus 5 fillers and a
  // new pick become 31, then 30, then 35 with fillers.
  std::erase_if(history, [](const KLEmojiHomeItemModel& m) { return m.isFiller(); });
  frontOf(history, item);
  history = withFillers(std::move(history));
}

void KLEmojiHomeView::frontOf(std::vector<KLEmojiHomeItemModel>& history,
                              const KLEmojiHomeItemModel& item) {
  // Equality compares icon and title, so a pick already present moves to the front instead of
  // appearing twice.
  std::erase_if(history, [&](const KLEmojiHomeItemModel& m) { return m == item; });
  history.insert(history.begin(), item);
  if (history.size() > static_cast<size_t>(kHistoryLimit)) history.resize(kHistoryLimit);
}

KLEmojiHomeView::~KLEmojiHomeView() {
  // With nothing unsaved, the page goes without touching the file.
  if (unsavedPicks_.empty()) return;
  saveHistoryEmoji();
  // Another program holds the list's lock as the page goes (the program ends): the picks go
  // into a journal of this program's own, which the next save of the list takes in.
  if (unsavedPicks_.empty() || !heldElsewhere_) return;
  // Picks are listed oldest first, the order in which the next save replays them.
  PlistValue::Array picks;
  for (const KLEmojiHomeItemModel& pick : unsavedPicks_) picks.push_back(pick.toItem());
  const std::filesystem::path file = plistPath_;
  HomeJournal(file, "expressions")
      .write(PlistValue(std::move(picks)), "the picks for " + file.filename().string(),
             lockName(file));
}

std::filesystem::path KLEmojiHomeView::lockName(const std::filesystem::path& file) {
  // /docs/Emoji_New.plist gets the lock /docs/.Emoji_New.plist.lock.
  return file.parent_path() / ("." + file.filename().string() + ".lock");
}

// Other keyboards with this page open write the file too: a save reads it under the file's
// lock, lays the picks other programs kept in journals and then this page's (each oldest
// first) over the History it holds, and renames only over the file it merged. A lock another
// program holds keeps the picks for the next save.
void KLEmojiHomeView::saveHistoryEmoji() {
  // Nothing is saved without a loaded dictionary or without picks.
  if (!emojiPlist_ || unsavedPicks_.empty()) return;
  const std::filesystem::path file = plistPath_;
  const std::string name = file.filename().string();
  const HomeLock lock(lockName(file));
  // Recorded for the destructor, which journals only in this case; the picks stay in
  // unsavedPicks_.
  heldElsewhere_ = lock.heldElsewhere();
  if (heldElsewhere_) return;
  const HomeJournal journal(file, "expressions");
  for (int attempt = 0; attempt < kSaveAttempts; ++attempt) {
    // A fresh snapshot on each attempt, so the commit check compares against the file this attempt
    // read.
    FileSnapshot snapshot(file);
    std::string bytes;
    const FileSnapshot::Read read = snapshot.read(bytes);
    if (read == FileSnapshot::Read::Unreadable) {
      Log::warning("expressions", std::string("could not read ") + kListFile);
      // Gives up and keeps the picks for a later save.
      return;
    }
    // A list gone or no longer a dictionary: the one read at the start stands for it.
    PlistValue::Dictionary merged = *emojiPlist_;
    if (read == FileSnapshot::Read::Bytes) {
      const std::optional<PlistValue> parsed = PropertyList::parse(bytes);
      if (parsed && parsed->dictionary() != nullptr) merged = *parsed->dictionary();
    }
    SaveSteps::reach(name, "read");
    std::vector<KLEmojiHomeItemModel> history;
    if (auto it = merged.find(kHistory); it != merged.end() && it->second.array() != nullptr) {
      for (const PlistValue& stored : *it->second.array()) {
        KLEmojiHomeItemModel model = KLEmojiHomeItemModel::fromItem(stored);
        // Stored fillers are dropped so only emoji count toward the limit.
        if (!model.isFiller()) history.push_back(std::move(model));
      }
    }
    const std::vector<std::filesystem::path> journals =
        lock.locked() ? journal.take([&history](const PlistValue& contents) {
          const PlistValue::Array* picks = contents.array();
          if (picks == nullptr) return false;
          for (const PlistValue& stored : *picks) {
            KLEmojiHomeItemModel pick = KLEmojiHomeItemModel::fromItem(stored);
            if (!pick.isFiller()) frontOf(history, pick);
          }
          return true;
        })
                      : std::vector<std::filesystem::path>{};
    // This page's picks go last, so they end up at the front: History [A,B], journal [C] and picks
    // [B,D] become [C,A,B], then [B,C,A], then [D,B,C,A].
    for (const KLEmojiHomeItemModel& pick : unsavedPicks_) frontOf(history, pick);
    PlistValue::Array stored;
    for (const KLEmojiHomeItemModel& item : history) stored.push_back(item.toItem());
    // Written without fillers; only emojiDic_ gets them back.
    merged.insert_or_assign(kHistory, PlistValue(std::move(stored)));
    SaveSteps::reach(name, "merged");
    std::filesystem::path temporary = file;
    temporary += ".tmp";
    FileWriter writer(file, temporary);
    writer.write(PropertyList::serialize(PlistValue(merged)));
    SaveSteps::reach(name, "written");
    // Renames over the list only if no other writer replaced it since this attempt's read.
    if (writer.commitIf([&snapshot] { return !snapshot.changed(); })) {
      HomeJournal::remove(journals);
      emojiPlist_ = std::move(merged);
      // historyArray_ is left alone, so a History grid on screen keeps its order.
      emojiDic_[kHistory] = withFillers(std::move(history));
      unsavedPicks_.clear();
      return;
    }
    // A failure other than a replaced file is reported and ends the save; the picks remain for a
    // later one.
    if (!writer.targetChanged()) {
      writer.report("expressions");
      return;
    }
  }
  // Reached only after kSaveAttempts replaced files in a row; the picks are kept.
  Log::warning("expressions",
               std::string("could not store ") + kListFile + ": other programs kept replacing it");
}

// Hands the class and makePage to the emoji page registry macro.
PAVONA_EMOJI_PAGE(KLEmojiHomeView, &makePage)

}  // namespace pavona
