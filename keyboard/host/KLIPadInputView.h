#pragma once
// The keyboard's panel on a tablet: one key panel (nine-key or QWERTY, a fixed narrow width)
// beside the selection strip, which fills the rest of the width and shows the current key
// panel's candidates. The side of the strip follows the setting "left_or_right". It does no
// input work itself: both key panels commit through its delegate (the controller) and push
// their candidates into the strip, and the strip hands taps back to the current one.
// Main thread only.

#include <memory>
#include <string>

#include "keyboard/candidates/KLIPadSelectionView.h"
#include "keyboard/host/KLIPadKeyboardDelegate.h"
#include "keyboard/host/KLIPadPanelFactory.h"
#include "keyboard/host/KLKeyboardBaseView.h"
#include "keyboard/host/KLKeyboardPanels.h"
#include "platform/Tracked.h"
#include "platform/View.h"

namespace pavona {

class KL26KeyBoardView;
class KLBoardButton;
class KLNineKeyBoardView;

/// Which key panel the tablet panel shows.
class KLIPadInputView : public platform::View, public KLKeyboardDelegate {
 public:
  /// Builds both key panels (made by `factory`, the keyboard's own when null) and the strip, and
  /// shows the panel "keyboard_switch" names: 0 the nine-key panel, 1 QWERTY Chinese, other values
  /// QWERTY English. `option` goes to the strip (0 normal, 1 debug layout).
  static std::shared_ptr<KLIPadInputView> create(
      platform::Rect frame, platform::TrackedRef<KLIPadKeyboardDelegate> delegate,
      std::shared_ptr<KLIPadPanelFactory> factory = nullptr, int option = 0);
  KLIPadInputView(platform::Rect frame, platform::TrackedRef<KLIPadKeyboardDelegate> delegate,
                  std::shared_ptr<KLIPadPanelFactory> factory, int option);
  ~KLIPadInputView() override;

  /// Width of the key panel: 360 on an iPad mini, 320 on a full-size iPad; a phone
  /// application on a tablet 568 when the application frame is wider than high, else 320;
  /// otherwise the application frame's width.
  static double keyPanelWidth();
  /// The tablet keyboard's height (264 on a full-size iPad, 297 on other tablets).
  static double keyboardHeight() { return KLIPadSelectionView::keyboardHeight(); }
  /// Gap between the key panel and the strip.
  static constexpr double kGap = 4;
  /// The main screen's bounds, each rounded to whole points (halves away from zero), are at
  /// least as wide as high.
  static bool isLandScape();

  // ---- The parts (made on first access) -------------------------------------------------
  const std::shared_ptr<KLKeyboardBaseView>& nineKeyboardView();
  /// The turn's pass: the key panels made so far close their open lists and pop-ups, and the
  /// panel lays out anew at the keyboard's new width.
  void traitCollectionDidChange() override;
  const std::shared_ptr<KLKeyboardBaseView>& qwertyKeyboardView();
  const std::shared_ptr<KLIPadSelectionView>& selectView();
  /// The key panels as their own classes; null when a factory made other panels.
  KLNineKeyBoardView* nineKeyPanel();
  KL26KeyBoardView* qwertyPanel();
  /// The nine-key panel's send key, recorded when that panel was last shown.
  KLBoardButton* okButton() const { return okButton_.get(); }

  // ---- State ----------------------------------------------------------------------------
  KLIPadState state() const { return state_; }
  /// Shows the nine-key (1) or QWERTY (any other) panel, tells the strip, and places the
  /// views for the current side. The state already shown only places the views.
  void setState(KLIPadState state);
  /// Lays everything out again for the current screen width, orientation and side. The
  /// argument is not used: the orientation is read from the screen.
  void resetFrame(bool landscape = false);

  /// The controller; handed on to both key panels, also when it is set later.
  KLIPadKeyboardDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(platform::TrackedRef<KLIPadKeyboardDelegate> delegate);
  int option() const { return option_; }

  /// The return-key title, for both key panels.
  void setOkButtonTitle(const std::string& title);
  /// English on the QWERTY panel, reached from the nine-key panel.
  void qwertyToEnglish();

 private:
  void build();
  std::shared_ptr<KLKeyboardBaseView> makeKeyPanel(bool nineKey);
  void layOutCurrentPanel();
  void placeViews();
  double stripWidth() const;

  platform::TrackedRef<KLIPadKeyboardDelegate> delegate_;
  std::shared_ptr<KLIPadPanelFactory> factory_;
  int option_ = 0;
  KLIPadState state_ = KLIPadState::kNone;
  std::shared_ptr<KLKeyboardBaseView> nineKeyboardView_;
  std::shared_ptr<KLKeyboardBaseView> qwertyKeyboardView_;
  std::shared_ptr<KLIPadSelectionView> selectView_;
  platform::TrackedRef<KLBoardButton> okButton_;
};

}  // namespace pavona
