#pragma once

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

namespace pavona::tools {

/// The one description of the home folder, for every command that takes --home.
inline constexpr const char* kHomeFolderHelp =
    "Home folder of everything written at run time (default: $PAVONA_HOME, else "
    "$XDG_DATA_HOME/pavona, else ~/.local/share/pavona)";

/// Counts (--top): a whole number from 1.
extern const CLI::Validator kCount;

/// Argument errors of `app` and of the subcommands added after this call print one line,
/// "pavona COMMAND: what is wrong (pavona COMMAND --help)".
void reportErrorsInOneLine(CLI::App& app);

/// Adds --verbose to `app` and lets its subcommands take it too.
void addLogOptions(CLI::App& app);
/// Sets how much the program logs: warnings and errors only, unless --verbose (info lines
/// too) or $PAVONA_LOG ("debug", "info", "warning" or "error") asks for more or less. Returns
/// an error message for a $PAVONA_LOG it does not know.
std::optional<std::string> applyLogOptions();

}  // namespace pavona::tools
