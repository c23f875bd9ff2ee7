#pragma once
// What the keyboard controller asks of its three key panels. The controller holds each
// panel through one of these faces rather than the panel class itself: the product wraps
// the real panels (KLKeyboardPanels.cc), while tests hand the controller stand-ins that
// record what it asked, without building keys, candidate bars and search objects.

#include <functional>
#include <memory>
#include <string>

#include "keyboard/host/KLCandidateCollectionViewType.h"
#include "keyboard/host/KLKeyboardDelegate.h"
#include "keyboard/host/NineKeyStatus.h"
#include "platform/Geometry.h"
#include "platform/StepSequence.h"
#include "platform/Tracked.h"
#include "platform/View.h"

namespace pavona {

/// What every panel offers the controller.
class KLPanel {
 public:
  virtual ~KLPanel() = default;
  /// The panel's view, which the controller adds to and removes from its input view.
  virtual std::shared_ptr<platform::View> view() = 0;
  virtual void setDelegate(platform::TrackedRef<KLKeyboardDelegate> delegate) = 0;
  /// The return-key title.
  virtual void setOkButtonTitle(const std::string& title) = 0;
  /// The panel is taken out: a composition in progress ends and the search is reset.
  virtual void endComposition() = 0;
  /// The panel is on screen: it adds to the keyboard's start the steps that load what its
  /// first keystroke needs in the background.
  virtual void warmUp(platform::StepSequence& /*start*/) {}
};

/// The nine-key panel.
class KLNineKeyPanel : public KLPanel {
 public:
  /// Takes the orientation: sets its own frame and lays its keys out for it.
  virtual void setLandscape(bool landscape) = 0;
  /// Idle empties the composition; numbers shows the numeric panel.
  virtual void setStatus(NineKeyStatus status) = 0;
  virtual NineKeyStatus status() const = 0;
  /// Where the last candidate tap came from.
  virtual KLCandidateCollectionViewType candidateCollectionViewType() const = 0;
};

/// The 26-key (QWERTY) panel.
class KLQwertyPanel : public KLPanel {
 public:
  virtual void setCurrentLandscape(bool landscape) = 0;
  virtual void initToEnglish() = 0;
  virtual void initToChinese() = 0;
  virtual void switchToChinese() = 0;
  virtual void switchToEng() = 0;
  /// Remembers that English was entered from the nine-key panel.
  virtual void goToNineEnglishState() = 0;
  /// 1 in Chinese input, 0 in English.
  virtual int ceStatus() const = 0;
  /// Height of its candidate area now.
  virtual double candidateViewHeight() const = 0;
};

/// The key panel the controller has installed.
enum class KLPanelState {
  kNone,  // until the view has loaded
  kNineKey,
  kQwerty,
  kTablet,
};

/// Which of its key panels the tablet panel shows.
enum class KLIPadState {
  kNone,  // during construction
  kNineKey,
  kQwerty,
};

/// The tablet panel, which holds its own nine-key and QWERTY panels.
class KLTabletPanel : public KLPanel {
 public:
  /// Shows its nine-key or QWERTY panel; every call places the candidate column.
  virtual void setState(KLIPadState state) = 0;
  virtual KLIPadState state() const = 0;
  virtual void resetFrame(bool landscape) = 0;
  virtual void qwertyToEnglish() = 0;
  /// Tells its QWERTY panel to switch to Chinese.
  virtual void qwertySwitchToChinese() = 0;
  /// The view of its nine-key or QWERTY panel (made when needed).
  virtual std::shared_ptr<platform::View> nineKeyView() = 0;
  virtual std::shared_ptr<platform::View> qwertyView() = 0;
};

/// How the controller makes each panel on first use. The tablet panel takes the controller
/// as its delegate when it is made, since it hands it on to the panels it makes itself.
struct KLPanelFactory {
  std::function<std::shared_ptr<KLNineKeyPanel>(platform::Rect frame)> nineKey;
  std::function<std::shared_ptr<KLQwertyPanel>(platform::Rect frame)> qwerty;
  std::function<std::shared_ptr<KLTabletPanel>(platform::Rect frame,
                                               platform::TrackedRef<KLKeyboardDelegate> delegate)>
      tablet;

  /// The keyboard's own panels.
  static KLPanelFactory standard();
};

}  // namespace pavona
