#pragma once

#include <CLI/CLI.hpp>

namespace pavona::tools {

/// Adds `sim`: the real keyboard under a host text field, in a desktop window or driven by a
/// script headless.
CLI::App* addSimCommand(CLI::App& app);
/// Runs it once the command line has been parsed; the process exit code.
int runSimCommand();

}  // namespace pavona::tools
