#pragma once

#include <any>

namespace pavona {

/// An analytics event hook that does nothing (kept so that callers have somewhere to send
/// events to).
class KLUserAnalytics {
 public:
  static void pavonaEvent(const std::any& /*event*/, const std::any& /*name*/,
                          const std::any& /*start*/, const std::any& /*end*/) {}
};

}  // namespace pavona
