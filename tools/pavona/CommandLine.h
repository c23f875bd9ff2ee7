#pragma once

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace pavona::tools {

/// Exit statuses of every command: 0 done; 1 a failure while running (a file that cannot be
/// written, a home folder that cannot be used, a step that finds nothing); 2 a usage error
/// (a command, option or argument that cannot be taken as given).
inline constexpr int kFailed = 1;
inline constexpr int kUsageError = 2;

/// The one description of the home folder, for every command that takes --home.
inline constexpr const char* kHomeFolderHelp =
    "Home folder of everything written at run time (default: $PAVONA_HOME, else "
    "$XDG_DATA_HOME/pavona, else ~/.local/share/pavona)";

/// What every numeric option takes, checked on its text before it is converted (so that a
/// number past the option's type, "nan" or "inf" is refused in the program's words): a finite
/// number, a `whole` one when asked, from `low` to `high`, `low` itself only when
/// `lowIncluded`. A whole number is written back in plain decimal.
CLI::Validator numberIn(double low, double high, bool lowIncluded = true, bool whole = false);

/// Counts (--top): a whole number from 1 to a million, more than any list holds (which is all
/// of it). Given with transform(), so that the option takes the number in decimal, as it was
/// read (the parser would take "010" for an octal 8).
extern const CLI::Validator kCount;

/// Pixels per point of a picture or window (--scale): from 0.25, at most 8 (the devices' own are 1
/// to 3; at 8 a tablet's screen is 8,192 pixels across, 200 MB to paint).
extern const CLI::Validator kScale;
/// --url: a URL with its scheme ("not a url" is refused).
extern const CLI::Validator kUrl;

/// What every path or URL option takes: any text but an empty one, which names nothing (and
/// would read as the option not given). `what` names what is expected ("a folder").
CLI::Validator nonEmpty(const std::string& what);

/// One of `names` (a device profile, a panel); `what` names the kind in the message.
CLI::Validator oneOf(std::vector<std::string> names, const std::string& what);

/// What every command takes, before or after its name: the home folder, the bundle folder and
/// --verbose.
struct CommonOptions {
  std::string home;
  std::string bundle;
  bool verbose = false;
};
CommonOptions& commonOptions();

/// Adds the common options to `command` and to each of its subcommands, but for those a
/// command defines itself (bound to commonOptions() too). Call once all commands exist.
void addCommonOptions(CLI::App& command);

/// Parses the command line. Returns the exit status when the program ends here: 0 after the
/// help or the version, kUsageError after an argument error, said in one line
/// "pavona COMMAND: what is wrong (pavona COMMAND --help)"; nothing when a command is to run.
std::optional<int> parseCommandLine(CLI::App& app, int argc, const char* const* argv);

/// "pavona" or "pavona COMMAND": the innermost command the line named, for messages.
std::string commandName(const CLI::App& app);

/// Sets how much the program logs: warnings and errors only, unless --verbose (info lines
/// too) or $PAVONA_LOG ("debug", "info", "warning" or "error") asks for more or less. Returns
/// an error message for a $PAVONA_LOG it does not know.
std::optional<std::string> applyLogOptions();

}  // namespace pavona::tools
