#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/Button.h"
#include "platform/GestureRecognizer.h"
#include "platform/RunLoop.h"
#include "platform/TouchDriver.h"

namespace pavona::platform {
namespace {

class TouchTest : public UiFixture {
 protected:
  std::shared_ptr<View> root_ = std::make_shared<View>(Rect{0, 0, 320, 480});
  TouchDriver driver_{root_};
  std::vector<std::string> log_;

  std::shared_ptr<Button> button(const std::string& name, Rect frame, View& parent) {
    auto b = Button::create(ButtonType::Custom, frame);
    b->setTitle(name);
    for (auto [ev, what] :
         {std::pair{ControlEventTouchDown, "down"},
          std::pair{ControlEventTouchDownRepeat, "repeat"},
          std::pair{ControlEventTouchUpInside, "up"}, std::pair{ControlEventTouchUpOutside, "out"},
          std::pair{ControlEventTouchCancel, "cancel"}}) {
      std::string label = name + ":" + what;
      b->addTarget(this, ev, [this, label](Control&, const Event*) { log_.push_back(label); });
    }
    parent.addSubview(b);
    return b;
  }
};

TEST_F(TouchTest, TapInsideAScrolledSubtreeReachesTheButtonUnderTheFinger) {
  auto strip = std::make_shared<View>(Rect{0, 100, 320, 50});
  root_->addSubview(strip);
  auto a = button("a", {0, 0, 100, 50}, *strip);
  auto b = button("b", {100, 0, 100, 50}, *strip);
  auto c = button("c", {200, 0, 100, 50}, *strip);
  strip->setBounds({100, 0, 320, 50});  // scrolled by one button: b is now at the left edge
  driver_.tap(Point{50, 125});
  driver_.tap(*c);
  EXPECT_EQ(log_, (std::vector<std::string>{"b:down", "b:up", "c:down", "c:up"}));
  EXPECT_FALSE(b->isHighlighted());
}

TEST_F(TouchTest, QuickTapsCountUpAndSendTouchDownRepeat) {
  auto key = button("k", {10, 10, 60, 60}, *root_);
  auto other = button("o", {100, 10, 60, 60}, *root_);
  std::vector<int> counts;
  key->addTarget(nullptr, ControlEventTouchDown, [&](Control&, const Event* e) {
    counts.push_back(e->allTouches.front()->tapCount());
  });
  driver_.tap(*key, 3);
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "k:repeat"), 2);
  // Too slow, or on another view: the count starts again.
  driver_.wait(0.5);
  driver_.tap(*key);
  driver_.tap(*other);
  driver_.tap(*key);
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 1, 1}));
}

// A finger held past a tap's time is no tap: holds in a row, or a tap after a hold, count from
// one, as a hold after quick taps ends their count; a touch just within the time still counts.
TEST_F(TouchTest, AHoldIsNoTapAndEndsTheCount) {
  auto key = button("k", {10, 10, 60, 60}, *root_);
  std::vector<int> counts;
  key->addTarget(nullptr, ControlEventTouchDown, [&](Control&, const Event* e) {
    counts.push_back(e->allTouches.front()->tapCount());
  });
  for (int i = 0; i < 3; ++i) driver_.hold(*key, 10);
  driver_.tap(*key);
  EXPECT_EQ(counts, (std::vector<int>{1, 1, 1, 1}));

  counts.clear();
  driver_.wait(1);
  driver_.tap(*key, 2);
  driver_.hold(*key, TouchDispatcher::kMaxTapDuration + 0.01);  // the third touch, held
  driver_.tap(*key);
  driver_.hold(*key, TouchDispatcher::kMaxTapDuration - 0.01);  // a tap still
  driver_.tap(*key);
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 1, 2, 3}));
}

TEST_F(TouchTest, LongPressCancelsTheButtonsTouchUp) {
  auto key = button("q", {10, 10, 40, 40}, *root_);
  std::vector<GestureState> states;
  auto press = std::make_shared<LongPressGestureRecognizer>(
      this, [&](GestureRecognizer& g) { states.push_back(g.state()); });
  key->addGestureRecognizer(press);

  driver_.hold(*key, 0.3);
  EXPECT_EQ(log_, (std::vector<std::string>{"q:down", "q:up"}));
  EXPECT_TRUE(states.empty());

  log_.clear();
  driver_.wait(0.5);
  int id = driver_.touchDown(*key);
  driver_.wait(0.6);
  driver_.moveTo(id, {35, 30});
  driver_.touchUp(id);
  EXPECT_EQ(log_, (std::vector<std::string>{"q:down", "q:cancel"}));
  EXPECT_EQ(states, (std::vector<GestureState>{GestureState::Began, GestureState::Changed,
                                               GestureState::Ended}));
  EXPECT_EQ(press->state(), GestureState::Possible);  // reset for the next press
  EXPECT_FALSE(key->isHighlighted());
}

// A key that deletes at touch-down, again after 0.5 s and then every 0.05 s while held.
struct RepeatKey : View {
  using View::View;
  int deletes = 0;
  int cancels = 0;
  std::shared_ptr<Timer> first, repeat;
  void touchesBegan(const TouchSet&, const Event&) override {
    ++deletes;
    first = Timer::scheduledTimer(this, 0.5, false, [this](Timer&) {
      ++deletes;
      repeat = Timer::scheduledTimer(this, 0.05, true, [this](Timer&) { ++deletes; });
    });
  }
  void stop() {
    if (first) first->invalidate();
    if (repeat) repeat->invalidate();
  }
  void touchesEnded(const TouchSet&, const Event&) override { stop(); }
  void touchesCancelled(const TouchSet&, const Event&) override {
    ++cancels;
    stop();
  }
};

TEST_F(TouchTest, HeldKeyTimersFireInOrderOnTheVirtualClock) {
  auto key = std::make_shared<RepeatKey>(Rect{0, 0, 50, 50});
  root_->addSubview(key);
  struct Case {
    double hold;
    int deletes;
  };
  for (Case c : {Case{0.05, 1}, Case{0.4, 1}, Case{0.52, 2}, Case{0.62, 4}}) {
    SCOPED_TRACE(c.hold);
    key->deletes = 0;
    driver_.hold(*key, c.hold);
    EXPECT_EQ(key->deletes, c.deletes);
  }
  driver_.wait(1);
  EXPECT_EQ(key->deletes, 4);  // nothing fires after the finger is up
}

TEST_F(TouchTest, SwipeCancelsTheViewsTouchAndOnlyRecognisesItsDirection) {
  auto key = std::make_shared<RepeatKey>(Rect{100, 100, 80, 50});
  root_->addSubview(key);
  int swipes = 0;
  auto swipe =
      std::make_shared<SwipeGestureRecognizer>(this, [&](GestureRecognizer&) { ++swipes; });
  swipe->setDirection(SwipeLeft);
  key->addGestureRecognizer(swipe);

  driver_.swipe({170, 125}, {110, 125});
  EXPECT_EQ(swipes, 1);
  EXPECT_EQ(key->cancels, 1);
  EXPECT_EQ(key->deletes, 1);
  driver_.wait(1);
  EXPECT_EQ(key->deletes, 1);  // the cancel stopped the repeat

  driver_.swipe({110, 125}, {170, 125});           // the other way
  driver_.swipe({170, 125}, {110, 125}, 1.0, 10);  // too slow: a drag, not a swipe
  EXPECT_EQ(swipes, 1);
  EXPECT_EQ(key->cancels, 1);
}

TEST_F(TouchTest, SeveralFingersAtOnceAndTouchUpOutside) {
  auto a = button("a", {0, 0, 50, 50}, *root_);
  auto b = button("b", {200, 0, 50, 50}, *root_);
  int fa = driver_.touchDown(*a);
  int fb = driver_.touchDown(*b);
  EXPECT_TRUE(a->isHighlighted());
  EXPECT_TRUE(b->isHighlighted());
  driver_.touchUp(fb);
  driver_.moveTo(fa, {25, 300});  // dragged far off the key
  EXPECT_FALSE(a->isHighlighted());
  driver_.touchUp(fa);
  EXPECT_EQ(log_, (std::vector<std::string>{"a:down", "b:down", "b:up", "a:out"}));

  // A driver that goes away with a finger down leaves the recogniser clean for the next one.
  auto press = std::make_shared<LongPressGestureRecognizer>();
  a->addGestureRecognizer(press);
  {
    TouchDriver other(root_);
    other.touchDown(*a);
    EXPECT_EQ(press->numberOfTouches(), 1u);
  }
  EXPECT_EQ(press->numberOfTouches(), 0u);
  a->removeGestureRecognizer(press.get());

  log_.clear();
  int f = driver_.touchDown(*a);
  driver_.cancelAll();
  EXPECT_EQ(driver_.dispatcher().touch(f), nullptr);
  EXPECT_EQ(log_, (std::vector<std::string>{"a:down", "a:cancel"}));
}

TEST_F(TouchTest, ASingleTapRecogniserAboveLeavesButtonTapsToTheButton) {
  auto panel = std::make_shared<View>(Rect{0, 0, 320, 200});
  root_->addSubview(panel);
  auto key = button("k", {10, 10, 40, 40}, *panel);
  int taps = 0;
  panel->addGestureRecognizer(
      std::make_shared<TapGestureRecognizer>(this, [&](GestureRecognizer&) { ++taps; }));
  driver_.tap(*key);
  EXPECT_EQ(taps, 0);
  EXPECT_EQ(log_, (std::vector<std::string>{"k:down", "k:up"}));
  driver_.tap(Point{200, 100});
  EXPECT_EQ(taps, 1);
  key->setEnabled(false);  // a disabled key lets the tap through to the panel
  driver_.tap(*key);
  EXPECT_EQ(taps, 2);
}

// A finger held on a view that leaves the screen must not go on acting for it: hiding the
// view or an ancestor, or taking either out of its tree, cancels the touch (recognisers
// included); moving a view within its tree, or a view that hides itself as its touch ends,
// changes nothing.
TEST_F(TouchTest, LeavingTheScreenCancelsTheTouchesOnAView) {
  struct Case {
    const char* what;
    std::function<void(View& panel, View& key)> change;
    std::vector<std::string> heard;  // after "k:down"
  };
  const std::vector<Case> cases = {
      {"hidden", [](View&, View& key) { key.setHidden(true); }, {"pan cancelled", "k:cancel"}},
      {"ancestor hidden",
       [](View& panel, View&) { panel.setHidden(true); },
       {"pan cancelled", "k:cancel"}},
      {"removed",
       [](View&, View& key) { key.removeFromSuperview(); },
       {"pan cancelled", "k:cancel"}},
      {"ancestor removed",
       [](View& panel, View&) { panel.removeFromSuperview(); },
       {"pan cancelled", "k:cancel"}},
      {"moved to the front",
       [](View& panel, View&) { panel.superview()->bringSubviewToFront(&panel); },
       {"k:up"}},
      {"moved to another parent",
       [this](View& panel, View&) { root_->addSubview(panel.subviews().front()); },
       {"k:up"}},
      {"shown (no change)", [](View&, View& key) { key.setHidden(false); }, {"k:up"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.clear();
    auto panel = std::make_shared<View>(Rect{0, 0, 320, 200});
    root_->addSubview(panel);
    auto key = button("k", {10, 10, 60, 60}, *panel);
    auto pan = std::make_shared<PanGestureRecognizer>(this, [&](GestureRecognizer& g) {
      if (g.state() == GestureState::Cancelled) log_.push_back("pan cancelled");
    });
    pan->setCancelsTouchesInView(false);
    panel->addGestureRecognizer(pan);
    const int finger = driver_.touchDown(*key);
    driver_.moveTo(finger, {40, 60});  // the pan begins
    c.change(*panel, *key);
    driver_.touchUp(finger);
    std::vector<std::string> want{"k:down"};
    want.insert(want.end(), c.heard.begin(), c.heard.end());
    // Only the key's own events and the pan's cancel count here.
    std::erase_if(log_, [](const std::string& e) { return e == "k:out"; });
    EXPECT_EQ(log_, want);
    EXPECT_TRUE(driver_.dispatcher().activeTouchIds().empty());
    panel->removeFromSuperview();
    key->removeFromSuperview();
  }
}

// A finger held on a key that another view comes over (a panel opened by a second finger)
// must not act on what is now covered: the view added, shown or raised at the finger cancels
// the touch there. A view beside the finger, one that takes no touches, or the key's own
// tree moving changes nothing; a long press keeps the finger its pop-up opens under.
TEST_F(TouchTest, AViewThatComesOverAFingerCancelsItsTouch) {
  struct Case {
    const char* what;
    std::function<void(View& cover)> change;  // the cover starts hidden, below the key
    const char* heard;
  };
  const std::vector<Case> cases = {
      {"added over it",
       [this](View& cover) {
         cover.removeFromSuperview();
         cover.setHidden(false);
         root_->addSubview(cover.shared_from_this());
       },
       "k:cancel"},
      {"shown and raised",
       [this](View& cover) {
         cover.setHidden(false);
         root_->bringSubviewToFront(&cover);
       },
       "k:cancel"},
      {"shown above it",
       [this](View& cover) {
         root_->bringSubviewToFront(&cover);
         cover.setHidden(false);
       },
       "k:cancel"},
      {"shown below it", [](View& cover) { cover.setHidden(false); }, "k:up"},
      {"raised beside it",
       [this](View& cover) {
         cover.setFrame({100, 100, 50, 50});
         cover.setHidden(false);
         root_->bringSubviewToFront(&cover);
       },
       "k:up"},
      {"raised without taking touches",
       [this](View& cover) {
         cover.setUserInteractionEnabled(false);
         cover.setHidden(false);
         root_->bringSubviewToFront(&cover);
       },
       "k:up"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.clear();
    auto cover = std::make_shared<View>(Rect{0, 0, 320, 200});
    cover->setHidden(true);
    root_->addSubview(cover);
    auto panel = std::make_shared<View>(Rect{0, 0, 320, 200});
    root_->addSubview(panel);
    auto key = button("k", {10, 10, 60, 60}, *panel);
    const int finger = driver_.touchDown(*key);
    c.change(*cover);
    driver_.touchUp(finger);
    EXPECT_EQ(log_, (std::vector<std::string>{"k:down", c.heard}));
    EXPECT_TRUE(driver_.dispatcher().activeTouchIds().empty());
    cover->removeFromSuperview();
    panel->removeFromSuperview();
  }

  // The pop-up a long press opens over its own finger leaves the press going.
  log_.clear();
  auto key = button("q", {10, 10, 40, 40}, *root_);
  std::vector<GestureState> states;
  std::shared_ptr<View> popUp;
  key->addGestureRecognizer(
      std::make_shared<LongPressGestureRecognizer>(this, [&](GestureRecognizer& g) {
        states.push_back(g.state());
        if (g.state() != GestureState::Began) return;
        popUp = std::make_shared<View>(Rect{0, 0, 320, 480});
        root_->addSubview(popUp);
      }));
  const int finger = driver_.touchDown(*key);
  driver_.wait(0.6);
  driver_.touchUp(finger);
  EXPECT_EQ(states, (std::vector<GestureState>{GestureState::Began, GestureState::Ended}));
  EXPECT_EQ(log_, (std::vector<std::string>{"q:down", "q:cancel"}));
}

TEST_F(TouchTest, AViewThatGoesAwayAsItsTouchEndsStillHearsTheEnd) {
  auto key = button("k", {10, 10, 60, 60}, *root_);
  key->addTarget(this, ControlEventTouchUpInside,
                 [&](Control& c, const Event*) { c.removeFromSuperview(); });
  auto other = button("o", {100, 10, 60, 60}, *root_);
  other->addTarget(this, ControlEventTouchDown,
                   [&](Control& c, const Event*) { c.setHidden(true); });
  driver_.tap(*key);
  driver_.tap(*other);  // hidden by its own touch-down: cancelled, and never tapped again
  EXPECT_EQ(log_, (std::vector<std::string>{"k:down", "k:up", "o:down", "o:cancel"}));
  EXPECT_TRUE(driver_.dispatcher().activeTouchIds().empty());
}

}  // namespace
}  // namespace pavona::platform
