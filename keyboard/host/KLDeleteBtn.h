#pragma once

#include <memory>

#include "platform/Button.h"
#include "platform/GestureRecognizer.h"
#include "platform/RunLoop.h"
#include "platform/Tracked.h"

namespace pavona {

/// Who the delete key tells what to delete. All three are optional.
class KLDeleteBtnDelegate : public virtual platform::Trackable {
 public:
  virtual ~KLDeleteBtnDelegate() = default;
  /// Delete one unit (a touch, and every repeat while held).
  virtual void delAction() {}
  /// Delete everything (a left swipe on the key).
  virtual void delAllAction() {}
  /// Show the delete-gesture hint (the first triple tap ever).
  virtual void threeTapAction() {}
};

/// The delete key of the key panels. It decides when to delete and leaves what a deletion
/// means to its delegate: one unit at touch down, one more after a 0.5 s hold and then one
/// every 0.05 s until the finger lifts; everything on a left swipe. The first triple tap
/// ever (setting "deleteimageshow") shows the delete-gesture hint instead of deleting, and
/// the touch after the hint deletes nothing. Timers run on the main run loop and stop when
/// the key goes away. Main thread only.
class KLDeleteBtn : public platform::Button {
 public:
  explicit KLDeleteBtn(platform::Rect frame = {});
  ~KLDeleteBtn() override;

  KLDeleteBtnDelegate* delegate() const { return delegate_.get(); }
  /// Non-owning: reads null once the delegate has gone.
  void setDelegate(platform::TrackedRef<KLDeleteBtnDelegate> delegate) { delegate_ = delegate; }

  void touchesBegan(const platform::TouchSet& touches, const platform::Event& event) override;
  void touchesEnded(const platform::TouchSet& touches, const platform::Event& event) override;
  void touchesCancelled(const platform::TouchSet& touches, const platform::Event& event) override;

  /// One deletion step (nothing while the hint has just been shown).
  void wordDel();
  /// The first repeat: deletes and starts the 0.05 s repeat.
  void delBegin();
  void playSound();
  void handleSwipes(platform::SwipeGestureRecognizer& recognizer);

 private:
  void stopTimers();

  platform::TrackedRef<KLDeleteBtnDelegate> delegate_;
  std::shared_ptr<platform::Timer> delTimer_;
  std::shared_ptr<platform::Timer> secDelTimer_;
  bool isBegin_ = false;
};

}  // namespace pavona
