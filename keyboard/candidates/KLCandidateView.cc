/*
 * The 26-key candidate bar: a first-candidate row, a collection strip that can open into a grid
 * over the keys through the expand button, and a function row for when there is no list.
 * reSetCandidateByArray takes each new list and decides from its type which parts show. Taps come
 * back through candidateView, wordBtnClicked and the function-button handlers, and go on to the
 * KLCandidateDelegate. pushClicked and pullBackState switch the strip between the grid and one
 * row, resizing the bar to its superview's height and back. Bars are built through create, which
 * registers the tablet-side observer and runs the first layout steps.
 */
#include "keyboard/candidates/KLCandidateView.h"

#include <algorithm>

#include "keyboard/candidates/KLCandidateMetrics.h"
#include "keyboard/data/KLNineKeyWord.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLPalette.h"
#include "keyboard/ui/KLSettings.h"
#include "keyboard/ui/NSDate+Additions.h"
#include "keyboard/ui/UIView+Additions.h"
#include "platform/Clock.h"
#include "platform/GestureRecognizer.h"
#include "platform/SettingsStore.h"
#include "platform/TextMeasurer.h"

namespace pavona {

using namespace pavona::platform;
namespace UV = UIViewAdditions;

namespace {

constexpr const char* kAccessButtonAlertDate = "AccessButtonAlertDate";

}  // namespace

std::shared_ptr<KLCandidateView> KLCandidateView::create(KLCandidateListRef array, Rect rect) {
  auto bar = std::make_shared<KLCandidateView>(std::move(array), rect);
  // Steps that hand out `this` run once the bar is shared.
  bar->leftRightToken_ = NotificationCenter::defaultCenter().addObserver(
      kNotificationiPadLeftRightChanged,
      [raw = bar.get()](const Notification&) { raw->leftRightChanged(); });
  bar->setUserInteractionEnabled(true);
  bar->leftRightChanged();
  bar->setThreeBtn();
  if (KLDeviceUtil::tabletIdiom()) {
    bar->setBackgroundColor(Color::clear());
  } else {
    bar->setBackgroundColor(Color::whiteColor());
    // Phone only: a one-point brand-coloured line along the bottom of the bar.
    // reSetCandidateByArray keeps it in front of the other subviews.
    bar->redBackLine_ = std::make_shared<Label>(Rect{0, rect.height() - 1, barWidth(), 1});
    bar->redBackLine_->setBackgroundColor(KLPalette::kBrand);
    bar->addSubview(bar->redBackLine_);
    bar->wordLishView().layer().borderWidth = KLCandidateMetrics::onePixel();
    bar->wordLishView().layer().borderColor = KLPalette::kHairline;
  }
  return bar;
}

KLCandidateView::KLCandidateView(KLCandidateListRef array, Rect rect)
    : ImageView(rect),
      wordArray_(array ? std::make_shared<KLCandidateList>(*array)
                       : std::make_shared<KLCandidateList>()) {}

KLCandidateView::~KLCandidateView() = default;

double KLCandidateView::rowHeight() { return KLCandidateMetrics::rowHeight(); }

// The pinyin line is 16 points on rows 45 points or taller, else 15.
double KLCandidateView::pinyinLineHeight() { return rowHeight() >= 45 ? 16 : 15; }

bool KLCandidateView::showsWords() const {
  return type_ == KLCandidateListType::kWords && wordArray_ && !wordArray_->empty();
}

double KLCandidateView::stripTop() const {
  // Only a phone bar showing words drops the strip below the pinyin line. Example: with a 45-point
  // row the strip starts at 16 and is 29 high.
  return !KLDeviceUtil::tabletIdiom() && showsWords() ? pinyinLineHeight() : 0;
}

double KLCandidateView::barWidth() { return KLCandidateMetrics::barWidth(); }

// Measures a sample made of a hanzi and a Latin letter in both the first-candidate font and the
// strip cell font.
void KLCandidateView::loadListFonts() {
  auto measurer = TextMeasurer::shared();
  for (const Font& font :
       {firstWordFont(), KLCandidateCollectionView::cellFont(KLCandidateLayoutType::kStrip)})
    measurer->measure("中a", font);
}

// Builds a throwaway bar holding three sample words, lays it out once, and drops it on return.
void KLCandidateView::warmUpList(Rect frame) {
  auto list = std::make_shared<KLCandidateList>();
  for (const char* text : {"中文", "中", "文"}) {
    auto word = std::make_shared<KLNineKeyWord>();
    word->setHanzi(std::string(text));
    word->setPinyin("a");
    list->push_back(std::move(word));
  }
  auto bar = create(nullptr, frame);
  bar->reSetCandidateByArray(std::move(list), KLCandidateListType::kWords);
  bar->layoutIfNeeded();
}

ImagePtr KLCandidateView::image(const char* name) const { return Image::named(name); }

// ---- Showing a list ---------------------------------------------------------------------

void KLCandidateView::whiteStrip() { collectView_->setBackgroundColor(Color::whiteColor()); }

void KLCandidateView::placeModeList() {
  // The list takes the function row's place, in Chinese as in English.
  if (!KLDeviceUtil::tabletIdiom()) UV::setHeight(*this, rowHeight());
  pullBackState();
  whiteStrip();
}

void KLCandidateView::reSetCandidateByArray(KLCandidateListRef array, KLCandidateListType type) {
  // This runs first so that collectView_, pushBtn_ and the first-candidate views exist before they
  // are used below.
  initCandidateViews();
  // The list and the frames change in several steps below; the cells are laid out once.
  platform::CollectionView::CellLayoutHold hold(collectView_);
  nineKeyWordArray_.reset();
  wordArray_ = array ? std::move(array) : std::make_shared<KLCandidateList>();
  setType(type);

  collectView_->setListType(type);

  const bool pad = KLDeviceUtil::tabletIdiom();
  // Empty lists, and on the tablet any list for which inMode() is false, show the function row:
  // the buttons come back, the strip goes back to one row and the expand key hides.
  if (wordArray_->empty() || (pad && !collectView_->inMode())) {
    setThreeBtn();
    pullBackState();
    // initCandidateViews put the lower row under a one-row bar: lay it out for the height.
    setFrame(frame());
    pushBtn_->setHidden(true);
    collectView_->setCandidates(wordArray_);
    collectView_->resetBackgroundView();
    return;
  }

  switch (type) {
    case KLCandidateListType::kSymbols:
    case KLCandidateListType::kEmoticons:
    case KLCandidateListType::kMailDomains:
      placeModeList();
      collectView_->setHidden(false);
      pushBtn_->setHidden(false);
      // Narrows the strip so it ends at the expand key, once the key has been unhidden just above.
      fitListToKey();
      collectView_->setCandidates(wordArray_);
      if (pad) {
        setFunctionButtonHidden(true);
        whiteStrip();
      }
      bringSubviewToFront(collectView_.get());
      bringSubviewToFront(pushBtn_.get());
      collectView_->resetBackgroundView();
      break;
    case KLCandidateListType::kWords: {
      collectView_->setHidden(false);
      pushBtn_->setHidden(false);
      setCandidateButtonHidde(false);
      setFunctionButtonHidden(true);
      // front() is safe here because empty lists returned above. A word shows its hanzi; any other
      // element shows its text.
      auto first = candidateWord(wordArray_->front());
      firstTextLabel_->setText(first ? first->hanzi().value_or("")
                                     : candidateText(wordArray_->front()).value_or(""));
      // The head marker shows only for contact data types.
      firstTextLabel_->setIsHeadShow(first && isContact(first->datatype()));
      collectView_->setCandidates(wordArray_);
      bringSubviewToFront(pushBtn_.get());
      pullBackState();
      break;
    }
    case KLCandidateListType::kNumbers:
      placeModeList();
      collectView_->setHidden(false);
      pushBtn_->setHidden(true);
      collectView_->setCandidates(wordArray_);
      bringSubviewToFront(collectView_.get());
      // With numbers, phones keep the function buttons visible and tablets hide them.
      setFunctionButtonHidden(pad);
      collectView_->resetBackgroundView();
      break;
    // No list: the function row comes back over the strip, with the expand key and the
    // first-candidate row hidden.
    case KLCandidateListType::kNone:
      setThreeBtn();
      bringSubviewToFront(collectView_.get());
      collectView_->setHidden(false);
      pushBtn_->setHidden(true);
      setCandidateButtonHidde(true);
      setFunctionButtonHidden(false);
      break;
  }
  // Keeps the brand line above whatever the switch brought to the front.
  if (redBackLine_) bringSubviewToFront(redBackLine_.get());
}

void KLCandidateView::setType(KLCandidateListType type) {
  // An unchanged type returns early, so the key images and insets are not touched.
  if (type == type_) return;
  type_ = type;
  if (!keyboardBtn_) return;
  auto* rm = KLResourceManager::sharedManager().get();
  const bool empty = !wordArray_ || wordArray_->empty();
  // Non-word lists give the key the hide-keyboard images, and it shows only when the list is
  // empty. Word lists show the expand image and always show the key.
  if (type != KLCandidateListType::kWords) {
    keyboardBtn_->setImage(rm->dismissKeyboardImage(), ControlStateNormal);
    keyboardBtn_->setImage(rm->dismissKeyboardImagePressed(), ControlStateHighlighted);
    if (empty) keyboardBtn_->setHidden(false);
  } else {
    keyboardBtn_->setImage(image("candidate_expand"), ControlStateNormal);
    keyboardBtn_->setHidden(false);
    if (empty) {
      auto inset = wordLishView().contentInset();
      inset.right = keyboardBtn_->frame().width();
      wordLishView().setContentInset(inset);
    }
  }
  // The strip's right inset equals the key's width while the key shows, else it is zero.
  wordLishView().setContentInset(
      keyboardBtn_->isHidden() ? EdgeInsets{} : EdgeInsets{0, 0, 0, keyboardBtn_->frame().width()});
}

// ---- Choosing ---------------------------------------------------------------------------

void KLCandidateView::chooseWord(const std::shared_ptr<KLNineKeyWord>& word,
                                 KLCandidateListType type) {
  if (auto* delegate = delegate_.get()) {
    // Sends the hanzi as a string item together with the word's engine position.
    delegate->selectWordClicked(KLCandidateItem(word->hanzi().value_or("")), word->position(),
                                type);
  }
}

void KLCandidateView::candidateView(KLCandidateCollectionView& view, int index) {
  const auto& list = view.candidates();
  // A missing list or an out-of-range index is ignored.
  if (!list || index < 0 || index >= static_cast<int>(list->size())) return;
  const KLCandidateItem element = (*list)[index];
  KLCandidateDelegate* delegate = delegate_.get();
  if (type_ != KLCandidateListType::kWords) {
    if (delegate) delegate->selectWordClicked(element, index, type_);
  } else if (auto word = candidateWord(element)) {
    // Time, date and contact words open their pop-up instead of being chosen. The strip then
    // reloads and the method returns without scrolling.
    if (opensPopUp(word->datatype())) {
      if (delegate) delegate->showTimeView(word);
      view.reloadData();
      return;
    }
    chooseWord(word, KLCandidateListType::kWords);
  } else {
    // Strings and dictionaries count from the full list, where the first element sits
    // apart in the first-candidate row.
    if (delegate) delegate->selectWordClicked(element, index + 1, KLCandidateListType::kWords);
  }
  // The delegate may have replaced the list; scroll whatever is shown back to its start.
  if (collectView_ && collectView_->numberOfItems(0) > 0) {
    // Scrolls back to the first item without animation, and only if items remain.
    collectView_->scrollToItem({0, 0}, false);
  }
}

void KLCandidateView::wordBtnClicked() {
  // An empty list makes the first-candidate tap do nothing.
  if (!wordArray_ || wordArray_->empty()) return;
  const KLCandidateItem element = wordArray_->front();
  KLCandidateDelegate* delegate = delegate_.get();
  if (auto word = candidateWord(element)) {
    if (opensPopUp(word->datatype())) {
      if (delegate) delegate->showTimeView(word);
      if (collectView_) collectView_->reloadData();
      return;
    }
    // Unlike candidateView, this passes the bar's own list type, and the index comes from the
    // word's position.
    chooseWord(word, type_);
  } else if (delegate) {
    // A front element that is not a word is reported with index 0.
    delegate->selectWordClicked(element, 0, type_);
  }
}

void KLCandidateView::wordBtnClickedDown() {
  // The pressed look of the first candidate: brand-coloured background with white text.
  if (fistBackView_) fistBackView_->setBackgroundColor(KLPalette::kBrand);
  if (firstTextLabel_) firstTextLabel_->setTextColor(Color::whiteColor());
}

void KLCandidateView::selectIndex(int index) {
  // Index 0 is the first-candidate row. Other indices go to candidateView unchanged, counted in
  // the strip's own list.
  if (index == 0) {
    wordBtnClicked();
  } else if (collectView_) {
    candidateView(*collectView_, index);
  }
}

// ---- Expanding and pulling back -----------------------------------------------------------

void KLCandidateView::pushClicked() {
  if (!collectView_ || !pushBtn_) return;
  const bool pad = KLDeviceUtil::tabletIdiom();
  // Strip to grid: the grid fills the superview's height below the first row. Example: superview
  // 260 high, row 45: the grid sits at y 45, is 215 high, and the bar becomes 260 high.
  if (collectView_->type() == KLCandidateLayoutType::kStrip) {
    collectView_->setType(KLCandidateLayoutType::kGrid);
    bringSubviewToFront(collectView_.get());
    bringSubviewToFront(pushBtn_.get());
    const double superHeight = superview() ? superview()->frame().height() : frame().height();
    Rect strip = collectView_->frame();
    strip.origin.y = rowHeight();
    strip.size.height = superHeight - rowHeight();
    collectView_->setFrame(strip);
    UV::setHeight(*this, superHeight);
    collectView_->setContentInset({});
    pushBtn_->shrinkFrameStateInWidth(frame().width());
    // The bar is raised above its siblings so the grid covers the keys.
    if (superview()) superview()->bringSubviewToFront(this);
    if (pad) {
      pushBtn_->setBackgroundImage(nullptr);
      pushBtn_->setBackgroundColor(Color::whiteColor());
      collectView_->setBackgroundColor(Color::clear());
      collectView_->resetBackgroundView();
    } else {
      whiteStrip();
    }
  } else {
    // Grid back to strip. Only lists other than words notify expadRebackToNormal.
    pullBackState();
    if (type_ != KLCandidateListType::kWords) {
      if (auto* delegate = delegate_.get()) delegate->expadRebackToNormal();
      if (pad) {
        collectView_->resetBackgroundView();
      } else {
        whiteStrip();
      }
    }
  }
  if (auto* delegate = delegate_.get()) {
    // The new state is reported after either direction.
    delegate->pushCandidateView(collectView_->type() == KLCandidateLayoutType::kGrid);
  }
}

void KLCandidateView::fitListToKey() {
  // Only a visible expand key with a mode list laid out as one row narrows the strip.
  if (!collectView_ || !pushBtn_ || pushBtn_->isHidden() || !collectView_->inMode() ||
      collectView_->type() != KLCandidateLayoutType::kStrip)
    return;
  Rect strip = collectView_->frame();
  // The strip ends at the key's x position, clamped at zero width.
  strip.size.width = std::max(0.0, pushBtn_->frame().x() - strip.x());
  collectView_->setFrame(strip);
  collectView_->setContentInset({});
}

void KLCandidateView::pullBackState() {
  if (!collectView_ || !pushBtn_) return;
  collectView_->setType(KLCandidateLayoutType::kStrip);
  // Leaving the grid gives the strip a fresh background view; the bar shows through instead.
  if (auto back = collectView_->backgroundView()) back->setHidden(true);
  collectView_->setBackgroundColor(Color::clear());
  // Restores the key's own width first, because the width of the strip and its insets below are
  // worked out from it.
  pushBtn_->expandFrameStateInWidth(frame().width());
  Rect strip = collectView_->frame();
  strip.origin.y = stripTop();
  strip.size.height = rowHeight() - stripTop();
  collectView_->setFrame(strip);
  // While the key shows, the inset equals its width so the last items can scroll clear of it.
  collectView_->setContentInset(
      pushBtn_->isHidden() ? EdgeInsets{} : EdgeInsets{0, 0, 0, pushBtn_->frame().width()});
  if (KLDeviceUtil::tabletIdiom()) {
    pushBtn_->setBackgroundImage(KLResourceManager::sharedManager()->expandButtonBackgroundPlus());
    pushBtn_->setBackgroundColor(Color::clear());
  }
  // After this, mode lists are narrowed to the key, which sets their inset back to zero.
  fitListToKey();
  // Word lists shrink the bar to one row. On phones, placeModeList has already set the height for
  // mode lists.
  if (type_ == KLCandidateListType::kWords) UV::setHeight(*this, rowHeight());
  // Sends the bar behind its siblings, undoing the raise that pushClicked made.
  if (superview()) superview()->sendSubviewToBack(this);
}

// ---- Function row ---------------------------------------------------------------------------

void KLCandidateView::shareBtnClicked() {
  if (auto* delegate = delegate_.get()) delegate->shareBtnClicked();
}

void KLCandidateView::setBtnClicked() {
  if (auto* delegate = delegate_.get()) delegate->settingBtnClicked(*settingBtn_);
}

void KLCandidateView::settingButtonLongPress(GestureRecognizer& recognizer) {
  // Only the Ended state reaches the delegate, so one long press is reported once.
  if (recognizer.state() != GestureState::Ended) return;
  if (auto* delegate = delegate_.get()) delegate->settingButtonLongPress(recognizer);
}

void KLCandidateView::keyBtnClicked() {
  if (auto* delegate = delegate_.get()) delegate->pushKeyBoard();
}

void KLCandidateView::promotionBtnClick() {
  if (auto* delegate = delegate_.get()) delegate->promotionView();
}

void KLCandidateView::setEmojiButtonImages() {
  // The same rule as the strip's emoji button: full access, or a tap within the last 8 days.
  bool normal = KLResourceManager::isOpenAccessGranted();
  if (!normal) {
    auto date = SettingsStore::standard()->dateForKey(kAccessButtonAlertDate);
    normal = date && NSDateAdditions::daysToNow(*date) < 8;
  }
  btnEmoji_->setImage(image(normal ? "emoji_button_up" : "emoji_nonet_up"), ControlStateNormal);
  btnEmoji_->setImage(image(normal ? "emoji_button_down" : "emoji_nonet_down"),
                      ControlStateHighlighted);
}

void KLCandidateView::btnEmojiClicked() {
  if (!KLResourceManager::isOpenAccessGranted()) {
    auto store = SettingsStore::standard();
    // This uses the strip's key too, so a tap on either emoji button sets the normal look for
    // both.
    store->setDate(Clock::now(), kAccessButtonAlertDate);
    store->synchronize();
  }
  // The normal look shows at once after a tap, whatever the access state.
  btnEmoji_->setImage(image("emoji_button_up"), ControlStateNormal);
  btnEmoji_->setImage(image("emoji_button_down"), ControlStateHighlighted);
  if (auto* delegate = delegate_.get()) delegate->showEmojiView();
}

// ---- Paging -------------------------------------------------------------------------------

void KLCandidateView::getWordArrayAfterTime() {
  if (auto* delegate = delegate_.get()) {
    // Asks for more candidates starting from the current count, which is 0 with no list.
    delegate->ScrollDargWwithCount(wordArray_ ? static_cast<int>(wordArray_->size()) : 0);
  }
}

void KLCandidateView::addCandidateByWorrdArray(const KLCandidateList& array) {
  if (array.empty()) return;
  // Builds a new list instead of appending in place, so the list the strip was given before is
  // left as it was.
  auto joined = std::make_shared<KLCandidateList>(wordArray_ ? *wordArray_ : KLCandidateList{});
  joined->insert(joined->end(), array.begin(), array.end());
  wordArray_ = joined;
  if (collectView_) collectView_->setCandidates(wordArray_);
}

// ---- Tablet side ----------------------------------------------------------------------------

void KLCandidateView::leftRightChanged() {
  // Does nothing outside the tablet idiom.
  if (!KLDeviceUtil::tabletIdiom()) return;
  auto* rm = KLResourceManager::sharedManager().get();
  const bool left = KLSettings::candidatesOnRight();
  // When KLSettings::candidatesOnRight() is true the plain select background is used, else the
  // right-hand one.
  setImage(left ? rm->candidateiPadSelectBackImage() : rm->candidateiPadSelectRightBackImage());
  // Clipping is turned off so content may draw outside the bar's bounds.
  setClipsToBounds(false);
}

}  // namespace pavona
