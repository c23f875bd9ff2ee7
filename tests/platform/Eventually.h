#pragma once

#include <chrono>
#include <thread>

namespace pavona::testing_support {

// Waits until `done` holds, looking every few milliseconds, for `limit` at most: for what
// another thread or program does in its own time. False when the limit passed first.
template <typename Done>
bool eventually(Done done, std::chrono::steady_clock::duration limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace pavona::testing_support
