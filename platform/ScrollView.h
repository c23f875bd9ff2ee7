#pragma once

#include <memory>

#include "platform/GestureRecognizer.h"
#include "platform/View.h"

namespace pavona::platform {

class ScrollView;

/// Told when the content moves; every method is optional.
class ScrollViewDelegate : public virtual Trackable {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView&) {}
  virtual void scrollViewWillBeginDragging(ScrollView&) {}
  virtual void scrollViewDidEndDragging(ScrollView&) {}
};

/// A view whose content (its subviews) moves under a fixed frame: the content offset is the
/// bounds' origin. A finger dragged more than 10 points scrolls it (taking the touch away
/// from the view under the finger), clamped to the content size and insets; with paging
/// the offset snaps to whole pages when the finger lifts. No momentum: the content stops
/// where the finger leaves it.
class ScrollView : public View {
 public:
  explicit ScrollView(Rect frame = {});

  Point contentOffset() const { return bounds().origin; }
  /// Moves the content (animated moves are applied at once and recorded).
  void setContentOffset(Point offset, bool animated = false);
  Size contentSize() const { return contentSize_; }
  void setContentSize(Size s) { contentSize_ = s; }
  EdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(EdgeInsets e) { contentInset_ = e; }
  bool isPagingEnabled() const { return paging_; }
  void setPagingEnabled(bool p) { paging_ = p; }
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool e);
  bool bounces() const { return bounces_; }
  void setBounces(bool b) { bounces_ = b; }
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool b) { alwaysBounceVertical_ = b; }
  bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
  void setAlwaysBounceHorizontal(bool b) { alwaysBounceHorizontal_ = b; }
  bool showsHorizontalScrollIndicator() const { return showsH_; }
  void setShowsHorizontalScrollIndicator(bool s) { showsH_ = s; }
  bool showsVerticalScrollIndicator() const { return showsV_; }
  void setShowsVerticalScrollIndicator(bool s) { showsV_ = s; }
  ScrollViewDelegate* delegate() const { return delegate_.get(); }
  /// Not owned: reads as null once the delegate has gone.
  void setDelegate(TrackedRef<ScrollViewDelegate> d) { delegate_ = std::move(d); }

  /// Fades the content over `length` points at each edge past which it goes on, so that an
  /// item cut by the edge melts into the background rather than showing a sliver. The edge
  /// is taken in by the content inset there, where a key lying over the content usually is.
  void setEdgeFadeLength(double length) { edgeFadeLength_ = length; }
  double edgeFadeLength() const { return edgeFadeLength_; }
  EdgeFade edgeFade() const override;

  /// The nearest offset within the content size and insets.
  Point clampedOffset(Point offset) const;
  /// Scrolls the least needed to show `rect` (content coordinates).
  void scrollRectToVisible(const Rect& rect, bool animated = false);
  PanGestureRecognizer& panGestureRecognizer() { return *pan_; }

 protected:
  /// Called after the offset changed (before the delegate hears of it).
  virtual void contentOffsetDidChange() {}

 private:
  void handlePan(PanGestureRecognizer& pan);

  Size contentSize_;
  EdgeInsets contentInset_;
  bool paging_ = false;
  bool scrollEnabled_ = true;
  bool bounces_ = true;
  bool alwaysBounceVertical_ = false;
  bool alwaysBounceHorizontal_ = false;
  bool showsH_ = true;
  bool showsV_ = true;
  double edgeFadeLength_ = 0;
  TrackedRef<ScrollViewDelegate> delegate_;
  std::shared_ptr<PanGestureRecognizer> pan_;
  Point panStartOffset_;
};

}  // namespace pavona::platform
