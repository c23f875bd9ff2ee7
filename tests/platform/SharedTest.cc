#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Shared.h"

namespace pavona::platform {
namespace {

TEST(SharedTest, MadeOnceOnFirstUseAndReplacedByTests) {
  std::atomic<int> made{0};
  Shared<int> instance([&] {
    ++made;
    return std::make_shared<int>(made.load());
  });
  EXPECT_EQ(instance.peek(), nullptr);  // looking does not make one
  std::vector<std::shared_ptr<int>> seen(8);
  std::vector<std::thread> threads;
  for (auto& s : seen) threads.emplace_back([&] { s = instance.shared(); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(made, 1);
  for (auto& s : seen) EXPECT_EQ(s, seen[0]);

  auto fake = std::make_shared<int>(42);
  EXPECT_EQ(instance.replace(fake), seen[0]);  // the previous one comes back
  EXPECT_EQ(instance.shared(), fake);
  EXPECT_EQ(instance.replace(nullptr), fake);
  EXPECT_EQ(*instance.shared(), 2);  // a fresh one after nullptr
}

}  // namespace
}  // namespace pavona::platform
