#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/View.h"

namespace pavona::sim {

/// Paints `view` into a PNG file at the screen's scale. Returns why it could not, for the
/// command to say once (nothing is logged).
std::optional<std::string> writePngFile(const platform::View& view,
                                        const std::filesystem::path& path);

}  // namespace pavona::sim
