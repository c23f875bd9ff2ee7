#pragma once
// How the tablet panel makes its two key panels and asks them what only their own classes
// answer (laying out for the orientation, the QWERTY panel's language steps, the nine-key
// send key). The tablet panel holds them as panel bases; a test can hand it stand-ins.

#include <memory>

#include "keyboard/host/KLKeyboardBaseView.h"
#include "platform/Geometry.h"
#include "platform/Tracked.h"

namespace pavona {

class KLBoardButton;

class KLIPadPanelFactory {
 public:
  virtual ~KLIPadPanelFactory() = default;
  /// The keyboard's own nine-key and QWERTY panels.
  static std::shared_ptr<KLIPadPanelFactory> standard();

  /// The steps of the QWERTY panel the tablet panel takes.
  enum class QwertyStep {
    kInitToChinese,         // Chinese mode, relaid out
    kInitToEnglish,         // English mode, relaid out
    kSwitchToChinese,       // asks for the high keyboard, then Chinese
    kSwitchToEng,           // English, then asks for the low keyboard
    kGoToNineEnglishState,  // English reached from the nine-key panel
  };

  virtual std::shared_ptr<KLKeyboardBaseView> makeNineKeyPanel(platform::Rect frame) = 0;
  virtual std::shared_ptr<KLKeyboardBaseView> makeQwertyPanel(platform::Rect frame) = 0;
  /// The nine-key panel lays its keys out for the orientation.
  virtual void setNineKeyLandscape(KLKeyboardBaseView& panel, bool landscape) = 0;
  /// The QWERTY panel lays its keys out for the orientation.
  virtual void resetQwertyLayout(KLKeyboardBaseView& panel, bool landscape) = 0;
  virtual void qwertyStep(KLKeyboardBaseView& panel, QwertyStep step) = 0;
  /// The nine-key panel's send key, if it has one.
  virtual platform::TrackedRef<KLBoardButton> nineKeyOkButton(KLKeyboardBaseView& panel) = 0;
};

}  // namespace pavona
