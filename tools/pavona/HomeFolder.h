#pragma once

#include <filesystem>
#include <string_view>

namespace pavona::tools {

/// Makes sure the home folder (FileManager's, as the command set it) can be used before the
/// command starts, and says it in one line when it cannot: a file in its place, or a folder
/// that cannot be created or written (`pavona COMMAND: …`, false). A read-only home that is
/// already installed is used as it is: one warning that learning and settings are off, and
/// the write failures the run meets there are not printed (unless --verbose). An empty
/// `command` is the interactive mode.
bool prepareHomeFolder(std::string_view command);

/// Why no file can be made in `folder` (an errno), or 0 when one can: permissions alone do not
/// tell (root ignores them, a read-only mount does not show in them).
int writeErrorIn(const std::filesystem::path& folder);

}  // namespace pavona::tools
