#pragma once
// The phone-keypad pinyin panel: nine letter keys in a 3 x 3 grid (key 1 carries "@"), a
// bottom row (symbols, globe, space, 中/英), an option column (delete, emoticons, numbers,
// send), the first-candidate button in the top-left corner, the main candidate bar along
// the top and the pinyin column down the left edge. Typed digits become Chinese candidates
// through the engine's nine-key search; chosen hanzi are held until the digits are used up,
// then the phrase is committed through the keyboard delegate and learned.
//
// The class is spread over a few files by concern: KLNineKeyBoardView.cc (building and the
// statuses), ...Layout.cc (geometry), ...Search.cc (keys to the composition, its text on the
// first-candidate button), ...Choice.cc (candidate taps, showing a composition step),
// ...Keys.cc (lists and function keys). Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "keyboard/candidates/KLCandidateCollectionView.h"
#include "keyboard/candidates/KLCandidateStatus.h"
#include "keyboard/data/KLCandidateList.h"
#include "keyboard/data/KLPinyin.h"
#include "keyboard/host/KLCandidateCollectionViewType.h"
#include "keyboard/host/KLKeyboardBaseView.h"
#include "keyboard/host/NineKeyComposition.h"
#include "keyboard/host/NineKeyStatus.h"

namespace pavona {

class KLBoardButton;
class KLExpandButton;
class KLExpandedDeleteButton;
class KLFirstCandidateButton;
class KLLongPressViewForNine;

class KLNineKeyBoardView : public KLKeyboardBaseView {
 public:
  // Key tags (keys are told apart by their rows; the tags stay for those who look keys up).
  static constexpr int kFirstLetterTag = 29293;  // key 1, "@"; keys 2 to 9 follow
  static constexpr int kLastLetterTag = 29301;
  static constexpr int kSpaceTag = 29302;
  static constexpr int kDeleteTag = 29303;
  static constexpr int kEmotionTag = 30293;
  static constexpr int kNumberTag = 30294;
  static constexpr int kSendTag = 30295;
  static constexpr int kSymbolTag = 30296;
  static constexpr int kGlobeTag = 30297;
  static constexpr int kChineseEnglishTag = 30298;

  // Statuses.
  static constexpr NineKeyStatus kIdle = NineKeyStatus::kIdle;
  static constexpr NineKeyStatus kComposing = NineKeyStatus::kComposing;
  static constexpr NineKeyStatus kNumbers = NineKeyStatus::kNumbers;
  static constexpr NineKeyStatus kEmoticons = NineKeyStatus::kEmoticons;
  static constexpr NineKeyStatus kSymbols = NineKeyStatus::kSymbols;

  /// Builds every key and view (the keys in portrait); `setLandscape` then sizes the panel.
  explicit KLNineKeyBoardView(platform::Rect frame = {});
  ~KLNineKeyBoardView() override;

  /// The engine's answers go to the composition too.
  void setSearch(std::shared_ptr<KLSearching> search) override;
  const NineKeyComposition& composition() const { return composition_; }

  // ---- Geometry rules (points, for this device and orientation) ------------------------
  /// Panel width W.
  static double panelWidth();
  /// Height of the top row and of the main bar.
  static double barHeight();
  /// Pitch of the letter rows and height of the delete key.
  static double rowHeight(bool landscape);
  /// Gap between key columns: the size table's.
  static double columnGap();
  /// Width of the keypad's letter keys: the size table's, widened where the proportional
  /// sizes leave room, so that the option column ends as near the right edge as on a
  /// 320-point phone (2 points) at every width while the gaps stay the table's.
  static double keypadKeyWidth();
  /// The panel's height, the same in both orientations.
  static double frameHeight();
  /// The keyboard's height, used by the expanded grid.
  static double keyboardHeight(bool landscape);

  // ---- Layout -------------------------------------------------------------------------
  bool isLandscape() const { return landscape_; }
  /// Stores the orientation, tells the keys and candidate views, sizes the panel and lays
  /// it out again.
  void setLandscape(bool landscape);
  void reloadFrame(bool landscape);
  void resetCandidateViews(bool landscape);
  void reloadCandidateExpandButton(bool landscape);
  /// The one-row bar or the expanded grid.
  void setCandidateStatus(KLCandidateStatus status);
  KLCandidateStatus candidateStatus() const { return candidateStatus_; }
  /// The expand key: toggles the grid.
  void expandCandidate();

  // ---- Statuses -----------------------------------------------------------------------
  NineKeyStatus status() const { return status_; }
  /// Shows what the status shows (see NineKeyStatus.h for the table).
  void setStatus(NineKeyStatus status);
  /// Leaving the panel while composing returns it to idle (the composition is dropped).
  void endComposition() override;
  /// The device turned: the symbol and emoticon lists close (the panel comes to rest), and
  /// the pop-ups.
  void closeOpenLists() override;
  void refreshSelectView() override;
  /// Adds to the start a step that has the search load what the first digit needs on a
  /// background queue, and beside it the list fonts on the main thread.
  void warmUp(platform::StepSequence& start) override;
  /// The candidate view tapped last.
  KLCandidateCollectionViewType candidateCollectionViewType() const {
    return candidateCollectionViewType_;
  }
  void updateMainCandidateBar(const KLCandidateListRef& list);
  void updateLeftCandidateBar(const KLCandidateListRef& list);
  /// Sets all option keys to not selected.
  void resetAllButtons();
  void setOkButtonTitle(const std::string& title) override;

  // ---- Composing and search -----------------------------------------------------------
  /// Key 1 enters "@", space chooses or enters a space, keys 2 to 9 type their digits.
  void characterButtonTapped(platform::Button& key);
  void researchByNewFixedPinyin(const std::optional<std::string>& newPinyin);
  std::optional<std::vector<std::string>> searchNumberPinyin(const std::string& digits);
  void updateCurrentPossiblePinyinCandidatesWithRemainNumber(const std::optional<std::string>& d);
  std::optional<std::vector<std::string>> searchWordByString(
      const std::optional<std::string>& digits, const std::optional<std::string>& fixedPinyin);
  void resetPotentialCandidatesWhenSelectedHanzi(const std::string& hanzi);
  void setFirstCandidateContent();
  void delAction() override;
  void backSpaced();
  void delAllAction() override;
  void expandDeleteTap();
  // Searches nothing in the keyboard sends; kept small and whole.
  void searchWordByPinyinsInLibrary(const KLPinyinList& pinyins);
  void searchWordByPinyinsInLibrary(const std::vector<std::string>& syllables);
  void searchOneCharWord();
  std::vector<std::string> searchPinyinWithNumberByCreatingTree(const std::string& digits);
  /// Single-character words per digit string, read on first use from the cache file (a JSON
  /// object of digit strings to lists of words); entries of any other shape are skipped.
  const std::unordered_map<int64_t, std::vector<std::string>>& firstLetterCache();
  void asyncMain(std::function<void()> task);

  // ---- Choice and commit --------------------------------------------------------------
  void candidateView(KLCandidateCollectionView& view, int index) override;
  void selectFirstCandidate();
  void selectCandidateAtIndex(int index) override;
  void selectLeftCandidateAtIndex(int index) override;
  bool isNineKeyPanel() const override { return true; }
  void selectHanzi(const KLCandidateItem& item, int64_t position);
  void selectPinyin(const std::string& syllable);
  std::string pinyinOfHanzi(const std::string& hanzi);
  void showTime(const std::string& text) override;
  void showMail(const std::optional<std::string>& text) override;

  // ---- Lists and function keys --------------------------------------------------------
  void initSymbolArray() override;
  /// Emoticons, numbers and symbols switch the lists; send sends.
  void optionButtonTapped(platform::Button& key);
  void globalButtonTapped();
  void ceSwitchButtonTapped();
  void threeTapAction() override;
  void numericInputGoBack() override;
  void settingBtnClicked(platform::Button& button) override;
  void dismissKeyboard() override;

  // ---- What tests, scenes and the controller read --------------------------------------
  const std::string& pinyin() const { return composition_.pinyin(); }
  const std::optional<std::string>& fixedHanzi() const { return composition_.fixedHanzi(); }
  const std::optional<std::string>& fixedPinyin() const { return composition_.fixedPinyin(); }
  const std::optional<std::string>& displayPinyin() const { return composition_.displayPinyin(); }
  const std::optional<std::string>& searchingPinyin() const {
    return composition_.searchingPinyin();
  }
  const KLCandidateListRef& chineseCandidates() const { return composition_.chineseCandidates(); }
  const KLCandidateListRef& currentPotentialPinyin() const {
    return composition_.currentPotentialPinyin();
  }
  bool isSelectingCandidates() const { return composition_.isSelectingCandidates(); }
  const std::string& reFixPinyinStr() const { return composition_.reFixPinyinStr(); }
  const std::string& reFixHanziPingyinStr() const { return composition_.reFixHanziPingyinStr(); }
  bool isSymbolPair() const { return isSymbolPair_; }
  const std::string& symbolStr() const { return symbolStr_; }
  bool expandDeleButtonState() const { return expandDeleButtonState_; }
  /// The shared lists the bars are told apart by.
  const KLCandidateListRef& emotionArray() const { return emotionList_; }
  const KLCandidateListRef& numberList() const { return numberList_; }
  const KLCandidateListRef& chineseSymbolList() const { return chineseSymbolList_; }
  const KLCandidateListRef& englishSymbolList() const { return englishSymbolList_; }

  KLCandidateCollectionView& candidateCollectioView() { return *candidateCollectioView_; }
  KLCandidateCollectionView& verticalCandidateView() { return *verticalCandidateView_; }
  KLFirstCandidateButton& firstCandidateButton() { return *firstCandidateButton_; }
  KLExpandButton& expandButton() { return *expandButton_; }
  KLExpandedDeleteButton& expandedDeleteButton() { return *expandedDeleteButton_; }
  /// The keypad key of a digit 1 to 9 (key 1 is "@"); null for any other number.
  KLBoardButton* keypadKey(int digit) const;
  KLBoardButton* okButton() const { return okButton_.lock().get(); }
  KLBoardButton* periodButton() const { return periodButton_.lock().get(); }
  KLBoardButton* numberButton() const { return numberButton_.lock().get(); }
  KLBoardButton* symbolButton() const { return symbolButton_.lock().get(); }
  KLBoardButton* emotionButton() const { return emotionButton_.lock().get(); }
  KLDeleteBtn* backspaceButton() const { return backspaceButton_.lock().get(); }
  /// The long-press row while it is open.
  std::shared_ptr<KLLongPressViewForNine> longPressView() const;
  const std::shared_ptr<KLTimeView>& timeView() const { return timeView_; }
  const std::shared_ptr<KLMailView>& mailView() const { return mailView_; }

 protected:
  void layOutForTurn(bool landscape) override { setLandscape(landscape); }

 private:
  // Long press on a letter key: the row of its letters while no digits are typed.
  LongPressRole longPressRole(const platform::Button& key) const override;
  std::shared_ptr<KLLongPressView> newLongPressView() override;
  // Keys: built from rows, each key's touches dispatched by its row's action.
  static std::vector<KLKeyRow> keyRows(const std::vector<std::string>& letters);
  std::shared_ptr<platform::Button> makeKey(const KLKeyRow& row) override;
  void keyEvent(const KLKeyRow& row, KLKeyEvent event, platform::Button& key,
                const platform::Event* e) override;
  void buildKeys();
  void buildCandidateViews();
  KLBoardButton* boardKey(KLKeyAction action) const;
  // Layout helpers.
  bool expandKeyShouldShow() const;
  double ownWidth() const { return bounds().width(); }
  double ownHeight() const { return bounds().height(); }
  // Statuses.
  /// Moves to the status the event leads to, and shows it.
  void handle(NineKeyEvent event) { setStatus(nextStatus(status_, event)); }
  KLCandidateListRef listOf(NineKeyList list) const;
  KLBoardButton* optionKey(NineKeyOption option) const;
  void showNumericPad();
  // Commit helpers.
  void commit(const std::string& text);
  /// Back to idle with the one-row bar.
  void finishComposition(NineKeyEvent event = NineKeyEvent::kCompositionEnded);
  /// Does what a composition step asks: the one way typed text reaches the host.
  void showStep(const NineKeyComposition::Step& step);
  void commitPendingPhrase();
  /// The composition's own list is on the bar (so its first candidate may be chosen); the
  /// bar is made the main bar for that choice.
  bool compositionListShown();
  void commitChineseSymbol(const std::string& symbol);
  void openPopUpFor(const std::shared_ptr<KLNineKeyWord>& word);
  void closePopUps();
  void rebuildSymbolLists();

  NineKeyComposition composition_;

  KLCandidateListRef emotionList_;
  KLCandidateListRef numberList_;
  KLCandidateListRef chineseSymbolList_;
  KLCandidateListRef englishSymbolList_;

  std::shared_ptr<KLExpandedDeleteButton> expandedDeleteButton_;
  std::shared_ptr<KLExpandButton> expandButton_;
  std::shared_ptr<KLCandidateCollectionView> candidateCollectioView_;
  std::shared_ptr<KLCandidateCollectionView> verticalCandidateView_;
  bool isSymbolPair_ = false;
  std::string symbolStr_;
  std::shared_ptr<KLTimeView> timeView_;
  std::shared_ptr<KLMailView> mailView_;
  bool landscape_ = false;
  bool expandDeleButtonState_ = false;
  NineKeyStatus status_ = NineKeyStatus::kIdle;
  KLCandidateCollectionViewType candidateCollectionViewType_ = KLCandidateCollectionViewType::kNone;
  KLCandidateStatus candidateStatus_ = KLCandidateStatus::kUnset;
  std::array<std::weak_ptr<KLBoardButton>, 9> keypadKeys_;
  std::weak_ptr<KLBoardButton> okButton_;
  std::weak_ptr<KLBoardButton> periodButton_;
  std::weak_ptr<KLBoardButton> numberButton_;
  std::weak_ptr<KLBoardButton> symbolButton_;
  std::weak_ptr<KLBoardButton> emotionButton_;
  std::weak_ptr<KLDeleteBtn> backspaceButton_;
  std::shared_ptr<KLFirstCandidateButton> firstCandidateButton_;
};

}  // namespace pavona
