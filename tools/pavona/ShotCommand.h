#pragma once

#include <CLI/CLI.hpp>

namespace pavona::tools {

/// Adds `shot`: paints a demo view tree of the platform kit into a PNG.
CLI::App* addShotCommand(CLI::App& app);
/// Runs it once the command line has been parsed; the process exit code.
int runShotCommand();

}  // namespace pavona::tools
