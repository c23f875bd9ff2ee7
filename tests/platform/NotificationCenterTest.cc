/*
 * Tests a name-keyed notification center. An observer stays registered only while the token
 * returned by addObserver lives. An optional std::any object rides along with each post. An
 * observer removed during a post is skipped in that post; one added during a post hears only later
 * posts. A token may be reset after its center is gone.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/NotificationCenter.h"

namespace pavona::platform {
namespace {

constexpr const char* kOrientation = "kKLNotificationOrientationChanged";

TEST(NotificationCenterTest, DeliversByNameWithObjectWhileTheTokenLives) {
  NotificationCenter center;
  std::vector<std::string> heard;
  {
    auto token = center.addObserver(kOrientation, [&](const Notification& n) {
      // Appends ":<int>" only when the post carried an object.
      heard.push_back(n.name + (n.object.has_value()
                                    ? ":" + std::to_string(std::any_cast<int>(n.object))
                                    : ""));
    });
    auto other = center.addObserver("kNotificationiPadLeftRightChanged",
                                    [&](const Notification&) { heard.push_back("other"); });
    center.post(kOrientation, 1);
    center.post(kOrientation);
    EXPECT_EQ(center.observerCount(kOrientation), 1u);
  }
  // Both tokens were destroyed at the closing brace, so this post reaches no one.
  center.post(kOrientation, 2);  // tokens gone: nobody hears
  EXPECT_EQ(heard, (std::vector<std::string>{std::string(kOrientation) + ":1", kOrientation}));
  EXPECT_EQ(center.observerCount(kOrientation), 0u);
}

TEST(NotificationCenterTest, ObserverRemovedDuringDeliveryIsNotCalled) {
  NotificationCenter center;
  std::vector<int> calls;
  ObserverToken second;
  auto first = center.addObserver("n", [&](const Notification&) {
    calls.push_back(1);
    // Resetting second here means it is not called in this post.
    second.reset();
  });
  second = center.addObserver("n", [&](const Notification&) { calls.push_back(2); });
  // An observer added during a post hears only later posts.
  ObserverToken late;
  auto adder = center.addObserver("n", [&](const Notification&) {
    if (!late) late = center.addObserver("n", [&](const Notification&) { calls.push_back(3); });
  });
  center.post("n");
  EXPECT_EQ(calls, (std::vector<int>{1}));
  center.post("n");
  // The second post calls first (second is already gone) and then late, which was added during the
  // first post.
  EXPECT_EQ(calls, (std::vector<int>{1, 1, 3}));
}

TEST(NotificationCenterTest, TokenMayOutliveTheCenter) {
  ObserverToken token;
  {
    NotificationCenter center;
    token = center.addObserver("n", [](const Notification&) {});
  }
  // The center is already destroyed; resetting the token afterwards must still return cleanly.
  token.reset();  // nothing to remove from any more; must not crash
  EXPECT_FALSE(token);
}

}  // namespace
}  // namespace pavona::platform
