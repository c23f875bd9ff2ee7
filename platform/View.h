#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/Layer.h"
#include "platform/LayoutConstraint.h"
#include "platform/MainThread.h"
#include "platform/Touch.h"
#include "platform/Tracked.h"

namespace pavona::platform {

class GestureRecognizer;
class Painter;

/// How a view resizes when its superview's size changes (flags).
enum AutoresizingMask : unsigned {
  AutoresizingNone = 0,
  AutoresizingFlexibleLeftMargin = 1 << 0,
  AutoresizingFlexibleWidth = 1 << 1,
  AutoresizingFlexibleRightMargin = 1 << 2,
  AutoresizingFlexibleTopMargin = 1 << 3,
  AutoresizingFlexibleHeight = 1 << 4,
  AutoresizingFlexibleBottomMargin = 1 << 5,
};

enum class ContentMode {
  ScaleToFill,
  ScaleAspectFit,
  ScaleAspectFill,
  Center,
  Top,
  Bottom,
  Left,
  Right
};

/// One recorded view animation: its changes were applied at once.
struct AnimationRecord {
  double duration = 0;
  double delay = 0;
};

/// How a view's subviews melt into its background near its edges: for each edge, the length
/// of the band over which they go from opaque to clear (0: no fade there), and how far in
/// from the edge that band ends (the subviews are cleared beyond it). `under` is a subview
/// painted first and left whole: a background that does not move with the rest.
struct EdgeFade {
  EdgeInsets band;
  EdgeInsets inset;
  const View* under = nullptr;
  bool any() const { return band.top > 0 || band.left > 0 || band.bottom > 0 || band.right > 0; }
};

/// A rectangle of the view tree. Views are made with std::make_shared and owned by their
/// superview; the superview link does not own. Every visual property is a readable value.
/// Main thread only: debug builds stop the program when a mutator runs on another thread.
class View : public std::enable_shared_from_this<View>, public virtual Trackable {
 public:
  explicit View(Rect frame = {});
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // Geometry. The frame is in the superview's coordinates; the bounds' origin is the offset
  // of the view's own coordinate space (a scroll view's content offset).
  Rect frame() const { return frame_; }
  /// Virtual so that views can lay themselves out when placed; a size change also applies
  /// the subviews' autoresizing masks and asks for layout.
  virtual void setFrame(const Rect& frame);
  Rect bounds() const { return {boundsOrigin_, frame_.size}; }
  virtual void setBounds(const Rect& bounds);
  Point center() const { return frame_.center(); }
  void setCenter(Point c);

  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  /// This view or the first descendant (depth first, in subview order) with the tag.
  View* viewWithTag(int tag);

  // Tree.
  View* superview() const { return superview_; }
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  void addSubview(std::shared_ptr<View> view);
  void insertSubview(std::shared_ptr<View> view, size_t index);
  void insertSubviewBelow(std::shared_ptr<View> view, const View* sibling);
  void insertSubviewAbove(std::shared_ptr<View> view, const View* sibling);
  /// Leaves the superview; the touches on the view and its subviews are cancelled first.
  /// A view added, raised or shown cancels the touches of the fingers it now covers.
  void removeFromSuperview();
  void bringSubviewToFront(const View* view);
  void sendSubviewToBack(const View* view);
  bool isDescendantOf(const View* view) const;
  /// The topmost ancestor (the view itself when it has no superview).
  View* root();
  /// Called after the view joined or left a superview.
  virtual void didMoveToSuperview() {}

  // Look.
  bool isHidden() const { return hidden_; }
  /// Hiding cancels the touches on the view and its subviews.
  virtual void setHidden(bool hidden);
  double alpha() const { return alpha_; }
  void setAlpha(double a) {
    expectMainThread("View::setAlpha");
    alpha_ = a;
  }
  Color backgroundColor() const { return layer_->backgroundColor; }
  virtual void setBackgroundColor(const Color& c) {
    expectMainThread("View::setBackgroundColor");
    layer_->backgroundColor = c;
  }
  bool clipsToBounds() const { return layer_->masksToBounds; }
  void setClipsToBounds(bool c) { layer_->masksToBounds = c; }
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool o) { opaque_ = o; }
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode m) { contentMode_ = m; }
  /// The view's own layer (frame = bounds); border, corners, shadow and sublayers.
  Layer& layer() { return *layer_; }
  const Layer& layer() const { return *layer_; }
  std::shared_ptr<Layer> layerPtr() const { return layer_; }
  /// Draws the view's own content (below its subviews). Views with content override it.
  virtual void draw(Painter& painter) const;
  /// Where the subviews fade out as they are painted; plain views: nowhere.
  virtual EdgeFade edgeFade() const { return {}; }

  // Interaction.
  bool isUserInteractionEnabled() const { return userInteraction_; }
  void setUserInteractionEnabled(bool e) { userInteraction_ = e; }
  bool isMultipleTouchEnabled() const { return multipleTouch_; }
  void setMultipleTouchEnabled(bool e) { multipleTouch_ = e; }
  /// `point` in the view's coordinates. Hidden, non-interactive and nearly transparent views
  /// and their subtrees are skipped; the frontmost subview that takes the point wins.
  virtual View* hitTest(Point point, const Event* event);
  virtual bool pointInside(Point point, const Event* event) const;
  /// Replaces the hit test of this one view (a category that widens a button's touch area).
  using HitTestOverride = std::function<View*(View& self, Point point, const Event* event)>;
  void setHitTestOverride(HitTestOverride fn) { hitTestOverride_ = std::move(fn); }
  /// The hit test the view would do without an override.
  View* defaultHitTest(Point point, const Event* event);

  // Touches: the default passes them on to the superview (the next responder).
  virtual void touchesBegan(const TouchSet& touches, const Event& event);
  virtual void touchesMoved(const TouchSet& touches, const Event& event);
  virtual void touchesEnded(const TouchSet& touches, const Event& event);
  virtual void touchesCancelled(const TouchSet& touches, const Event& event);

  /// Asked when a touch in this view (the hit view) reaches a recogniser of an ancestor;
  /// false keeps that recogniser out of the touch.
  virtual bool gestureRecognizerShouldBegin(const GestureRecognizer&) const { return true; }
  void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
  void removeGestureRecognizer(const GestureRecognizer* recognizer);
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
    return recognizers_;
  }

  // Coordinates.
  Point convertPointToView(Point p, const View* view) const;
  Point convertPointFromView(Point p, const View* view) const;
  Rect convertRectToView(const Rect& r, const View* view) const;
  Rect convertRectFromView(const Rect& r, const View* view) const;

  // Layout.
  virtual void layoutSubviews() {}
  /// Asks for layoutSubviews before the run loop next runs (or at layoutIfNeeded).
  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  /// Runs pending layout of this view and its subtree now, parents first.
  void layoutIfNeeded();
  virtual Size sizeThatFits(Size size) const;
  void sizeToFit();
  unsigned autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
  bool translatesAutoresizingMaskIntoConstraints() const { return translatesMask_; }
  void setTranslatesAutoresizingMaskIntoConstraints(bool t) { translatesMask_ = t; }
  /// The device turned (the screen's orientation and width changed): the view lays out anew
  /// what it sized for the old width, or closes where it cannot be laid out again. Reached
  /// only through `propagateTraitChange`; plain views have nothing to do.
  virtual void traitCollectionDidChange() {}
  /// The one pass a turn makes over a view tree: `root` and then each subview, depth first, in
  /// subview order. A view that a parent's pass has just made is reached too, and a view that
  /// one has taken away is not.
  static void propagateTraitChange(View& root);
  /// Adds a constraint and asks for layout; the view applies its constraints' equalities at
  /// each layout, before layoutSubviews (see ConstraintSolver).
  void addConstraint(LayoutConstraintPtr constraint);
  void removeConstraint(const LayoutConstraint* constraint);
  const std::vector<LayoutConstraintPtr>& constraints() const { return constraints_; }

  // Values attached by helpers (categories) that the view itself does not know.
  void setAssociatedValue(std::string_view key, std::any value) {
    associated_.insert_or_assign(std::string(key), std::move(value));
  }
  // Looked up on every hit test of an enlarged key: no string is built for the lookup.
  const std::any* associatedValue(std::string_view key) const;

  /// Runs `changes` at once and records the animation; `completion` runs at once with true.
  static void animate(double duration, const std::function<void()>& changes,
                      const std::function<void(bool)>& completion = {}, double delay = 0);
  static const std::vector<AnimationRecord>& recordedAnimations();
  static void clearRecordedAnimations();
  /// Runs the pending layout of every view that asked for it (the run loop does this).
  static void layoutPendingViews();
  /// For tests: called with the root of each view tree as the root is destroyed, with its
  /// subtree still whole (the UI test fixture checks sizes there). Returns the previous one.
  using TreeCheck = std::function<void(const View& root)>;
  static TreeCheck setTreeTeardownCheck(TreeCheck check);

 private:
  void attach(std::shared_ptr<View> view, size_t index);
  void detachFromSuperview();
  void insertSubviewNextTo(std::shared_ptr<View> view, const View* sibling, bool above);
  void applyAutoresizing(Size oldSize);
  // Origin of this view's coordinate space in the root's coordinate space.
  Point originInRoot() const;

  Rect frame_;
  Point boundsOrigin_;
  int tag_ = 0;
  View* superview_ = nullptr;
  std::vector<std::shared_ptr<View>> subviews_;
  bool hidden_ = false;
  double alpha_ = 1;
  bool opaque_ = true;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
  std::shared_ptr<Layer> layer_;
  bool userInteraction_ = true;
  bool multipleTouch_ = false;
  HitTestOverride hitTestOverride_;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
  bool needsLayout_ = false;
  bool layoutQueued_ = false;
  unsigned autoresizingMask_ = AutoresizingNone;
  bool translatesMask_ = true;
  std::vector<LayoutConstraintPtr> constraints_;
  std::map<std::string, std::any, std::less<>> associated_;
};

using ViewPtr = std::shared_ptr<View>;

}  // namespace pavona::platform
