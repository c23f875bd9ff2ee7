#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/Button.h"
#include "platform/DispatchQueue.h"
#include "platform/GestureRecognizer.h"
#include "platform/RunLoop.h"
#include "platform/TableView.h"
#include "platform/TouchDriver.h"
#include "platform/Tracked.h"
#include "platform/ViewController.h"

namespace pavona::platform {
namespace {

// A page that registers everything a panel does on views that outlive it: a key target, a
// long press, a repeating timer, a background search handing its result back, and the
// delegate and data source of a list. Every callback writes into the page, so one that fires
// after the page is gone shows up under ASan as well as in `heard`.
class Page : public ViewController, public ScrollViewDelegate, public TableViewDataSource {
 public:
  explicit Page(std::vector<std::string>& heard) : heard_(&heard) {}

  void wire(View& window, Button& key, TableView& list, DispatchQueue& queue) {
    key.addTarget(this, ControlEventAllTouchEvents,
                  [this](Control&, const Event*) { note("key"); });
    window.addGestureRecognizer(std::make_shared<LongPressGestureRecognizer>(
        this, [this](GestureRecognizer&) { note("long press"); }));
    Timer::scheduledTimer(this, 0.1, true, [this](Timer&) { note("tick"); });
    list.setDelegate(this);
    list.setDataSource(this);
    // The owner is taken here, on the main thread, before the work leaves it.
    Owner owner(this);
    queue.async(
        [this, owner] { DispatchQueue::mainAsync([this] { note("search result"); }, owner); });
  }

  void scrollViewDidScroll(ScrollView&) override { note("scrolled"); }
  int numberOfRows(TableView&, int) override {
    note("rows");
    return 1;
  }
  std::shared_ptr<TableViewCell> cellForRow(TableView&, IndexPath) override {
    return std::make_shared<TableViewCell>();
  }

 private:
  void note(const std::string& what) { heard_->push_back(what); }
  std::vector<std::string>* heard_;
};

class LifetimeTest : public UiFixture {
 protected:
  std::shared_ptr<View> window_ = std::make_shared<View>(Rect{0, 0, 320, 480});
  std::shared_ptr<Button> key_ = Button::create(ButtonType::Custom, {10, 10, 60, 40});
  std::shared_ptr<TableView> list_ = std::make_shared<TableView>(Rect{0, 100, 320, 200});
  TouchDriver driver_{window_};
  std::vector<std::string> heard_;
};

TEST_F(LifetimeTest, NothingReachesAPageDestroyedMidGesture) {
  window_->addSubview(key_);
  window_->addSubview(list_);
  list_->setContentSize({320, 1000});
  DispatchQueue queue("search");
  auto page = std::make_shared<Page>(heard_);
  page->wire(*window_, *key_, *list_, queue);
  queue.waitUntilIdle();  // the result is waiting on the main loop

  loop().advance(0.15);  // the result and one tick arrive while the page lives
  EXPECT_EQ(heard_, (std::vector<std::string>{"search result", "tick"}));

  page->wire(*window_, *key_, *list_, queue);  // a second search, timer and press
  queue.waitUntilIdle();
  heard_.clear();
  int finger = driver_.touchDown(*key_);
  EXPECT_EQ(heard_, (std::vector<std::string>{"key", "key"}));  // one target per wiring
  heard_.clear();

  page.reset();  // mid-press, timers running, a result pending
  loop().advance(1);
  driver_.moveTo(finger, {40, 30});
  driver_.touchUp(finger);
  driver_.swipe({160, 280}, {160, 150});
  list_->reloadData();
  loop().advance(1);

  EXPECT_TRUE(heard_.empty()) << heard_.front();
  EXPECT_EQ(key_->actionCount(ControlEventAllEvents), 0u);
  EXPECT_EQ(list_->delegate(), nullptr);
  EXPECT_EQ(list_->dataSource(), nullptr);
  EXPECT_EQ(loop().pendingCount(), 0u);  // the timers dropped themselves
}

TEST_F(LifetimeTest, TrackedReferencesAndOwnersSeeTheirTargetGo) {
  struct Target : Trackable {};
  auto shared = std::make_shared<int>(1);
  auto target = std::make_unique<Target>();
  TrackedRef<Target> ref(target.get());
  TrackedRef<int> sharedRef(shared);
  Owner byPointer(target.get()), byShared(shared), byWeak{std::weak_ptr<int>(shared)};
  Owner nobody(nullptr);
  EXPECT_EQ(ref.get(), target.get());
  EXPECT_TRUE(byWeak.sameAs(byShared));
  EXPECT_FALSE(byPointer.sameAs(byShared));
  EXPECT_FALSE(nobody.sameAs(byPointer));

  target.reset();
  shared.reset();
  // get() hands out the pointer only while the target's lifetime has not expired, and the
  // delete above expired it; GCC 12, optimising, cannot see the expiry through the shared
  // count and warns that the branch it never takes reads the freed pointer.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
  EXPECT_EQ(ref.get(), nullptr);
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif
  EXPECT_FALSE(sharedRef);
  EXPECT_FALSE(byPointer.alive());
  EXPECT_FALSE(byShared.alive());
  EXPECT_FALSE(byWeak.alive());
  EXPECT_TRUE(nobody.alive());
  EXPECT_FALSE(Owner(std::weak_ptr<int>()).alive());  // an owner that was already gone
}

TEST_F(LifetimeTest, RemoveTargetTakesAwayOnlyThatOwnersActions) {
  struct Target : Trackable {};
  Target a, b;
  int heardA = 0, heardB = 0;
  key_->addTarget(&a, ControlEventTouchUpInside, [&](Control&, const Event*) { ++heardA; });
  key_->addTarget(&b, ControlEventTouchUpInside | ControlEventTouchDown,
                  [&](Control&, const Event*) { ++heardB; });
  key_->removeTarget(&b, ControlEventTouchUpInside);
  key_->sendActionsForControlEvents(ControlEventTouchUpInside);
  EXPECT_EQ(heardA, 1);
  EXPECT_EQ(heardB, 0);
  EXPECT_EQ(key_->actionCount(ControlEventTouchDown), 1u);
  key_->removeTarget(nullptr, ControlEventAllEvents);
  EXPECT_EQ(key_->actionCount(ControlEventAllEvents), 0u);
}

}  // namespace
}  // namespace pavona::platform
