/*
 * Checks, in debug builds only, that changing views, layers, controls or main-loop timers from
 * another thread aborts with a message naming the call. Posting to the main run loop from another
 * thread stays allowed. Each case runs in a death test on a fresh thread, and the test joins that
 * thread.
 */
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "platform/Button.h"
#include "platform/MainThread.h"
#include "platform/RunLoop.h"
#include "platform/View.h"

namespace pavona::platform {
namespace {

// The join waits for the work to finish, so any abort happens while the caller is still inside.
void onAnotherThread(const std::function<void()>& work) { std::thread(work).join(); }

TEST(MainThreadDeathTest, ViewsControlsLayersAndMainTimersStopOffTheMainThread) {
#ifdef NDEBUG
  GTEST_SKIP() << "checked in debug builds only";
#endif
  // The threadsafe style runs each death test in a fresh copy of the test binary, which suits code
  // that starts threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_TRUE(isMainThread());
  auto view = std::make_shared<View>(Rect{0, 0, 10, 10});
  auto button = Button::create(ButtonType::Custom, {0, 0, 10, 10});
  auto timer = Timer::scheduledTimer(nullptr, 1, true, [](Timer&) {});
  struct Case {
    std::function<void()> work;
    const char* what;
  };
  const Case cases[] = {
      {[&] {
         view->setFrame({0, 0, 20, 20});
       },
       "View::setFrame"},
      {[&] { view->addSubview(std::make_shared<View>()); }, "View: adding a subview"},
      {[&] { view->setHidden(true); }, "View::setHidden"},
      {[&] { view->layer().addSublayer(std::make_shared<Layer>()); }, "Layer::addSublayer"},
      {[&] { button->setEnabled(false); }, "Control::setEnabled"},
      {[&] { timer->invalidate(); }, "Timer::invalidate"},
      {[&] { RunLoop::main()->advance(1); }, "running the main run loop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The expected output is the case name followed by a fixed suffix.
    EXPECT_DEATH(onAnotherThread(c.work), std::string(c.what) + " called off the main thread");
  }
  // Posting to the main loop is how other threads hand work over: no check there.
  bool ran = false;
  onAnotherThread([&] { RunLoop::main()->post([&] { ran = true; }, nullptr); });
  // Work posted from the other thread runs only when the main thread drains the loop here.
  RunLoop::main()->runPending();
  EXPECT_TRUE(ran);
  timer->invalidate();
}

}  // namespace
}  // namespace pavona::platform
