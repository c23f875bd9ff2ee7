#pragma once
// The QWERTY panel: pinyin composing in Chinese mode, letters typed straight through in
// English mode, the symbol, number and mail-domain lists, the key bubble and the long-press
// pop-up. Its keys are rows of data (`keyRows`), built once by the panel base; afterwards keys
// are only moved, hidden and retitled.
//
// The controller makes it with a frame (as wide as the application frame, as high as the
// keyboard), sets `setDelegate`, and at every layout pass sets `setCurrentLandscape` and sends
// `initToChinese` or `initToEnglish` (both relayout the panel).
//
// Letter keys are found by tag: 10000 + i types entry i of `inputArray()`; the "@" key is
// 10026. Main thread only; searches run on a serial background queue and come back through
// the main run loop.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "keyboard/candidates/KLCandidateDelegate.h"
#include "keyboard/data/KLCandidateList.h"
#include "keyboard/data/KLDataOperate.h"
#include "keyboard/data/QwertyComposition.h"
#include "keyboard/host/KLKeyboardBaseView.h"
#include "keyboard/host/QwertyMode.h"
#include "platform/Button.h"
#include "platform/GestureRecognizer.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/View.h"
#include "platform/WorkGroup.h"

namespace pavona {

namespace platform {
class DispatchQueue;
}

class KLCandidateView;
class KLDeleteBtn;
class KLFirstWordLabel;
class KLLongPressViewForQWERT;
class KLMailView;
class KLTimeView;

class KL26KeyBoardView : public KLKeyboardBaseView, public KLCandidateDelegate {
 public:
  static constexpr int kFirstKeyTag = 10000;
  static constexpr int kAtKeyTag = 10026;
  static constexpr int kLetterCount = 26;

  /// Sizes of one screen class (736, 667 or any other height), before landscape scaling.
  struct Sizes {
    double margin, gap, rowTwoIndent, shiftWidth, rowThreeInset, spaceWidth, chineseEngWidth,
        keyHeight, rowGap, topMargin, barHeight;
  };
  /// Where every key goes for one width, mode and orientation (key-container coordinates).
  struct KeyGeometry {
    double margin = 0, gap = 0;
    double keyWidth = 0, pitch = 0, keyHeight = 0;
    double rowY[4] = {0, 0, 0, 0};
    double rowTwoIndent = 0;
    double shiftWidth = 0;  // shift, comma and delete
    double rowThreeStart = 0;
    double spaceWidth = 0, chineseEngWidth = 0;
    double rowFourHeight = 0;
  };

  /// `frame` as wide as the application frame and as high as the keyboard.
  explicit KL26KeyBoardView(platform::Rect frame = {});
  ~KL26KeyBoardView() override;

  // ---- Geometry (worked out afresh from the device, screen and host state) ---------------

  /// The sizes of the current screen class (an iPhone app on a tablet counts as "other",
  /// except for margin and gap, which test the height directly).
  static Sizes sizes();
  /// 736, 667 or 0 (any other height, and a phone app on a tablet).
  static int screenClass();
  /// The layout width: 360 iPad mini, 320 iPad, 320/568 for a phone app on a tablet, else
  /// the application frame's width.
  static double layoutWidth();
  /// The bar's one row, in Chinese and English alike (the tools at rest, a list or the
  /// composition's words over them): 50 tablet, 47 at 736, 45 at 667, else 40.
  static double barRowHeight(bool iPadMode);
  /// The panel height a relayout gives (tablet 264/297; else by mode and orientation).
  static double panelHeight(int ceStatus, bool landscape);
  /// The low keyboard height (the numeric panel's): 201/253 other, 280 at 667, 288 at 736.
  static double lowKeyboardHeight(bool landscape);
  /// Horizontal and vertical landscape factors.
  static double horizontalFactor();
  /// The key pitch on the upright phone the screen class's sizes are made for.
  static double classPitch(const Sizes& sizes);
  static double verticalFactor();
  /// Key places: keys are sized from `layoutWidth`, the third row is centred and the
  /// delete key placed in `panelWidth`. `relayout` false gives the construction rule
  /// (landscape scaling on every device, no landscape narrowing of shift and delete).
  static KeyGeometry keyGeometry(double layoutWidth, double panelWidth, int ceStatus,
                                 bool landscape, bool relayout);

  // ---- Keys and layout -------------------------------------------------------------------

  /// Touch-down on a letter key: its bubble.
  void buttenClickedDown(platform::Button& key);
  /// Touch-up outside (or a cancelled touch) on a letter key: the bubble goes.
  void buttonClickedOutSide(platform::Button& key);
  /// Shows the bubble for `letter` over a key at `keyFrame` (key-container coordinates).
  void popBubbleView(const std::string& letter, platform::Rect keyFrame);
  /// Takes the bubble down, if one shows.
  void removeBubbleView();
  /// The bubble for `letter` over a key at `keyFrame`, made but not shown.
  struct Bubble {
    std::shared_ptr<platform::View> view;
    std::shared_ptr<platform::ImageView> image;
    std::shared_ptr<platform::Label> label;
  };
  Bubble makeBubble(const std::string& letter, platform::Rect keyFrame) const;
  /// The controller's orientation.
  static bool isLandScape();
  bool currentLandscape() const { return currentLandscape_; }
  void setCurrentLandscape(bool landscape) { currentLandscape_ = landscape; }
  /// 1 Chinese, 0 English, 2 English entered from the nine-key panel (QwertyLanguage).
  int ceStatus() const { return static_cast<int>(mode_.language); }
  void setCeStatus(int status) { mode_.language = qwertyLanguage(status); }
  /// The language, shift and open list; QwertyMode's tables say how keys change them.
  const QwertyMode& mode() const { return mode_; }
  platform::Button* chineseEngButton() const { return chineseEngButton_.lock().get(); }
  void setChineseEngButton(const std::shared_ptr<platform::Button>& b) { chineseEngButton_ = b; }
  /// Sizes the panel, its bar and its key container for the orientation and mode, then
  /// places every key.
  void resetLayoutByLandscape(bool landscape);
  void resetButtonFrame();

  // ---- Composing and search ---------------------------------------------------------------

  /// What one search step hands back to the main thread.
  using SearchOutcome = QwertyComposition::SearchOutcome;
  /// A letter key (Chinese: composes; English: types).
  void buttonClicked(platform::Button& key);
  /// Queues a search for `pinyin` (nothing for "").
  void getWordByPingYin(const std::string& pinyin);
  /// The search step itself (QwertyComposition::search); any thread, touches no view.
  static SearchOutcome getStrThread(KLSearching& search, const std::string& pinyin);
  /// The main-thread hand-back: dropped unless made for the composing pinyin.
  void setCandidateViewWithArray(const SearchOutcome& outcome);
  /// Shows a list with the bar's current type; null empties the bar.
  void updateCandidates(KLCandidateListRef list);
  void updateCandidates(KLCandidateListRef list, KLCandidateListType type);
  /// Attaches the tablet strip and empties the bar.
  void setSelectView(platform::TrackedRef<KLIPadSelectionView> view);
  /// Shows the spelled pinyin of the shown list (or clears the label with no composition).
  void getSplPyinYin();
  void setPinyinLabelString(const std::string& text);
  void clearPinyinString();
  /// The delete key: the last composed letter, else one character in the host.
  void clearBtnClicked();
  void delAction() override { clearBtnClicked(); }
  /// The delete key's left swipe: throws the composition away.
  void delAllAction() override;
  std::optional<std::string> getPingYinFormData();
  /// Ends any composition and resets the search (the panel is left or hidden).
  void endComposition() override;
  /// The device turned: the symbol and mail-domain lists close, and the pop-ups.
  void closeOpenLists() override;
  /// The tablet strip's column: the symbols of the mode, from rest on, except while the bar
  /// shows that same list.
  void refreshSelectView() override;
  /// Steps of the start on the search queue, ahead of any search: opens the decoder and the
  /// user word store and reads the English words, then searches once for practice (queued
  /// once those are loaded, behind any key typed meanwhile). Nothing there when the engine has
  /// no warm-up (tests). Beside them, on the main thread, warmUpViews.
  void warmUp(platform::StepSequence& start) override;
  /// Makes the bubbles and a bar showing a list, and drops them, so that their art, fonts and
  /// code are loaded before the first keystroke. Changes nothing shown.
  void warmUpViews();
  const std::string& pinyin() const { return composition_.letters(); }
  /// The letters, the list shown for them and what the keys do to them.
  const QwertyComposition& composition() const { return composition_; }

  // ---- Choosing and committing ------------------------------------------------------------

  using KLCandidateCollectionViewDelegate::selectWordClicked;
  void selectWordClicked(const KLCandidateItem& chosen, int index,
                         KLCandidateListType type) override;
  void showTimeView(const std::shared_ptr<KLNineKeyWord>& word) override;
  void pushCandidateView(bool expanded) override;
  void expadRebackToNormal() override;
  void settingBtnClicked(platform::Button& button) override;
  void settingButtonLongPress(platform::GestureRecognizer& recognizer) override {
    KLKeyboardBaseView::settingButtonLongPress(recognizer);
  }
  void pushKeyBoard() override;
  void showEmojiView() override { KLKeyboardBaseView::showEmojiView(); }
  void promotionView() override { KLKeyboardBaseView::promotionView(); }
  void shareBtnClicked() override {}
  void showTime(const std::string& text) override;
  void showMail(const std::optional<std::string>& text) override;
  /// The tablet strip: a tap on its entry `index` acts as a tap on the bar.
  void selectCandidateAtIndex(int index) override;
  void okBtnClicked();
  void blankBtnClicked();
  void pointBtnClicked();
  void setOkButtonTitle(const std::string& title) override;
  double candidateViewHeight() const;
  /// Commits the first entry of the composition's word list (no choose, nothing learned):
  /// space, point, comma and the language key all commit through here. Letters the engine did
  /// not decode stay as the next composition; `leavingChinese` commits them as typed instead.
  void commitFirstCandidate(bool leavingChinese = false);

  // ---- English mode, shift, symbols, numbers and mail domains ----------------------------

  void chineseEngBtnClicked(platform::Button& key);
  void initToEnglish();
  void initToChinese();
  void switchToEng();
  void switchToChinese();
  void goToNineEnglishState();
  void reloadChineseEnglishState();
  void shiftEngBtnClicked(platform::Button& key, const platform::Event* event);
  void multipleTap(platform::Button& key, const platform::Event* event);
  void shiftEngPanGestureRecognize(platform::GestureRecognizer& recognizer);
  void symbolBtnClicked();
  void numberBtnClicked();
  void numericInputGoBack() override { numberBtnClicked(); }
  void numericInputBackspace() override { clearBtnClicked(); }
  void atBtnClicked();
  void atColse();
  void switchBtnClicked();
  /// 0 lower case, 1 upper case for one letter, 2 caps lock (QwertyShift).
  int englishStatus() const { return static_cast<int>(mode_.shift); }
  /// The mail domains the "@" key offers, in order.
  static const std::vector<std::string>& mailDomains();

  // ---- Views, for the controller, scenes and tests ---------------------------------------

  platform::View* keyView() const { return keyView_.get(); }
  KLCandidateView* candidateView() const { return candidateView_.get(); }
  KLFirstWordLabel* pinyinLabel() const { return pinyinLabel_.get(); }
  platform::Button* key(int tag) const;
  platform::Button* shiftEngBtn() const { return keyFor(KLKeyAction::kShift); }
  platform::Button* commaBtn() const { return keyFor(KLKeyAction::kComma); }
  platform::Button* atBtn() const { return keyFor(KLKeyAction::kAt); }
  KLDeleteBtn* backspaceBtn() const;
  platform::Button* symbolBtn() const { return keyFor(KLKeyAction::kSymbols); }
  platform::Button* numberBtn() const { return keyFor(KLKeyAction::kNumbers); }
  platform::Button* switchBtn() const { return keyFor(KLKeyAction::kGlobe); }
  platform::Button* pointBtn() const { return keyFor(KLKeyAction::kPoint); }
  platform::Button* blankBtn() const { return keyFor(KLKeyAction::kSpace); }
  platform::Button* chineseEngBtn() const { return keyFor(KLKeyAction::kChineseEnglish); }
  platform::Button* okBtn() const { return keyFor(KLKeyAction::kReturn); }
  platform::Button* atCloseBtn() const { return atCloseBtn_.get(); }
  platform::View* bubbleView() const { return bubbleView_.get(); }
  platform::Label* bubbleLabel() const { return bubbleLable_.get(); }
  /// The long-press card while it is open.
  KLLongPressViewForQWERT* longPressView() const;
  KLTimeView* timeView() const { return timeView_.get(); }
  KLMailView* mailView() const { return mailView_.get(); }
  double candidateHeight() const { return candidateHeight_; }

  /// The panel's keys in the order they are stacked: `letters` (26, by tag from
  /// kFirstKeyTag), "@", shift and comma, delete and the bottom row; the point key titled
  /// for Chinese or English.
  static std::vector<KLKeyRow> keyRows(const std::vector<std::string>& letters, bool chinese);

  // ---- Tests -----------------------------------------------------------------------------

  /// The serial queue the searches run on; tests may put a manual queue in its place.
  static std::shared_ptr<platform::DispatchQueue> searchQueue();
  static void setSearchQueueForTesting(std::shared_ptr<platform::DispatchQueue> queue);

 protected:
  void layOutForTurn(bool landscape) override;
  // Keys: their looks and the one dispatch from a key to its action.
  std::shared_ptr<platform::Button> makeKey(const KLKeyRow& row) override;
  void keyEvent(const KLKeyRow& row, KLKeyEvent event, platform::Button& key,
                const platform::Event* e) override;

 private:
  // Construction.
  void layoutKeys(const KeyGeometry& g);
  /// Shift (or comma), the seven or eight letters and delete of the third row.
  void layoutRowThree(const KeyGeometry& g, double panelWidth);

  // Long press on a letter key: the card of both cases, or the letter typed while composing;
  // on shift, capitals while held.
  LongPressRole longPressRole(const platform::Button& key) const override;
  std::shared_ptr<KLLongPressView> newLongPressView() override;
  void longPressTap(platform::Button& key) override { buttonClicked(key); }
  void keyHeld(const KLKeyRow& row, platform::GestureRecognizer& recognizer) override;

  // Search and commit helpers.
  bool listShowsWords() const;
  /// The tablet strip's column beside what the bar shows.
  void showStripColumn();
  /// Carries out what a key did to the composition: the bar, learning, the host, the next
  /// search. Every composition that goes into the host goes through here.
  void apply(const QwertyComposition::Step& step);
  /// The one way text reaches the host.
  void commit(const std::optional<std::string>& text);
  void learn(const std::string& pingyin, const std::string& hanzi);
  void completeSentence(const std::string& phrase);
  /// Shows a list on the bar and the tablet strip, leaving the composition as it is.
  void showCandidates(KLCandidateListRef list, KLCandidateListType type);
  void clearPinyinLabel();
  void placePinyinLabel();
  /// The pinyin header over the open grid: the bar row up to the grid's close key.
  platform::Rect expandedPinyinFrame() const;
  /// The spelled pinyin over the first candidate: from the left edge to that candidate's text.
  platform::Rect collapsedPinyinFrame() const;
  void showPinyinLabel();
  void restoreBarHeight();
  void closePopUps();

  // Mode helpers.
  void typeEnglishLetter(const std::string& letter);
  /// Moves the mode as `key` does and shows what changed.
  void pressMode(QwertyModeKey key);
  /// The controller's relayouts: the new language and the panel choice it stores.
  void turnLanguage(QwertyLanguageKey key);
  /// Shows the mode on the keys: shift, the list keys, the point and space titles and the
  /// 中/英 key's image; with `was`, only what looks different from it.
  void showMode(const QwertyMode* was = nullptr);

  std::shared_ptr<platform::View> keyView_;
  std::shared_ptr<KLCandidateView> candidateView_;
  std::shared_ptr<KLFirstWordLabel> pinyinLabel_;
  std::weak_ptr<platform::Button> chineseEngButton_;
  std::shared_ptr<platform::View> bubbleView_;
  std::shared_ptr<platform::ImageView> bubbleImageView_;
  std::shared_ptr<platform::Label> bubbleLable_;
  std::shared_ptr<platform::Button> atCloseBtn_;
  std::shared_ptr<KLTimeView> timeView_;
  std::shared_ptr<KLMailView> mailView_;

  QwertyComposition composition_;
  QwertyMode mode_;
  double candidateHeight_ = 0;
  bool currentLandscape_ = false;
  // The keystrokes' searches: a panel that goes waits for the one running and drops the rest.
  // Last, so that it goes first.
  platform::OwnedWork searches_;
};

}  // namespace pavona
