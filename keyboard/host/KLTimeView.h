#pragma once

#include <array>
#include <string>

#include "platform/Button.h"
#include "platform/Tracked.h"
#include "platform/View.h"

namespace pavona {

class KLTimeViewDelegate : public virtual platform::Trackable {
 public:
  virtual ~KLTimeViewDelegate() = default;
  /// The text of the chosen option.
  virtual void showTime(const std::string& text) = 0;
};

/// The pop-up that replaces a time (style 0) or date (style 1) candidate: four renderings of
/// the moment it was built, in the device's time zone. A tap on an option reports its text
/// and closes the pop-up; the close button closes it without a word. It covers the whole
/// panel, so nothing else can be touched meanwhile. Main thread only.
class KLTimeView : public platform::View {
 public:
  /// `frame` is the panel's bounds. Style 1 gives dates; every other style times.
  KLTimeView(platform::Rect frame, int style);
  /// A pop-up open through a turn closes, choosing nothing.
  void traitCollectionDidChange() override { removeFromSuperview(); }

  /// The four texts for a moment (seconds since 1970): "hh" is the 12-hour hour without a
  /// marker, as the time candidate shows it.
  static std::array<std::string, 4> optionTexts(double secondsSince1970, int style);

  KLTimeViewDelegate* delegate() const { return delegate_.get(); }
  /// Non-owning.
  void setDelegate(platform::TrackedRef<KLTimeViewDelegate> delegate) { delegate_ = delegate; }

  void timeStyleAction(platform::Button& option);
  void closeAction();

 private:
  platform::TrackedRef<KLTimeViewDelegate> delegate_;
};

}  // namespace pavona
