#pragma once

#include <mutex>
#include <vector>

#include "platform/Image.h"

namespace pavona::platform {

/// Saves pictures to the photo album (without completion); recorded for tests. Thread-safe.
class PhotoAlbum {
 public:
  static void saveImage(ImagePtr image) {
    std::lock_guard lock(mutex());
    saved().push_back(std::move(image));
  }
  static std::vector<ImagePtr> savedImages() {
    std::lock_guard lock(mutex());
    return saved();
  }
  static void reset() {
    std::lock_guard lock(mutex());
    saved().clear();
  }

 private:
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<ImagePtr>& saved() {
    static std::vector<ImagePtr> s;
    return s;
  }
};

}  // namespace pavona::platform
