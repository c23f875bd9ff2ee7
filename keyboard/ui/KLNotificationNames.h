#pragma once
// Notification names heard across the UI layers, defined once so that a file may include
// the views of several layers.

#include <any>
#include <cstdint>
#include <optional>

namespace pavona {

/// Posted by the nine-key panel when it turns; the object is a bool, true for landscape.
inline constexpr const char* kKLNotificationOrientationChanged =
    "kKLNotificationOrientationChanged";

/// The orientation an orientation notification carries: a bool, or a whole number (non-zero
/// for landscape) from a poster that sends one; nothing when the object is neither.
inline std::optional<bool> landscapeFromNotificationObject(const std::any& object) {
  if (const auto* b = std::any_cast<bool>(&object)) return *b;
  if (const auto* i = std::any_cast<int>(&object)) return *i != 0;
  if (const auto* l = std::any_cast<long>(&object)) return *l != 0;
  if (const auto* ll = std::any_cast<std::int64_t>(&object)) return *ll != 0;
  return std::nullopt;
}

}  // namespace pavona
