#pragma once
// Notification names heard across the UI layers, defined once so that a file may include
// the views of several layers.

namespace pavona {

/// Posted by the nine-key panel when it turns; the object is a bool, true for landscape.
inline constexpr const char* kKLNotificationOrientationChanged =
    "kKLNotificationOrientationChanged";

}  // namespace pavona
