#pragma once
// The tool row of the QWERTY candidate bar: logo, separator, settings and dismiss keys. No
// panel shows it; it is kept whole so that one could. Main thread only.

#include <memory>

#include "keyboard/candidates/KLCandidateCollectionViewDelegate.h"
#include "platform/Button.h"
#include "platform/ImageView.h"
#include "platform/Layer.h"
#include "platform/Tracked.h"

namespace pavona {

class KLQwertyPanel : public platform::View {
 public:
  explicit KLQwertyPanel(platform::Rect frame);

  void setDelegate(platform::TrackedRef<KLCandidateCollectionViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  platform::ImageView& logo() { return *logo_; }
  platform::Button& settingButton() { return *settingButton_; }
  platform::Button& dismissButton() { return *dismissButton_; }
  const platform::Layer& seperator() const { return *seperator_; }

  void setFrame(const platform::Rect& frame) override;
  /// Settings sends `settingBtnClicked`, dismiss `dismissKeyboard`, when a delegate is set.
  void buttonAction(platform::Button& sender);

 private:
  platform::TrackedRef<KLCandidateCollectionViewDelegate> delegate_;
  std::shared_ptr<platform::ImageView> logo_;
  std::shared_ptr<platform::Button> settingButton_;
  std::shared_ptr<platform::Button> dismissButton_;
  std::shared_ptr<platform::Layer> seperator_;
};

}  // namespace pavona
