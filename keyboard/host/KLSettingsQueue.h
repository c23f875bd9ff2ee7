#pragma once

#include <memory>

namespace pavona {

namespace platform {
class DispatchQueue;
}

/// The one serial queue on which the keyboard reads, changes and stores a setting as one
/// step, so that two changes started close together never lose one another.
class KLSettingsQueue {
 public:
  static std::shared_ptr<platform::DispatchQueue> shared();
  /// Tests: installs a queue (a manual one, say); null makes a fresh one on the next call.
  static void setShared(std::shared_ptr<platform::DispatchQueue> queue);
};

}  // namespace pavona
