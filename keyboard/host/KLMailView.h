#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/Button.h"
#include "platform/Tracked.h"
#include "platform/View.h"

namespace pavona {

class KLNineKeyWord;

class KLMailViewDelegate : public virtual platform::Trackable {
 public:
  virtual ~KLMailViewDelegate() = default;
  /// The text of the chosen option; nil when that option had no entry.
  virtual void showMail(const std::optional<std::string>& text) = 0;
};

/// The pop-up that replaces a contact-name candidate: the contact's name and its
/// name-and-number entry, as the contacts import stored them in the user word store, found
/// by the candidate's key and name. Looks
/// and closes like the time pop-up. Main thread only.
class KLMailView : public platform::View {
 public:
  /// `frame` is the panel's bounds; `word` the contact candidate, whose input string is the
  /// store key and whose hanzi the name; `boardType` 0 on the 26-key panel, 1 on the nine-key
  /// panel.
  KLMailView(platform::Rect frame, const std::shared_ptr<KLNineKeyWord>& word, int boardType);
  /// A pop-up open through a turn closes, choosing nothing.
  void traitCollectionDidChange() override { removeFromSuperview(); }

  KLMailViewDelegate* delegate() const { return delegate_.get(); }
  /// Non-owning.
  void setDelegate(platform::TrackedRef<KLMailViewDelegate> delegate) { delegate_ = delegate; }

  void timeStyleAction(platform::Button& option);
  void closeAction();

 private:
  platform::TrackedRef<KLMailViewDelegate> delegate_;
};

}  // namespace pavona
