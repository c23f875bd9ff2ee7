#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/View.h"

namespace pavona::sim {

/// Paints `view` into a PNG file at `scale` pixels per point (0: the screen's). Returns why it
/// could not, for the command to say once (nothing is logged).
std::optional<std::string> writePngFile(const platform::View& view,
                                        const std::filesystem::path& path, double scale = 0);

}  // namespace pavona::sim
