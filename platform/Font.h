#pragma once

#include <string>

namespace pavona::platform {

/// A font by name and point size. The renderer maps every name onto the installed CJK font,
/// keeping its weight ("-Bold", "-Light" in the name, or `bold`).
struct Font {
  std::string name = ".SystemFont";
  double pointSize = 17;
  bool bold = false;
  bool operator==(const Font&) const = default;

  static Font systemFont(double size) { return {".SystemFont", size, false}; }
  static Font boldSystemFont(double size) { return {".SystemFont-Bold", size, true}; }
  static Font named(std::string name, double size) {
    bool b = name.find("Bold") != std::string::npos || name.find("Medium") != std::string::npos;
    return {std::move(name), size, b};
  }
  Font withSize(double size) const { return {name, size, bold}; }
};

}  // namespace pavona::platform
