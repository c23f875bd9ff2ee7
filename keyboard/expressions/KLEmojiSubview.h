#pragma once

#include <memory>

#include "keyboard/expressions/KLEmojiViewDelegate.h"
#include "platform/View.h"

namespace pavona {

/// The base of the four expression pages that the expression host shows under its tabs.
/// The hooks the host calls on a page whatever its class default to doing nothing; a page
/// overrides the ones it answers. Main thread only.
class KLEmojiSubview : public platform::View {
 public:
  explicit KLEmojiSubview(platform::Rect frame = {}) : View(frame) {}

  /// The host that created the page; not owned.
  KLEmojiViewDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(platform::TrackedRef<KLEmojiViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  /// The server update of the page's list file; the base has none. Pages register their
  /// own with their factory (KLEmojiPageRegistry).
  static void updatePlist() {}

  /// The host's width changed (the text-picture page lays itself out again).
  virtual void setRealWidth(double /*width*/) {}
  /// The host floats its delete and send keys over the page's right edge, `width` points
  /// wide: a page with a grid keeps its items out of that strip.
  virtual void setFloatingKeysWidth(double /*width*/) {}
  /// The keyboard turned (the emoji-word page).
  virtual void setLandscape(bool /*landscape*/) {}
  /// The host is closing by its back key (the system emoji page stores its history).
  virtual void saveHistoryEmoji() {}

 private:
  platform::TrackedRef<KLEmojiViewDelegate> delegate_;
};

}  // namespace pavona
