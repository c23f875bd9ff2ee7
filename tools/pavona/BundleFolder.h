#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pavona::tools {

/// What keeps `folder` from being a bundle of pavona's shipped data, as the end of a line
/// ("it has no datfile.zip", "its user_word.sqlite is not a database", "its HZK12 is cut
/// short", ...), or nothing when every shipped file the program reads is there, of its kind
/// and whole. Only each file's head and end are read (a zip's directory too), so that the check
/// costs little at every start. `reference`, when it is a folder, is the build's own bundle:
/// its pictures must be there too.
std::optional<std::string> whyNotShippedData(const std::filesystem::path& folder,
                                             const std::filesystem::path& reference);

}  // namespace pavona::tools
