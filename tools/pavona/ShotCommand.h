#pragma once

#include <CLI/CLI.hpp>

namespace pavona::tools {

/// Adds `shot`: paints a named scene (any layer's) into a PNG, or lists the scenes.
CLI::App* addShotCommand(CLI::App& app);
/// Runs it once the command line has been parsed; the process exit code.
int runShotCommand();

}  // namespace pavona::tools
