#pragma once
// The base of the two phone key panels (26-key and nine-key).
//
// How a panel subclasses it:
//   class KL26KeyBoardView : public KLKeyboardBaseView { ... };
//   - Make it with std::make_shared; the controller sets `setDelegate` (the keyboard
//     delegate) when it creates the panel, and the tablet panel sets `setSelectView`.
//   - Set `setIPadMode`, `inputArray()` and `numberArray()` while building; call
//     `initSymbolArray()` once (or replace it).
//   - Answer the pop-ups and keys that differ per panel: `showTime`, `showMail` (required),
//     `delAction`, `delAllAction` (the delete key, `KLDeleteBtnDelegate`), and override
//     `numericInputBackspace`, `numericInputGoBack`, `threeTapAction`,
//     `selectCandidateAtIndex`, `selectLeftCandidateAtIndex`, `setOkButtonTitle` or
//     `initSymbolArray` where the panel does more (call the base where it should also run).
//   - The tablet strip relays taps through KLIPadKeyPanel: override the two choices; the
//     nine-key panel answers `isNineKeyPanel()` true; `inputString` already commits.
//   - Make the panel the delegate of its delete key and candidate views; the base already
//     answers the key click (`playSound`), the numeric panel (`numericView`, created hidden on
//     first use, shown by the panel with `setHidden(false)`), the expression panel and
//     promotion card (`showEmojiView`, `promotionView`), the panel switch (`switchKeyboard`,
//     `settingButtonLongPress`) and the delete-gesture hint.
//   - Read the numeric panel with `numericViewIfCreated()` where only an existing one matters.
//   - List the keys as rows (KLKeyRow) and build them with `addKeys`; answer `makeKey` with
//     the panel's looks and `keyEvent` with one dispatch from a key's touches to its action.
//   - Long presses: a row's hold kind gives its key the long-press recogniser (keys built
//     otherwise take `addLongPress`); answer `newLongPressView` with the panel's pop-up, and
//     `longPressRole` where what a press does depends on more than the row (`longPressTap`
//     for a press that stands for a tap, `keyHeld` for a key held down). The base runs the
//     pop-up and enters the selection.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "keyboard/candidates/KLCandidateCollectionViewDelegate.h"
#include "keyboard/candidates/KLIPadKeyPanel.h"
#include "keyboard/data/KLSearching.h"
#include "keyboard/expressions/KLEmojiViewDelegate.h"
#include "keyboard/expressions/KLPromotionViewDelegate.h"
#include "keyboard/host/KLDeleteBtn.h"
#include "keyboard/host/KLKeyRow.h"
#include "keyboard/host/KLKeyboardDelegate.h"
#include "keyboard/host/KLMailView.h"
#include "keyboard/host/KLNumericInputView.h"
#include "keyboard/host/KLTimeView.h"
#include "platform/Button.h"
#include "platform/GestureRecognizer.h"
#include "platform/ImageView.h"
#include "platform/StepSequence.h"
#include "platform/Tracked.h"
#include "platform/View.h"

namespace pavona {

class KLEmojiView;
class KLIPadSelectionView;
class KLLongPressView;
class KLPromotionView;

/// What both phone key panels share: the link to the keyboard controller, the numeric panel,
/// the symbol lists, the key click, the panel switch, the delete-gesture hint and the hosting
/// of the expression panel and the promotion card. Never made by itself. Main thread only.
class KLKeyboardBaseView : public platform::View,
                           public KLNumericInputViewDelegate,
                           public KLPromotionViewDelegate,
                           public KLDeleteBtnDelegate,
                           public KLCandidateCollectionViewDelegate,
                           public KLTimeViewDelegate,
                           public KLMailViewDelegate,
                           public KLEmojiViewDelegate,
                           public KLIPadKeyPanel {
 public:
  explicit KLKeyboardBaseView(platform::Rect frame = {});
  ~KLKeyboardBaseView() override;

  // ---- Links --------------------------------------------------------------------------
  /// The keyboard controller; with none set, commits, dismissal and switches do nothing.
  KLKeyboardDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(platform::TrackedRef<KLKeyboardDelegate> delegate) { delegate_ = delegate; }
  /// The tablet selection strip when the panel sits in the tablet panel; null on phones.
  KLIPadSelectionView* selectView() const { return selectView_.get(); }
  void setSelectView(platform::TrackedRef<KLIPadSelectionView> view) { selectView_ = view; }
  bool iPadMode() const { return iPadMode_; }
  void setIPadMode(bool iPadMode) { iPadMode_ = iPadMode; }
  /// Where the panel's searches go: the engine (set by the controller, or made at the first
  /// search) unless a test or a scene sets a scripted one first.
  virtual void setSearch(std::shared_ptr<KLSearching> search) { search_ = std::move(search); }
  KLSearching& search() { return *searching(); }
  /// The same object, to be held by a search that runs off the main thread.
  const std::shared_ptr<KLSearching>& searching();

  // ---- Panel switching and settings ---------------------------------------------------
  /// Toggles "keyboard_switch" between the 26-key pinyin panel (1) and the nine-key panel
  /// (0; every other value goes to 1), saves it, then asks the controller to switch.
  void switchKeyboard();
  /// The long press on a candidate view's settings key: switches once, when it ends.
  void settingButtonLongPress(platform::GestureRecognizer& recognizer) override;
  /// The return-key title, passed to the numeric panel (made if needed).
  virtual void setOkButtonTitle(const std::string& title);
  /// The panel is being left: a composition in progress ends and the shared search is reset,
  /// so that no list left on screen is chosen from after another panel has searched.
  virtual void endComposition() {}
  /// The device turned: the lists the bar opened in place of candidates close, and the
  /// pop-ups over the panel.
  virtual void closeOpenLists() {}
  /// The turn's pass: the open lists close and the panel lays itself out anew at the new
  /// width, unless it sits in the tablet panel, which lays out the key panel it shows.
  void traitCollectionDidChange() override;
  /// The panel has become the tablet panel's current one: it shows its own lists in the
  /// selection strip, which until now showed the other panel's (or nothing, at start-up).
  virtual void refreshSelectView() {}
  /// The panel is on screen: adds to the keyboard's start the steps that load what its first
  /// keystroke needs on a background queue, so that the keystroke does not wait for it (one
  /// that comes sooner waits for the rest).
  virtual void warmUp(platform::StepSequence& /*start*/) {}

  /// The key click ("button_sound" 1 and full access).
  void playSound();

  // ---- Numeric panel ------------------------------------------------------------------
  /// Made on first read: the panel's bounds, this panel as its delegate, hidden.
  const std::shared_ptr<KLNumericInputView>& numericView();
  /// The numeric panel if it has been made, else null (never makes it).
  const std::shared_ptr<KLNumericInputView>& numericViewIfCreated() const { return numericView_; }
  void numericInputInputString(const std::string& text) override;
  void numericInputSend() override;
  void numericInputBackspace() override;
  void numericInputDismissKeyboard() override;
  void numericInputGoBack() override {}

  // ---- Delete-gesture hint ------------------------------------------------------------
  /// Shows the hint over the whole panel, replacing one already shown.
  void threeTapAction() override;
  /// A tap on the hint: removes it (nothing when none is shown).
  void handleTapFrom();
  /// The hint image view while the hint shows, else null.
  const std::shared_ptr<platform::ImageView>& delImageView() const { return delImageView_; }

  // ---- Symbol lists -------------------------------------------------------------------
  /// Reads both lists from the user symbol store.
  virtual void initSymbolArray();
  const std::vector<std::string>& chineseSymbolArray() const { return chineseSymbolArray_; }
  void setChineseSymbolArray(std::vector<std::string> a) { chineseSymbolArray_ = std::move(a); }
  const std::vector<std::string>& englishSymbolArray() const { return englishSymbolArray_; }
  void setEnglishSymbolArray(std::vector<std::string> a) { englishSymbolArray_ = std::move(a); }
  /// The letters of the panel's keys, by key tag minus the first key tag.
  std::vector<std::string>& inputArray() { return inputArray_; }
  /// The digits offered as the number list.
  std::vector<std::string>& numberArray() { return numberArray_; }

  // ---- Expression panel and promotion card --------------------------------------------
  /// Opens a new expression panel over the keys (replacing the last one).
  void showEmojiView() override;
  /// Opens a new promotion card over the keys (replacing the last one).
  void promotionView() override;
  const std::shared_ptr<KLEmojiView>& emojiView() const { return emojiView_; }
  const std::shared_ptr<KLPromotionView>& promotion() const { return promotion_; }
  /// Lays an open promotion card over the expression panel's place at the panel's width now
  /// (a turn gives the panel its new width after the turn's pass).
  void placePromotionCard();
  /// Height of the expression panel and the promotion card: the keyboard height the
  /// controller uses for this device, orientation and panel choice (the panel's own height
  /// on a tablet).
  double expressionPanelHeight() const;
  /// True in landscape on a phone.
  static bool isIphoneLandScape();
  void insertEmoji(const std::string& text) override;
  void deleteEmoji() override;
  void goApptoShareWithDic(const platform::PlistValue& item,
                           const std::optional<std::string>& fileName) override;

  // ---- Long press on a key -------------------------------------------------------------
  /// The long press of every panel's keys: began opens the panel's pop-up over the panel, a
  /// move selects under the finger, the end enters the selection, a cancelled or failed press
  /// enters nothing; while one key's pop-up is open, the other keys' presses are ignored.
  void longPressEvent(platform::GestureRecognizer& recognizer);
  /// Tag of the key whose pop-up is open; 0 when none.
  int longPressButtonTag() const { return longPressButtonTag_; }

  // ---- Tablet selection strip ---------------------------------------------------------
  // What the strip relays back (KLIPadKeyPanel). The choices do nothing here: each panel
  // chooses from its own lists; the nine-key panel also answers `isNineKeyPanel` true.
  void selectCandidateAtIndex(int /*index*/) override {}
  void selectLeftCandidateAtIndex(int /*index*/) override {}
  /// Commits the text at once through the controller (no key click, no learning).
  void inputString(const std::string& text) override;

  // ---- Keys ---------------------------------------------------------------------------
  /// The row a key of this panel was built from; null for any other view.
  const KLKeyRow* keyRow(const platform::View& key) const;
  /// The first key built for `action`, or null.
  platform::Button* keyFor(KLKeyAction action) const;
  /// Every key built, in order, with its row; the key is null once it is gone.
  void forEachKey(const std::function<void(const KLKeyRow&, platform::Button*)>& visit) const;

 protected:
  /// Lays the panel out anew after a turn, at the width the keyboard has now.
  virtual void layOutForTurn(bool /*landscape*/) {}
  /// Builds a key per row, stacked in order on `parent`: made by `makeKey`, then tagged,
  /// titled, given its images and reach, its touches sent to `keyEvent` and, if the row has
  /// a hold, the long-press recogniser (the delete key reports to this panel as its delegate
  /// instead).
  void addKeys(const std::vector<KLKeyRow>& rows, platform::View& parent);
  /// A new key as `row.kind` looks on this panel: here a plain button, or for `kDelete` a
  /// KLDeleteBtn whose delegate is this panel.
  virtual std::shared_ptr<platform::Button> makeKey(const KLKeyRow& row);
  /// The one dispatch of a built key's touches; nothing here.
  virtual void keyEvent(const KLKeyRow& /*row*/, KLKeyEvent /*event*/, platform::Button& /*key*/,
                        const platform::Event* /*event*/) {}

  /// What a long press on a key does now.
  enum class LongPressRole {
    kNone,   // nothing
    kPopUp,  // the panel's pop-up of alternates
    kTap,    // at its end, what a tap on the key does
    kHold,   // every state to `keyHeld`: the key is held down
  };
  /// Gives the key the panel's long-press recogniser, which fires after `seconds`.
  void addLongPress(platform::Button& key, double seconds = 0.5);
  /// Here what the key's row says: a pop-up for `KLKeyHold::kPopUp`, held for `kLock`,
  /// nothing for other keys.
  virtual LongPressRole longPressRole(const platform::Button& key) const;
  /// A new pop-up of the panel's kind over the whole panel.
  virtual std::shared_ptr<KLLongPressView> newLongPressView() { return nullptr; }
  /// The key's tap, for a press of role kTap.
  virtual void longPressTap(platform::Button& /*key*/) {}
  /// Every state of a press of role kHold on a key built from `row`; nothing here.
  virtual void keyHeld(const KLKeyRow& /*row*/, platform::GestureRecognizer& /*recognizer*/) {}
  /// The pop-up while one is open.
  const std::shared_ptr<KLLongPressView>& longPressPopUp() const { return longPressView_; }

 private:
  struct BuiltKey {
    KLKeyRow row;
    std::weak_ptr<platform::Button> button;
  };

  void finishLongPress(bool enterSelection);

  platform::TrackedRef<KLKeyboardDelegate> delegate_;
  platform::TrackedRef<KLIPadSelectionView> selectView_;
  bool iPadMode_ = false;
  std::shared_ptr<KLSearching> search_;
  std::shared_ptr<KLNumericInputView> numericView_;
  std::vector<std::string> chineseSymbolArray_;
  std::vector<std::string> englishSymbolArray_;
  std::vector<std::string> inputArray_;
  std::vector<std::string> numberArray_;
  std::shared_ptr<KLEmojiView> emojiView_;
  std::shared_ptr<KLPromotionView> promotion_;
  std::shared_ptr<platform::ImageView> delImageView_;
  int longPressButtonTag_ = 0;
  std::shared_ptr<KLLongPressView> longPressView_;
  std::vector<BuiltKey> keys_;
};

}  // namespace pavona
