/*
 * Implements the shared phone panel base. Its parts are made lazily (the search and the numeric
 * panel), and commits, emoji, app and dismissal requests are forwarded to the keyboard delegate.
 * It also hosts the delete-gesture hint, the expression panel and the promotion card, and builds
 * keys from rows. addKeys records each key with its row in keys_, and every touch handler reaches
 * its row by index into that list. The row lookups and the dispatch all read keys_. Buttons are
 * held weakly there, so the parent view owns the keys.
 */
#include "keyboard/host/KLKeyboardBaseView.h"

#include "keyboard/data/KLUserSymbolOperate.h"
#include "keyboard/expressions/KLEmojiView.h"
#include "keyboard/expressions/KLPromotionView.h"
#include "keyboard/host/KLKeyClick.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLSettings.h"
#include "keyboard/ui/KLSizeUtil.h"
#include "keyboard/ui/UIButton+EnlargeTouchArea.h"
#include "platform/GestureRecognizer.h"
#include "platform/Image.h"
#include "platform/Screen.h"

namespace pavona {
namespace {}  // namespace

KLKeyboardBaseView::KLKeyboardBaseView(platform::Rect frame) : platform::View(frame) {}

KLKeyboardBaseView::~KLKeyboardBaseView() = default;

// The engine is made on first use when none was set; setSearch replaces whatever is held.
const std::shared_ptr<KLSearching>& KLKeyboardBaseView::searching() {
  if (!search_) search_ = KLSearching::engine();
  return search_;
}

// The 26-key Chinese choice goes to nine-key; any other choice goes to 26-key Chinese. The setting
// is written even when no delegate is set.
void KLKeyboardBaseView::switchKeyboard() {
  KLSettings::setKeyboardSwitch(
      KLSettings::qwertyChinese() ? KLKeyboardSwitch::kNineKey : KLKeyboardSwitch::kQwertyChinese,
      true);
  if (auto* d = delegate()) d->switchKeyboard();
}

void KLKeyboardBaseView::settingButtonLongPress(platform::GestureRecognizer& recognizer) {
  // Only the Ended state switches, so one press switches once rather than at each state change.
  if (recognizer.state() == platform::GestureState::Ended) switchKeyboard();
}

void KLKeyboardBaseView::traitCollectionDidChange() {
  closeOpenLists();
  // Only a panel outside the tablet panel lays itself out; with selectView() set, the tablet panel
  // does the layout.
  if (selectView() == nullptr) layOutForTurn(KLDeviceUtil::isLandScape());
  // The delete-gesture hint covers the panel, its picture held to the lower right corner.
  if (delImageView_) delImageView_->setFrame(bounds());
  placePromotionCard();
}

// The card covers the expression panel's place, as when it opened.
void KLKeyboardBaseView::placePromotionCard() {
  // Only a card still shown in this panel is moved; a card removed elsewhere or never opened is
  // left alone.
  if (promotion_ && promotion_->superview() == this)
    promotion_->setFrame({0, 0, bounds().width(), expressionPanelHeight()});
}

void KLKeyboardBaseView::setOkButtonTitle(const std::string& title) {
  // numericView() makes the numeric panel if needed, so setting a title creates it, hidden.
  numericView()->setOkButtonTitle(title);
}

void KLKeyboardBaseView::playSound() { KLKeyClick::playSound(); }

const std::shared_ptr<KLNumericInputView>& KLKeyboardBaseView::numericView() {
  if (!numericView_) {
    numericView_ = std::make_shared<KLNumericInputView>(bounds());
    numericView_->setDelegate(this);
    numericView_->setHidden(true);
    addSubview(numericView_);
  }
  return numericView_;
}

void KLKeyboardBaseView::numericInputInputString(const std::string& text) {
  playSound();
  if (auto* d = delegate()) d->twentySixKeyBoardClicked(text);
}

// Unlike the numeric panel's input, this commit plays no click.
void KLKeyboardBaseView::inputString(const std::string& text) {
  if (auto* d = delegate()) d->twentySixKeyBoardClicked(text);
}

void KLKeyboardBaseView::numericInputSend() {
  playSound();
  // Send is committed as a newline through the same path as typed text.
  if (auto* d = delegate()) d->twentySixKeyBoardClicked(std::string("\n"));
}

void KLKeyboardBaseView::numericInputBackspace() {
  playSound();
  // Backspace goes through the panel's own delAction, so it deletes as the panel's delete key
  // does.
  delAction();
}

void KLKeyboardBaseView::numericInputDismissKeyboard() {
  playSound();
  if (auto* d = delegate()) d->pushKeyBoard();
}

void KLKeyboardBaseView::threeTapAction() {
  // A hint already shown is removed first, so only one lies over the panel.
  if (delImageView_) delImageView_->removeFromSuperview();
  auto image = platform::Image::named("keyboard_del_26key");
  // The insets keep the bottom 120 and right 220 points of the image from stretching, so that
  // corner of the picture keeps its size as the image fills the bounds.
  if (image) image = image->resizableWithCapInsets({0, 0, 120, 220});
  delImageView_ = std::make_shared<platform::ImageView>(bounds());
  delImageView_->setImage(image);
  delImageView_->setUserInteractionEnabled(true);
  // The recogniser lives on the hint itself, so it goes away with it and never piles up.
  auto tap = std::make_shared<platform::TapGestureRecognizer>(
      this, [this](platform::GestureRecognizer&) { handleTapFrom(); });
  tap->setNumberOfTapsRequired(1);
  delImageView_->addGestureRecognizer(tap);
  addSubview(delImageView_);
}

void KLKeyboardBaseView::handleTapFrom() {
  if (!delImageView_) return;
  // Moving out leaves delImageView_ null, as the accessor reports once the hint is gone, while the
  // local holds the view through its removal.
  auto hint = std::move(delImageView_);
  hint->removeFromSuperview();
}

void KLKeyboardBaseView::initSymbolArray() {
  // A store that returns no list leaves an empty array rather than the previous contents.
  chineseSymbolArray_ =
      KLUserSymbolOperate::getChineseSymbolArray().value_or(std::vector<std::string>{});
  englishSymbolArray_ =
      KLUserSymbolOperate::getEnglishSymbolArray().value_or(std::vector<std::string>{});
}

bool KLKeyboardBaseView::isIphoneLandScape() {
  return KLDeviceUtil::isLandScape() && !KLDeviceUtil::tabletIdiom();
}

double KLKeyboardBaseView::expressionPanelHeight() const {
  if (KLDeviceUtil::tabletIdiom()) return bounds().height();
  // Example: on a phone whose screenHeight(667) check holds, both portrait and landscape give 280,
  // since the screen checks come before the orientation fallback of 253 or 201.
  const bool landscape = KLDeviceUtil::isLandScape();
  const bool appOnIpad = KLSizeUtil::isIphoneAppOnIpad();
  // Every panel has the keyboard's one height.
  const double other = landscape ? 201 : 253;
  if (appOnIpad) return other;
  if (KLDeviceUtil::screenHeight(667)) return 280;
  if (KLDeviceUtil::screenHeight(736)) return 288;
  return other;
}

void KLKeyboardBaseView::showEmojiView() {
  const platform::Rect b = bounds();
  emojiView_ = KLEmojiView::emojiView();
  // With no view from the factory nothing opens, and emojiView_ stays null.
  if (!emojiView_) return;
  emojiView_->setFrame({b.x(), b.y(), b.width(), expressionPanelHeight()}, isIphoneLandScape());
  emojiView_->setDelegate(this);
  addSubview(emojiView_);
}

void KLKeyboardBaseView::promotionView() {
  const platform::Rect b = bounds();
  promotion_ = KLPromotionView::instancePromotionView();
  if (!promotion_) return;
  promotion_->setIsIphoneLandScape(isIphoneLandScape());
  promotion_->setDelegate(this);
  addSubview(promotion_);
  // The frame is set after the card is added, at the expression panel's height from this panel's
  // origin.
  promotion_->setFrame({b.x(), b.y(), b.width(), expressionPanelHeight()});
}

void KLKeyboardBaseView::insertEmoji(const std::string& text) {
  if (auto* d = delegate()) d->insertEmoji(text);
}

void KLKeyboardBaseView::deleteEmoji() {
  if (auto* d = delegate()) d->deleteEmoji();
}

// The item and file name are not used; the delegate only opens the app.
void KLKeyboardBaseView::goApptoShareWithDic(const platform::PlistValue& /*item*/,
                                             const std::optional<std::string>& /*fileName*/) {
  if (auto* d = delegate()) d->gotoApp();
}

// ---- Keys ------------------------------------------------------------------------------------

std::shared_ptr<platform::Button> KLKeyboardBaseView::makeKey(const KLKeyRow& row) {
  // Only delete keys get a KLDeleteBtn with this panel as delegate; every other kind gets a plain
  // button.
  if (row.kind != KLKeyKind::kDelete) return platform::Button::create();
  auto key = std::make_shared<KLDeleteBtn>();
  key->setDelegate(this);
  return key;
}

void KLKeyboardBaseView::forEachKey(
    const std::function<void(const KLKeyRow&, platform::Button*)>& visit) const {
  // A key whose button has been freed is visited with null, so visitors must check.
  for (const BuiltKey& built : keys_) visit(built.row, built.button.lock().get());
}

void KLKeyboardBaseView::addKeys(const std::vector<KLKeyRow>& rows, platform::View& parent) {
  using platform::Image;
  for (const KLKeyRow& row : rows) {
    auto key = makeKey(row);
    if (row.tag != 0) key->setTag(row.tag);
    if (row.title) key->setTitle(row.title);
    if (row.image) key->setImage(Image::named(*row.image));
    if (row.highlightedImage)
      key->setImage(Image::named(*row.highlightedImage), platform::ControlStateHighlighted);
    if (row.selectedImage)
      key->setImage(Image::named(*row.selectedImage), platform::ControlStateSelected);
    // Handlers find their row by its place: the list only grows.
    const std::size_t index = keys_.size();
    // Delete keys get no touch targets; they report through KLDeleteBtnDelegate instead.
    if (row.kind != KLKeyKind::kDelete) {
      // Handlers capture the index, not a row reference, because push_back can move rows. For
      // example, the third key built reads keys_[2].row on every touch.
      auto send = [this, index](KLKeyEvent event) {
        return [this, index, event](platform::Control& c, const platform::Event* e) {
          keyEvent(keys_[index].row, event, static_cast<platform::Button&>(c), e);
        };
      };
      key->addTarget(this, platform::ControlEventTouchUpInside, send(KLKeyEvent::kTapped));
      key->addTarget(this, platform::ControlEventTouchDown, send(KLKeyEvent::kDown));
      // Touch up outside and a system cancel both report as kReleasedOutside.
      key->addTarget(this, platform::ControlEventTouchUpOutside | platform::ControlEventTouchCancel,
                     send(KLKeyEvent::kReleasedOutside));
      key->addTarget(this, platform::ControlEventTouchDownRepeat, send(KLKeyEvent::kTappedAgain));
    }
    // A key held down shows at once (a tenth of a second); a pop-up waits half a second.
    if (row.hold != KLKeyHold::kNone) addLongPress(*key, row.hold == KLKeyHold::kLock ? 0.1 : 0.5);
    const KLKeyReach& r = row.reach;
    // A reach of zero on every side leaves the touch area at the key's frame.
    if (r.top != 0 || r.right != 0 || r.bottom != 0 || r.left != 0)
      UIButtonEnlargeTouchArea::setEnlargeEdge(*key, r.top, r.right, r.bottom, r.left);
    parent.addSubview(key);
    // The row is recorded only after the handlers, at the very index they captured.
    keys_.push_back({row, key});
  }
}

const KLKeyRow* KLKeyboardBaseView::keyRow(const platform::View& key) const {
  for (const BuiltKey& built : keys_) {
    // A freed button locks to null and so never matches the given view.
    if (built.button.lock().get() == &key) return &built.row;
  }
  return nullptr;
}

platform::Button* KLKeyboardBaseView::keyFor(KLKeyAction action) const {
  for (const BuiltKey& built : keys_) {
    // Returns on the first row with this action even if its button is gone, giving null rather
    // than searching on.
    if (built.row.action == action) return built.button.lock().get();
  }
  return nullptr;
}

}  // namespace pavona
