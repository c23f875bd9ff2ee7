#pragma once

#include <memory>

#include "keyboard/ui/KLSettings.h"
#include "platform/Button.h"
#include "platform/ImageView.h"
#include "platform/Tracked.h"
#include "platform/View.h"

namespace pavona {

class KLSettingView;

/// What the quick settings overlay tells the keyboard controller. Every operation is
/// optional.
class KLSettingViewDelegate : public virtual platform::Trackable {
 public:
  virtual ~KLSettingViewDelegate() = default;
  /// The panel chosen: nine-key or 26-key pinyin (any other value shows the nine-key panel).
  virtual void settingSwichKeyBoard(KLKeyboardSwitch /*choice*/) {}
  /// Open the containing application for the remaining settings.
  virtual void moreSetting() {}
  /// The tablet's candidate column changed sides.
  virtual void switchDirection(KLSettingView& /*overlay*/) {}
};

/// The quick settings overlay over the keys: the nine-key and 26-key choices, on the tablet
/// the button that moves the candidate column to the other side, and "更多", which opens the
/// containing application. The choices are stored in "keyboard_switch" before the delegate
/// hears of them. Main thread only.
class KLSettingView : public platform::View {
 public:
  explicit KLSettingView(platform::Rect frame);

  /// Places the choice buttons, the rule, the more button and the line image again for the
  /// new size (the choice buttons at their phone places), and comes to the front.
  void setFrame(const platform::Rect& frame) override;

  void qwertyClicked();
  void nineKeyClicked();
  void changeDirection();
  void moreBtnClicked();

  KLSettingViewDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(platform::TrackedRef<KLSettingViewDelegate> d) { delegate_ = std::move(d); }

  platform::Button* qwertyKeyBtn() const { return qwertyKeyBtn_.get(); }
  platform::Button* nineKeyBtn() const { return nineKeyBtn_.get(); }
  /// Null off the tablet.
  platform::Button* leftRightBtn() const { return leftRightBtn_.get(); }
  platform::ImageView* lineImageView() const { return lineImageView_.get(); }
  platform::View* lineLable() const { return lineLable_.get(); }
  platform::Button* moreBtn() const { return moreBtn_.get(); }
  /// The choice shown: the stored panel choice at creation, then the one tapped.
  KLKeyboardSwitch indexSelect() const { return indexSelect_; }

 private:
  // Steps shared by construction and re-placement.
  void placeLineImage(double width, double height);
  void placeChoiceButtons(double width, double height);
  void placeRule(double width, double height);
  void placeMoreButton(double width);
  void showChoice(bool qwerty);

  std::shared_ptr<platform::Button> qwertyKeyBtn_;
  std::shared_ptr<platform::Button> nineKeyBtn_;
  std::shared_ptr<platform::Button> leftRightBtn_;
  KLKeyboardSwitch indexSelect_ = KLKeyboardSwitch::kNineKey;
  std::shared_ptr<platform::ImageView> lineImageView_;
  std::shared_ptr<platform::View> lineLable_;
  std::shared_ptr<platform::Button> moreBtn_;
  std::shared_ptr<platform::Layer> separator_;
  platform::TrackedRef<KLSettingViewDelegate> delegate_;
};

}  // namespace pavona
