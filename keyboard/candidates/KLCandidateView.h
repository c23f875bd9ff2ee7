#pragma once
// The candidate bar on top of the 26-key panel: one row in Chinese and English alike, the
// function row at rest and a list in its place while one shows; a composition's words take
// the row under a thin top line the panel writes the spelled pinyin in (on a tablet the
// first candidate shows in large type instead). The expand key turns the strip into a grid
// over the whole panel and back.
// It keeps only the list it shows: every choice goes back to the panel through
// KLCandidateDelegate. Main thread only.

#include <memory>

#include "keyboard/candidates/KLCandidateCollectionView.h"
#include "keyboard/candidates/KLCandidateCollectionViewDelegate.h"
#include "keyboard/candidates/KLCandidateDelegate.h"
#include "keyboard/candidates/KLCandidateListType.h"
#include "keyboard/candidates/KLExpandButton.h"
#include "keyboard/candidates/KLLabel.h"
#include "keyboard/data/KLCandidateList.h"
#include "platform/Button.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/Layer.h"
#include "platform/NotificationCenter.h"
#include "platform/ScrollView.h"
#include "platform/Tracked.h"

namespace pavona {

class KLCandidateView : public platform::ImageView,
                        public platform::ScrollViewDelegate,
                        public KLCandidateCollectionViewDelegate {
 public:
  /// Views are shared: make them with create. The panel passes no list and its own top
  /// edge (0, 0, panel width, bar height).
  static std::shared_ptr<KLCandidateView> create(KLCandidateListRef array, platform::Rect rect);
  KLCandidateView(KLCandidateListRef array, platform::Rect rect);
  ~KLCandidateView() override;

  // ---- Row sizes (worked out afresh: they follow rotation and the host state) -------------

  /// The bar's one row: 50 tablet, 40 phone app on a tablet, 45 at 667, 47 at 736, else 40.
  static double rowHeight();
  /// The phone bar's top line over a composition's words, where the owner shows the spelled
  /// pinyin: 15, or 16 in a row of 45 points or more. The words take the rest of the row.
  static double pinyinLineHeight();
  /// The font of that line.
  static platform::Font pinyinLineFont() {
    return platform::Font::named("HelveticaNeue-Light", 12);
  }
  /// Bar width W.
  static double barWidth();
  /// The first candidate's font, above the list.
  static platform::Font firstWordFont() { return platform::Font::boldSystemFont(25); }
  /// Sets a word in the fonts a list of words is shown in, so that the first list does not
  /// wait for them to load (a font's first use takes milliseconds). Any thread.
  static void loadListFonts();
  /// Makes a bar of `frame`, shows a list of words in it and drops it: the art, fonts and
  /// code a bar loads when it first shows a list are then loaded before the first keystroke.
  /// Main thread.
  static void warmUpList(platform::Rect frame);

  // ---- What the panel calls ------------------------------------------------------------

  void setDelegate(platform::TrackedRef<KLCandidateDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  /// Shows a new list of `type` (kNone: the function row). The panel's only way to change
  /// what is shown.
  void reSetCandidateByArray(KLCandidateListRef array, KLCandidateListType type);
  const KLCandidateListRef& wordArray() const { return wordArray_; }
  KLCandidateListType type() const { return type_; }
  /// Stores the list type and fits the hide-keyboard key to it.
  void setType(KLCandidateListType type);
  /// Chooses as if tapped: 0 the first candidate, others the strip's item at that index.
  void selectIndex(int index);
  /// Appends a further page of candidates (paging; nothing in the keyboard starts it).
  void addCandidateByWorrdArray(const KLCandidateList& array);
  /// Asks the panel for the candidates after the ones shown.
  void getWordArrayAfterTime();

  void setFrame(const platform::Rect& frame) override;

  // ---- Rows ------------------------------------------------------------------------------

  void setCandidateButtonHidde(bool hidden);
  void setFunctionButtonHidden(bool hidden);
  /// Closes the grid back to the one-row strip.
  void pullBackState();
  /// Builds and shows the function row.
  void setThreeBtn();
  /// Places the right-hand function keys from the bar's right edge leftwards.
  void resetSettingBtn();
  /// Creates the strip, expand key and first-candidate row once, and places the lower row.
  void initCandidateViews();
  /// The lower row (first candidate or function row); made on first use.
  platform::ScrollView& wordLishView();
  /// The tablet side changed: the bar's background follows "left_or_right".
  void leftRightChanged();

  // ---- Control actions (public so tests and owners can drive them) ------------------------

  void pushClicked();
  void wordBtnClicked();
  void wordBtnClickedDown();
  void shareBtnClicked();
  void setBtnClicked();
  void settingButtonLongPress(platform::GestureRecognizer& recognizer) override;
  void btnEmojiClicked();
  void promotionBtnClick();
  void keyBtnClicked();

  // ---- The strip's delegate ----------------------------------------------------------------

  void candidateView(KLCandidateCollectionView& view, int index) override;

  // ---- Members, for the panel and tests ---------------------------------------------------

  KLCandidateCollectionView* collectView() const { return collectView_.get(); }
  KLExpandButton* pushBtn() const { return pushBtn_.get(); }
  KLLabel* firstTextLabel() const { return firstTextLabel_.get(); }
  platform::View* fistBackView() const { return fistBackView_.get(); }
  platform::Button* titleButton() const { return titleButton_.get(); }
  platform::Button* settingBtn() const { return settingBtn_.get(); }
  platform::Button* keyboardBtn() const { return keyboardBtn_.get(); }
  platform::Button* bigLogoBtn() const { return bigLogoBtn_.get(); }
  platform::Button* btnEmoji() const { return btnEmoji_.get(); }
  platform::Button* promotionBtn() const { return promotionBtn_.get(); }
  platform::ImageView* smallInputLogoView() const { return smallInputLogoView_.get(); }
  platform::Label* redBackLine() const { return redBackLine_.get(); }
  const platform::Layer* settingLayer() const { return settingLayer_.get(); }
  const platform::Layer* separatorLine() const { return separatorLine_.get(); }

 private:
  /// Whether the bar shows a composition's words (rather than its function row or a list).
  bool showsWords() const;
  /// Where the one-row strip's top lies: under the pinyin line while a phone bar shows words.
  double stripTop() const;
  void chooseWord(const std::shared_ptr<KLNineKeyWord>& word, KLCandidateListType type);
  void setEmojiButtonImages();
  /// The settings key's selected image and long press.
  void finishSettingBtn();
  void whiteStrip();
  /// Steps shared by numbers, symbols, emoticons and mail domains: the row they take.
  void placeModeList();
  /// A one-row list of a mode (symbols, emoticons, mail domains) ends where its expand key
  /// begins, without an inset: its cells fill the room up to the key and none lies under it.
  void fitListToKey();
  platform::ImagePtr image(const char* name) const;

  platform::TrackedRef<KLCandidateDelegate> delegate_;
  KLCandidateListRef wordArray_;
  KLCandidateListRef nineKeyWordArray_;
  KLCandidateListType type_ = KLCandidateListType::kNone;

  std::shared_ptr<platform::ScrollView> wordLishView_;
  std::shared_ptr<platform::Label> redBackLine_;
  std::shared_ptr<KLCandidateCollectionView> collectView_;
  std::shared_ptr<KLExpandButton> pushBtn_;
  std::shared_ptr<platform::View> fistBackView_;
  std::shared_ptr<KLLabel> firstTextLabel_;
  std::shared_ptr<platform::ImageView> smallInputLogoView_;
  std::shared_ptr<platform::Button> titleButton_;
  std::shared_ptr<platform::Button> bigLogoBtn_;
  std::shared_ptr<platform::Button> settingBtn_;
  std::shared_ptr<platform::Button> promotionBtn_;
  std::shared_ptr<platform::Button> btnEmoji_;
  std::shared_ptr<platform::Button> keyboardBtn_;
  std::shared_ptr<platform::Layer> separatorLine_;
  std::shared_ptr<platform::Layer> settingLayer_;
  platform::ObserverToken leftRightToken_;
};

}  // namespace pavona
