#include "keyboard/host/KLSettingsQueue.h"

#include <mutex>

#include "platform/DispatchQueue.h"

namespace pavona {
namespace {

std::mutex& slotMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<platform::DispatchQueue>& slot() {
  static std::shared_ptr<platform::DispatchQueue> queue;
  return queue;
}

}  // namespace

std::shared_ptr<platform::DispatchQueue> KLSettingsQueue::shared() {
  std::lock_guard lock(slotMutex());
  if (!slot()) slot() = std::make_shared<platform::DispatchQueue>("settings");
  return slot();
}

void KLSettingsQueue::setShared(std::shared_ptr<platform::DispatchQueue> queue) {
  std::lock_guard lock(slotMutex());
  slot() = std::move(queue);
}

}  // namespace pavona
