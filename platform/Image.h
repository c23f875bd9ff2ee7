#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Geometry.h"

namespace pavona::platform {

/// A picture: its name, size in points, the scale of its pixels and, when it stretches, its
/// cap insets (the edges that keep their size). Images from the bundle know their PNG file;
/// others (drawn in code, or made up by tests) carry PNG bytes or nothing. Immutable.
class Image {
 public:
  Image(std::string name, Size size, double scale = 1);

  /// The bundle image "<name>@<s>x.png" for the screen scale s, else the other of 2 and 3,
  /// else "<name>.png"; a name that ends in ".png" is looked up as given first. Sizes are
  /// read from the PNG header and kept in a process-wide cache. nullptr when there is no such
  /// file or it is not a PNG.
  static std::shared_ptr<const Image> named(std::string_view name);
  /// An image from PNG bytes in memory (a drawing saved as a picture); nullptr if not a PNG.
  static std::shared_ptr<const Image> fromPngData(std::string name, std::string bytes,
                                                  double scale = 1);
  /// Forgets the cache (tests that swap bundles or scales).
  static void clearCache();

  /// A copy that stretches between `insets` (points).
  std::shared_ptr<const Image> resizableWithCapInsets(EdgeInsets insets) const;

  const std::string& name() const { return name_; }
  Size size() const { return size_; }
  double scale() const { return scale_; }
  bool resizable() const { return capInsets_.has_value(); }
  EdgeInsets capInsets() const { return capInsets_.value_or(EdgeInsets{}); }
  /// The PNG file, for bundle images.
  const std::optional<std::filesystem::path>& file() const { return file_; }
  /// PNG bytes, for images made in memory.
  const std::string& pngData() const { return pngData_; }

 private:
  std::string name_;
  Size size_;
  double scale_;
  std::optional<EdgeInsets> capInsets_;
  std::optional<std::filesystem::path> file_;
  std::string pngData_;
};

using ImagePtr = std::shared_ptr<const Image>;

}  // namespace pavona::platform
