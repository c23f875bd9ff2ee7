/*
 * Keeps the process-wide send-key title behind a mutex, so a read on any thread sees a whole
 * value.
 */
#include "keyboard/ui/KLConfig.h"

namespace pavona {

KLConfig& KLConfig::sharedInstans() {
  static KLConfig* instance = new KLConfig();  // lives as long as the process
  return *instance;
}

std::optional<std::string> KLConfig::okButtonTitle() const {
  std::lock_guard lock(mutex_);
  return okButtonTitle_;
}

void KLConfig::setOkButtonTitle(std::optional<std::string> title) {
  std::lock_guard lock(mutex_);
  okButtonTitle_ = std::move(title);
}

}  // namespace pavona
