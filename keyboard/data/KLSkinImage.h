#pragma once
// Bundle images and fonts as the key panels and the candidate bar use them. An
// image knows its size in points, the scale of the file it came from and, when it
// stretches, its cap insets (the edges that keep their size).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pavona {

struct KLEdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
  bool operator==(const KLEdgeInsets&) const = default;
};

class KLSkinImage {
 public:
  /// The bundle image "<name>@<scale>x.png" for the screen scale, else the other scale
  /// of 2 and 3, else "<name>.png" (scale 1); nullptr when there is none or the file is
  /// not a PNG. Size in points = pixels / scale.
  static std::shared_ptr<const KLSkinImage> imageNamed(std::string_view name);
  /// Scale of the screen the images are chosen for (2 unless set).
  static int screenScale();
  static void setScreenScale(int scale);

  KLSkinImage(std::string name, std::filesystem::path file, double width, double height, int scale);

  /// A copy that stretches between the given insets (points).
  std::shared_ptr<const KLSkinImage> resizableImageWithCapInsets(KLEdgeInsets insets) const;

  const std::string& name() const { return name_; }
  const std::filesystem::path& file() const { return file_; }
  double width() const { return width_; }
  double height() const { return height_; }
  int scale() const { return scale_; }
  bool resizable() const { return capInsets_.has_value(); }
  /// The insets of a resizable image; absent for a plain one.
  const std::optional<KLEdgeInsets>& capInsets() const { return capInsets_; }

 private:
  std::string name_;
  std::filesystem::path file_;
  double width_;
  double height_;
  int scale_;
  std::optional<KLEdgeInsets> capInsets_;
};

/// A font by name and size in points.
struct KLFont {
  std::string name;
  double size = 0;
  bool operator==(const KLFont&) const = default;
};

}  // namespace pavona
