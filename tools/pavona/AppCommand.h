#pragma once

#include <CLI/CLI.hpp>

namespace pavona::tools {

/// Adds `app`: runs the containing application headless, prints its page stack and can paint
/// the current page.
CLI::App* addAppCommand(CLI::App& app);
/// Runs it once the command line has been parsed; the process exit code.
int runAppCommand();

}  // namespace pavona::tools
