#pragma once
// The keyboard itself: the input view controller the system makes when the user switches to
// the keyboard. It installs the data files, picks one key panel and sizes the keyboard for
// it, commits the panels' text into the host field, answers the quick settings overlay and
// runs the small background jobs (contacts import, learned-word upload, recent characters).
//
// Split by concern:
//   KeyboardViewController.cc          start-up, appearance, data install, panel installation
//   KeyboardViewControllerLayout.cc    heights, layout, rotation
//   KeyboardViewControllerDelegate.cc  the panels' requests: commit, keys, switches, overlay
//   KeyboardViewControllerContacts.cc  contacts import, upload trigger, recent characters

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "keyboard/host/KLIPadKeyboardDelegate.h"
#include "keyboard/host/KLKeyboardPanels.h"
#include "keyboard/host/KLLoadingView.h"
#include "keyboard/host/KLSettingView.h"
#include "platform/Button.h"
#include "platform/InputViewController.h"
#include "platform/LayoutConstraint.h"
#include "platform/StepSequence.h"
#include "platform/TextDocumentProxy.h"
#include "platform/WebView.h"
#include "platform/WorkGroup.h"

namespace pavona {

class KeyboardViewController : public platform::InputViewController,
                               public KLIPadKeyboardDelegate,
                               public KLSettingViewDelegate {
 public:
  /// The URL that opens the containing application.
  static constexpr const char* kAppURL = "pavonaKeyBoard://home";
  /// Learned words are uploaded again once the last upload is older than this (three days).
  static constexpr double kUploadInterval = 259200;

  /// With the keyboard's own panels.
  KeyboardViewController();
  /// With the panels `panels` makes (tests).
  explicit KeyboardViewController(KLPanelFactory panels);
  /// Stops the controller's background work first: what has not started never will, and
  /// what runs is waited for, so nothing it queued touches the home or the bundle after it.
  ~KeyboardViewController() override;

  // ---- Start-up and appearance ----------------------------------------------------------
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  /// The rotation signal: lays the keyboard out again when the orientation changed.
  int supportedInterfaceOrientations() override;
  /// The next-keyboard title follows the host's keyboard appearance.
  void textDidChange(platform::TextDocumentProxy* input) override;

  // ---- Panels ---------------------------------------------------------------------------
  /// Installs exactly that panel (made on first use).
  void setState(KLPanelState state);
  /// None until the view has loaded.
  KLPanelState state() const { return state_; }
  /// The panels, made on first call; every call makes the controller their delegate.
  KLNineKeyPanel& nineKeyboardView();
  KLQwertyPanel& qwertyKeyboardView();
  KLTabletPanel& iPadKeyboardView();
  /// The panels if they have been made, else null (never makes one).
  KLNineKeyPanel* nineKeyboardViewIfCreated() const { return nineKeyboardView_.get(); }
  KLQwertyPanel* qwertyKeyboardViewIfCreated() const { return qwertyKeyboardView_.get(); }
  KLTabletPanel* iPadKeyboardViewIfCreated() const { return iPadKeyboardView_.get(); }

  // ---- Heights and layout ---------------------------------------------------------------
  /// The keyboard's height, the same for every panel; `tabletRow` lets the tablet idiom's
  /// portrait height apply.
  static double lowHeight(bool landscape, bool tabletRow);
  /// Closes the overlay, sizes the keyboard for the installed panel and lays it out.
  void resetLayout();
  /// Lays the panels out again when the view's width changed since they were laid out: a
  /// turn reports the new orientation before the view has its new width.
  void updateViewConstraints() override;
  /// Fixes the view's height with one constraint; nothing when unchanged or not yet sized.
  virtual void setKeyBoardViewHeight(double height);
  /// The keyboard's one height for the panel it shows and the orientation.
  void setLayoutHeight();
  const platform::LayoutConstraintPtr& heightConstraint() const { return heightConstraint_; }
  void setKeyBoardHigh() override { resetLayout(); }
  void setKeyBoardLow() override { resetLayout(); }
  void relayOut26KeyBoard() override { resetLayout(); }
  void setNumberKeyBoardHigh() override;
  void setNumberKeyBoardLow() override;

  // ---- Data install ---------------------------------------------------------------------
  /// Takes the install cover away; the installed panel then loads what its first keystroke
  /// needs.
  void cleanUp();
  /// The install cover while it shows or after (null before any install).
  KLLoadingView* loadView() const { return loadView_.get(); }
  bool isInstalling() const { return installing_; }

  // ---- Class operations: answers of the running controller -------------------------------
  static bool isIphoneAppOnIpad();
  static bool landscape();
  static double currentInputViewHeight();
  static double currentInputViewWidth();

  // ---- The panels' requests ---------------------------------------------------------------
  void twentySixKeyBoardClicked(const std::optional<std::string>& text) override;
  void twentySixclearTextAction() override;
  void twentySixswitchBtnAction() override;
  void nineSwitchToEnglish() override;
  void twentySixSwitchEnglishToChineseAction() override;
  void pushKeyBoard() override;
  void settingClicked(platform::Button* button) override;
  void switchKeyboard() override;
  void insertEmoji(const std::string& text) override;
  void deleteEmoji() override;
  void gotoApp() override;

  /// The return-key title for the host field's return-key type.
  static std::string returnKeyTitle(platform::ReturnKeyType type);
  /// Reads the host's return-key type and passes its title on.
  void setOKButtonStyle();
  /// Passes the title to every panel that has been made (and to the expression panels).
  void setOKButtonTilte(const std::string& title);

  // ---- Quick settings overlay -------------------------------------------------------------
  void settingSwichKeyBoard(KLKeyboardSwitch choice) override;
  void moreSetting() override;
  void switchDirection(KLSettingView& overlay) override;
  KLSettingView* settingView() const { return settingView_.get(); }
  platform::Button* currentSettingButton() const { return currentSettingButton_.get(); }

  // ---- Contacts, upload and recent characters ---------------------------------------------
  /// Offers to import the contacts (an alert).
  void showContactsOffer();
  /// Starts the import off the main thread; its outcome is shown in an alert.
  void getUserPhone();
  /// The controller's background work: its start (the data install and the loads of each
  /// panel's first keystroke, one step after another), the expression-list updates, the
  /// contacts import and the upload. Stopped when the controller goes.
  const platform::WorkGroup& work() const { return work_.group(); }
  /// The start: the data install and the loads of each panel's first keystroke, one step
  /// after another.
  const platform::StepSequence& start() const { return start_; }
  /// The import itself: four rows per named contact into the user word store. Nothing when
  /// access is refused; true when the store took every row, which is then remembered in
  /// "getuserphone". Blocks on the address book and the store.
  static std::optional<bool> importContacts();
  /// The part of a lower-cased name kept as a word: everything before the first character
  /// that is not a word character, is a digit or is a Latin letter.
  static std::string iphoneString(const std::string& name);
  /// Starts the upload of learned words when the last one is absent or old, as work of the
  /// group `work`: its exchange stops when the group stops.
  static void upLoadUserDict(const platform::WorkGroup& work);
  /// Whether an upload is due after `lastUpload` at `now`, and of the words learned since
  /// when: all of them (an empty time) when there was no upload yet.
  static std::optional<std::optional<double>> uploadSince(std::optional<double> lastUpload,
                                                          double now);
  /// Records the characters of a commit for the emoji-word page (the last five), on the
  /// settings queue, into the standard store of the home in use as it is called.
  static void saveEmojiWord(const std::string& text);

  // ---- Parts for tests and scenes ---------------------------------------------------------
  platform::Button* nextKeyboardButton() const { return nextKeyboardButton_.get(); }
  platform::WebView* gotoAppWeb() const { return gotoAppWeb_.get(); }
  bool lastOrientationIsLandscape() const { return lastOrientationIsLandscape_; }
  bool iphoneAppOnIpadFlag() const { return isIphoneAppOnIpad_; }

 private:
  void addPanel(KLPanel* panel);
  void removePanel(KLPanel* panel);
  void closeSettingView();
  void dropSettingView();
  void startInstall();
  KLPanel* installedPanel() const;
  // Adds to the start the steps that load what the installed panel's first keystroke needs,
  // once for each panel (again after an install).
  void warmUpPanel();
  void showImportResult(bool stored);
  // Portrait low height without the tablet row.
  static double phoneLowHeight(bool landscape);

  KLPanelFactory panels_;
  platform::LayoutConstraintPtr heightConstraint_;
  std::shared_ptr<KLSettingView> settingView_;
  std::shared_ptr<KLLoadingView> loadView_;
  std::shared_ptr<KLNineKeyPanel> nineKeyboardView_;
  std::shared_ptr<KLQwertyPanel> qwertyKeyboardView_;
  std::shared_ptr<KLTabletPanel> iPadKeyboardView_;
  bool isIphoneAppOnIpad_ = false;
  bool lastOrientationIsLandscape_ = false;
  double laidOutWidth_ = 0;  // the view's width at the last resetLayout
  KLPanelState state_ = KLPanelState::kNone;
  std::shared_ptr<platform::WebView> gotoAppWeb_;
  std::shared_ptr<platform::Button> nextKeyboardButton_;
  platform::TrackedRef<platform::Button> currentSettingButton_;
  std::chrono::steady_clock::time_point date_;
  bool installing_ = false;
  bool appeared_ = false;  // once shown, panels warm up as they are installed
  std::vector<const KLPanel*> warmedPanels_;
  // Last, so that they go first: the work stops before anything it uses goes.
  platform::OwnedWork work_;
  platform::StepSequence start_{work_.group()};
};

}  // namespace pavona
