/*
 * Runs the shared candidate list view as its own data source and flow-layout delegate. The
 * constructor picks layout and frame by type, listens for orientation and tablet-side
 * notifications, and builds function buttons for strips. setCandidates then stores the list,
 * decides button visibility and reloads. The layout's questions all go through itemCount and
 * elementForItem, which apply ignoreFirstCandidate, so an item index may sit one behind its list
 * index. resetBackgroundView and resetTopLayer recompute the background and top line whenever
 * type, role, side or orientation changes.
 */
#include "keyboard/candidates/KLCandidateCollectionView.h"

#include <algorithm>
#include <cmath>

#include "keyboard/candidates/KLCandidateCollectionViewCell.h"
#include "keyboard/candidates/KLCandidateMetrics.h"
#include "keyboard/candidates/KLCandidateViewFullLayout.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLSettings.h"
#include "keyboard/ui/KLSizeUtil.h"
#include "platform/ImageView.h"

namespace pavona {

using platform::Color;
using platform::Rect;
using platform::ScrollDirection;

namespace {

constexpr double kTabletColumnWidth = 62;
// A candidate cut by the end of a strip or column melts away over this length: no sliver of
// a character at the edge, and a hint that the list goes on.
constexpr double kEdgeFade = 16;

std::shared_ptr<platform::CollectionViewLayout> layoutForType(KLCandidateLayoutType type) {
  using enum KLCandidateLayoutType;
  // Only the strip scrolls horizontally; the two column types scroll vertically. Every other type
  // gets the grid layout that fullLayout exposes.
  if (type == kStrip || type == kColumn || type == kTabletColumn) {
    auto flow = std::make_shared<platform::CollectionViewFlowLayout>();
    flow->setScrollDirection(type == kStrip ? ScrollDirection::Horizontal
                                            : ScrollDirection::Vertical);
    return flow;
  }
  return std::make_shared<KLCandidateViewFullLayout>();
}

Rect frameForType(Rect frame, KLCandidateLayoutType type) {
  using enum KLCandidateLayoutType;
  // Columns get a fixed width and the strip the row height; other types keep the frame as given.
  if (type == kTabletColumn) frame.size.width = kTabletColumnWidth;
  if (type == kColumn) frame.size.width = KLSizeUtil::verticalCandidateWidth();
  if (type == kStrip) frame.size.height = KLCandidateMetrics::rowHeight();
  return frame;
}

// The tablet candidate column's side: the standard setting "left_or_right" (absent 0).
bool sideSettingSet() { return KLSettings::candidatesOnRight(); }

}  // namespace

std::shared_ptr<KLCandidateCollectionView> KLCandidateCollectionView::create(
    Rect frame, KLCandidateLayoutType type) {
  return std::make_shared<KLCandidateCollectionView>(frame, type);
}

KLCandidateCollectionView::KLCandidateCollectionView(Rect frame, KLCandidateLayoutType type)
    : CollectionView(frameForType(frame, type), layoutForType(type)), type_(type) {
  // Null unless the layout built above is the grid layout, that is for any type other than the
  // strip and the two columns.
  fullLayout_ = std::dynamic_pointer_cast<KLCandidateViewFullLayout>(layoutPtr());
  setDataSource(this);
  setCollectionDelegate(this);
  registerCellClass<KLCandidateCollectionViewCell>(KLCandidateCollectionViewCell::kIdentifier);
  setShowsHorizontalScrollIndicator(false);
  setShowsVerticalScrollIndicator(true);
  setEdgeFadeLength(kEdgeFade);
  if (type == KLCandidateLayoutType::kStrip) buildFunctionButtons();
  resetFunctionButtonFrame();
  auto& center = platform::NotificationCenter::defaultCenter();
  // Both handlers capture this; the destructor releases their tokens before clearing the
  // self-references.
  orientationObserver_ =
      center.addObserver(kKLNotificationOrientationChanged,
                         [this](const platform::Notification& n) { orientationChanged(n); });
  leftRightObserver_ =
      center.addObserver(kNotificationiPadLeftRightChanged,
                         [this](const platform::Notification& n) { leftRightChanged(n); });
}

KLCandidateCollectionView::~KLCandidateCollectionView() {
  orientationObserver_.reset();
  leftRightObserver_.reset();
  setDataSource(nullptr);
  setCollectionDelegate(nullptr);
}

// ---- The list --------------------------------------------------------------------------

int KLCandidateCollectionView::candidateCount() const {
  return candidates_ ? static_cast<int>(candidates_->size()) : 0;
}

void KLCandidateCollectionView::setCandidates(KLCandidateListRef candidates) {
  if (candidates == candidates_) return;
  candidates_ = std::move(candidates);
  const bool empty = candidateCount() == 0;
  // The tablet main strip hides the buttons while a mode list is shown, and the tablet top strip
  // always hides them. Any other role shows them only when the new list is empty; a null list
  // counts as empty. The early return compares the held reference, so set the list type before
  // handing over a new list.
  if (functionType_ == KLCandidateFunctionType::kTabletMainStrip) {
    setFunctionButtonHidden(inMode());
    resetBackgroundView();
  } else if (functionType_ == KLCandidateFunctionType::kTabletTopStrip) {
    setFunctionButtonHidden(true);
  } else {
    setFunctionButtonHidden(!empty);
  }
  reloadData();
  // A new list starts at its beginning: being left in the middle of a list that is gone
  // helps nobody.
  setContentOffset({-contentInset().left, -contentInset().top});
}

bool KLCandidateCollectionView::ignoreFirstCandidate() const {
  // Worked: a strip whose first element is the string "hello" in word mode drops it. The same list
  // with showsFirstCandidate set, or a first string "0", keeps it. A null word pointer keeps it; a
  // dictionary drops it.
  if (type_ != KLCandidateLayoutType::kStrip || candidateCount() == 0 || showsFirstCandidate_)
    return false;
  const KLCandidateItem& first = candidates_->front();
  if (const auto* text = std::get_if<std::string>(&first)) {
    if (inMode()) return false;
    return *text != "0" && *text != "^_^" && *text != ",";
  }
  if (const auto* word = std::get_if<std::shared_ptr<KLNineKeyWord>>(&first))
    return *word != nullptr;
  return true;  // a dictionary
}

const KLCandidateItem* KLCandidateCollectionView::elementForItem(int item) const {
  if (item < 0) return nullptr;
  // With the first candidate left out, item 0 reads list index 1. Negative items and items past
  // the end give null, which cellForItem shows as an empty cell.
  const size_t index = static_cast<size_t>(item) + (ignoreFirstCandidate() ? 1 : 0);
  if (!candidates_ || index >= candidates_->size()) return nullptr;
  return &(*candidates_)[index];
}

// ---- Configuration ---------------------------------------------------------------------

void KLCandidateCollectionView::setType(KLCandidateLayoutType type) {
  if (type == type_) return;
  using enum KLCandidateLayoutType;
  // Each switch builds a fresh flow layout with zero spacing and section inset and clears the
  // content inset, so no earlier inset carries over.
  auto flow = std::make_shared<platform::CollectionViewFlowLayout>();
  flow->setMinimumInteritemSpacing(0);
  flow->setMinimumLineSpacing(0);
  flow->setSectionInset({});
  setContentInset({});
  auto& rm = *KLResourceManager::sharedManager();
  Rect f = frame();
  switch (type) {
    case kTabletColumn:
    case kColumn:
      flow->setScrollDirection(ScrollDirection::Vertical);
      f.size.width =
          type == kTabletColumn ? kTabletColumnWidth : KLSizeUtil::verticalCandidateWidth();
      setFrame(f);
      setBackgroundImage(rm.buttonWhiteBackground());
      setCollectionViewLayout(flow, false);
      break;
    case kStrip:
      flow->setScrollDirection(ScrollDirection::Horizontal);
      resetBackgroundView();  // still under the previous type, as the rule was written
      f.size.height = KLCandidateMetrics::rowHeight();
      setFrame(f);
      setCollectionViewLayout(flow, false);
      break;
    case kExpandedStrip:
      flow->setScrollDirection(ScrollDirection::Horizontal);
      f.size.height = KLCandidateMetrics::rowHeight();
      setFrame(f);
      setBackgroundImage(rm.candidateExpandBack());
      setCollectionViewLayout(flow, false);
      break;
    case kGrid:
      flow->setScrollDirection(ScrollDirection::Vertical);
      setCollectionViewLayout(flow, false);
      setBackgroundView(nullptr);
      // A negative one-pixel top inset lifts the grid's first row one pixel above the view's top
      // edge.
      setContentInset({-KLCandidateMetrics::onePixel(), 0, 0, 0});
      if (iPadHideFunctionButton_)
        setBackgroundImage(rm.buttonWhiteBackground());
      else
        setBackgroundColor(Color::whiteColor());
      break;
  }
  // type_ is stored only after the switch, so calls inside it still see the previous type. The top
  // line and items are then redone for the new type.
  type_ = type;
  resetTopLayer();
  reloadData();
}

void KLCandidateCollectionView::setFunctionType(KLCandidateFunctionType functionType) {
  functionType_ = functionType;
  resetBackgroundView();
}

void KLCandidateCollectionView::setIPadHideFunctionButton(bool hide) {
  iPadHideFunctionButton_ = hide;
  setFunctionButtonHidden(true);
  resetBackgroundView();
}

std::shared_ptr<platform::Layer> KLCandidateCollectionView::topLayer() {
  // Refitted to the current width on every read, so a resized view gets a matching line without
  // further calls.
  if (topLayer_) topLayer_->frame = {0, 0, bounds().width(), KLCandidateMetrics::onePixel()};
  return topLayer_;
}

void KLCandidateCollectionView::setTopLayer(std::shared_ptr<platform::Layer> layer) {
  // A different old line is detached before the swap. The new one is added only when it is not
  // already under this view's layer, so assigning the same layer again keeps it in place.
  if (topLayer_ && topLayer_ != layer) topLayer_->removeFromSuperlayer();
  topLayer_ = std::move(layer);
  if (topLayer_ && topLayer_->superlayer() != &this->layer()) this->layer().addSublayer(topLayer_);
  resetTopLayer();
}

void KLCandidateCollectionView::resetTopLayer() {
  auto line = topLayer();
  if (!line) return;
  using enum KLCandidateFunctionType;
  // The line shows only for the main-strip roles while the view is a one-row strip; any other role
  // or type hides it.
  const bool mainStrip = functionType_ == kMainStrip || functionType_ == kTabletTopStrip ||
                         functionType_ == kTabletMainStrip;
  line->hidden = !(mainStrip && type_ == KLCandidateLayoutType::kStrip);
}

std::shared_ptr<platform::ImageView> KLCandidateCollectionView::backgroundImageView() {
  // Reuses the background view when it is already an image view; otherwise it installs a new one.
  auto image = std::dynamic_pointer_cast<platform::ImageView>(backgroundView());
  if (!image) {
    image = std::make_shared<platform::ImageView>();
    setBackgroundView(image);
  }
  return image;
}

void KLCandidateCollectionView::setBackgroundImage(platform::ImagePtr image) {
  // Always installs a fresh image view, unlike backgroundImageView.
  auto view = std::make_shared<platform::ImageView>(std::move(image));
  setBackgroundView(view);
}

void KLCandidateCollectionView::resetBackgroundView() {
  // Fetched first, so the background becomes an image view even when no image is chosen below.
  auto background = backgroundImageView();
  resetTopLayer();
  auto& rm = *KLResourceManager::sharedManager();
  using enum KLCandidateFunctionType;
  const bool side = sideSettingSet();
  // Side S1 puts the tablet strip's image on the setting's side; S2 is the reverse.
  auto sideS1 = [&] {
    return side ? rm.candidateiPadSelectRightBackImage() : rm.candidateiPadSelectBackImage();
  };
  auto sideS2 = [&] {
    return side ? rm.candidateiPadSelectBackImage() : rm.candidateiPadSelectRightBackImage();
  };
  const bool appOnIpad = KLCandidateMetrics::isIphoneAppOnIpad();
  Color colour = Color::clear();
  std::optional<platform::ImagePtr> image;
  // The first matching case wins: the column type, then the two screen heights (skipped for a
  // phone app on a tablet), then the tablet roles. The colour stays clear unless a case sets
  // white.
  if (type_ == KLCandidateLayoutType::kColumn) {
    image = rm.buttonWhiteBackground();
  } else if (KLDeviceUtil::screenHeight(667) && !appOnIpad) {
    colour = Color::whiteColor();
    image = rm.candidateSixBackImage();
  } else if (KLDeviceUtil::screenHeight(736) && !appOnIpad) {
    colour = Color::whiteColor();
    image = rm.candidateSixPlusBackImage();
  } else if (iPadHideFunctionButton_) {
    image = sideS1();
  } else if (functionType_ == kTabletTopStrip && inMode()) {
    image = sideS1();
  } else if (functionType_ == kTabletMainStrip && inNineKeyPanel_) {
    if (inMode())
      image = sideS2();
    else
      image = side ? rm.candidateiPadSelectBackImage() : rm.candidateBackImage();
  } else if (functionType_ == kTabletMainStrip) {
    // Outside a mode this case sets no image either, so the strip keeps its current picture over a
    // clear colour.
    if (inMode() && listType_ != KLCandidateListType::kMailDomains) image = sideS2();
    // the mail list alone keeps the image it has
  } else if (functionType_ == kTabletLeftColumn) {
    image = rm.buttonWhiteBackground();
  } else {
    colour = Color::whiteColor();
    image = rm.candidateBackImage();
  }
  setBackgroundColor(colour);
  // The colour is applied in every case; with no image chosen, the image view keeps what it had.
  if (image) background->setImage(*image);
}

// ---- Notifications ---------------------------------------------------------------------

void KLCandidateCollectionView::orientationChanged(const platform::Notification& notification) {
  // Only strips follow orientation, and an object that gives no landscape flag counts as portrait.
  // Landscape always takes the plain candidate background, while portrait goes through the full
  // background rule.
  if (type_ != KLCandidateLayoutType::kStrip) return;
  landscape_ = landscapeFromNotificationObject(notification.object).value_or(false);
  if (landscape_)
    setBackgroundImage(KLResourceManager::sharedManager()->candidateBackImage());
  else
    resetBackgroundView();
}

void KLCandidateCollectionView::leftRightChanged(const platform::Notification&) {
  // Only the two tablet strip roles depend on the side setting.
  if (functionType_ == KLCandidateFunctionType::kTabletTopStrip ||
      functionType_ == KLCandidateFunctionType::kTabletMainStrip)
    resetBackgroundView();
}

// ---- Items -----------------------------------------------------------------------------

void KLCandidateCollectionView::setFrame(const Rect& frame) {
  CollectionView::setFrame(frame);
  // Keeps the function buttons aligned whenever the frame changes, including the frames that
  // setType sets.
  resetFunctionButtonFrame();
}

int KLCandidateCollectionView::numberOfItems(platform::CollectionView&, int) { return itemCount(); }

int KLCandidateCollectionView::itemCount() const {
  // The tablet main strip lists nothing outside a mode. Otherwise, with 5 candidates and the first
  // one left out, 4 items show.
  if (functionType_ == KLCandidateFunctionType::kTabletMainStrip && !inMode()) return 0;
  int count = candidateCount();
  if (count > 0 && ignoreFirstCandidate()) --count;
  return count;
}

std::shared_ptr<platform::CollectionViewCell> KLCandidateCollectionView::cellForItem(
    platform::CollectionView& view, platform::IndexPath indexPath) {
  auto cell = std::dynamic_pointer_cast<KLCandidateCollectionViewCell>(
      view.dequeueReusableCell(KLCandidateCollectionViewCell::kIdentifier, indexPath));
  // A dequeued cell of another class gives the layout null.
  if (!cell) return nullptr;
  const KLCandidateItem* element = elementForItem(indexPath.item);
  KLWordDataType datatype = KLWordDataType::kTyped;
  // A dictionary shows its hanzi and its datatype, or typed when it has none. Any other element
  // goes to the cell whole, with a word's datatype when candidateWord gives one.
  if (element) {
    if (const auto* dict = std::get_if<KLCandidateDict>(element)) {
      datatype = dict->datatype.value_or(KLWordDataType::kTyped);
      cell->setWord(dict->hanzi);
    } else {
      if (auto word = candidateWord(*element)) datatype = word->datatype();
      cell->setWord(*element);
    }
  } else {
    cell->setWord(std::string());
  }
  KLLabel& label = cell->textLabel();
  label.setIsHeadShow(isContact(datatype));
  label.setDatatype(datatype);
  label.setCandidateType(type_);
  // Phone contacts keep their font size and lose the tail when too long; every other kind shrinks
  // to fit.
  if (datatype == KLWordDataType::kContactPhone) {
    label.setLineBreakMode(platform::LineBreakMode::TruncateTail);
    label.setAdjustsFontSizeToFitWidth(false);
  } else {
    label.setAdjustsFontSizeToFitWidth(true);
  }
  platform::Font font = cellFont(type_);
  // A strip under a line of its owner's keeps a margin above and below its words.
  if (type_ == KLCandidateLayoutType::kStrip && bounds().height() > 1)
    font.pointSize = std::min(font.pointSize, std::floor(bounds().height() * 0.72));
  label.setFont(font);
  label.setTextColor(Color::black());
  using enum KLCandidateLayoutType;
  cell->setShowShortSeparator(type_ == kColumn || type_ == kTabletColumn);
  cell->setShowRightSeparator(type_ == kExpandedStrip);
  // Any type other than the four row and column types counts as grid. It draws bottom bounds on
  // every item, and top bounds on items 0 to 3 unless the view sits in the tablet selection strip.
  const bool grid =
      type_ != kStrip && type_ != kColumn && type_ != kTabletColumn && type_ != kExpandedStrip;
  cell->setShowBottomBounds(grid);
  cell->setShowTopBounds(grid && indexPath.item < 4 && !iPadHideFunctionButton_);
  return cell;
}

void KLCandidateCollectionView::didSelectItem(platform::CollectionView&,
                                              platform::IndexPath indexPath) {
  if (!candidateDelegate_) return;
  // The owner may drop this view while it handles the tap; keep it alive until we are done.
  auto keepAlive = weak_from_this().lock();
  // With the first candidate left out, the item index is shifted by one back to a list index. This
  // path returns without the reload the other path does after its delegate call.
  if (ignoreFirstCandidate()) {
    candidateDelegate_->candidateView(*this, indexPath.item + 1);
    return;
  }
  candidateDelegate_->candidateView(*this, indexPath.item);
  reloadData();
}

std::optional<platform::Size> KLCandidateCollectionView::sizeForItem(
    platform::CollectionView&, platform::CollectionViewLayout&, platform::IndexPath indexPath) {
  platform::Size size = itemSize(indexPath.item);
  // Each width gains the strip's spare share, so the cells of a list that fits reach the strip's
  // end; the height is as itemSize gives it.
  size.width += stripSpareShare();
  return size;
}

}  // namespace pavona
