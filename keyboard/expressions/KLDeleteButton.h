#pragma once

#include <memory>

#include "platform/Button.h"
#include "platform/GestureRecognizer.h"
#include "platform/RunLoop.h"

namespace pavona {

/// Told by the expression host's delete key that one character should go.
class KLDeleteButtonDelegate : public virtual platform::Trackable {
 public:
  virtual ~KLDeleteButtonDelegate() = default;
  virtual void deleteButtonClicked() {}
};

/// The expression host's delete key: a tap deletes one character; holding it for 0.5 s
/// deletes one more every 0.05 s until the finger lifts (the key shows selected meanwhile).
/// Main thread only.
class KLDeleteButton : public platform::Button {
 public:
  static constexpr double kHoldDelay = 0.5;
  static constexpr double kRepeatInterval = 0.05;

  /// A key with a zero frame; its owner places it.
  KLDeleteButton();
  ~KLDeleteButton() override;

  KLDeleteButtonDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(platform::TrackedRef<KLDeleteButtonDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  /// The repeat timer while the key is held, else null.
  const std::shared_ptr<platform::Timer>& timer() const { return timer_; }

  // Actions.
  void selfClicked();
  void longPressEvent(platform::LongPressGestureRecognizer& recognizer);
  void timerTicked();

 private:
  void stopTimer();

  platform::TrackedRef<KLDeleteButtonDelegate> delegate_;
  std::shared_ptr<platform::Timer> timer_;
};

}  // namespace pavona
