/*
 * Holds the process-wide settings queue in one static slot, made on first use from the factory
 * below. setShared changes what shared() returns, and after a null the factory makes a new queue.
 */
#include "keyboard/host/KLSettingsQueue.h"

#include "platform/DispatchQueue.h"
#include "platform/Shared.h"

namespace pavona {
namespace {

platform::Shared<platform::DispatchQueue>& slot() {
  static platform::Shared<platform::DispatchQueue> queue(
      [] { return std::make_shared<platform::DispatchQueue>("settings"); });
  return queue;
}

}  // namespace

std::shared_ptr<platform::DispatchQueue> KLSettingsQueue::shared() { return slot().shared(); }

void KLSettingsQueue::setShared(std::shared_ptr<platform::DispatchQueue> queue) {
  slot().replace(std::move(queue));
}

}  // namespace pavona
