#include "tools/pavona/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/Log.h"

namespace pavona::tools {
namespace {

bool verbose = false;

std::optional<platform::LogLevel> levelNamed(std::string name) {
  using platform::LogLevel;
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (name == "debug") return LogLevel::Debug;
  if (name == "info") return LogLevel::Info;
  if (name == "warning") return LogLevel::Warning;
  if (name == "error") return LogLevel::Error;
  return std::nullopt;
}

}  // namespace

const CLI::Validator kCount(
    [](std::string& text) -> std::string {
      const bool whole = !text.empty() && text.size() <= 9 &&
                         text.find_first_not_of("0123456789") == std::string::npos;
      return whole && std::stol(text) >= 1 ? std::string() : "a whole number from 1 is expected";
    },
    "N>=1");

void reportErrorsInOneLine(CLI::App& app) {
  app.failure_message([](const CLI::App* top, const CLI::Error& error) {
    // The innermost command the line named so far.
    std::string command = top->get_name();
    for (const CLI::App* app = top; !app->get_subcommands().empty();) {
      app = app->get_subcommands().front();
      command += " " + app->get_name();
    }
    return command + ": " + error.what() + " (" + command + " --help)\n";
  });
}

void addLogOptions(CLI::App& app) {
  app.add_flag("-v,--verbose", verbose, "Also print what the program does (info lines)");
  // A subcommand hands the options it does not know to the program, so --verbose works
  // before or after the subcommand's name.
  app.fallthrough();
}

std::optional<std::string> applyLogOptions() {
  using platform::Log;
  using platform::LogLevel;
  LogLevel level = LogLevel::Warning;
  std::optional<std::string> error;
  if (const char* named = std::getenv("PAVONA_LOG"); named != nullptr && *named != '\0') {
    if (auto chosen = levelNamed(named)) {
      level = *chosen;
    } else {
      error = std::string("PAVONA_LOG=") + named + " is not a level (debug, info, warning, error)";
    }
  }
  if (verbose) level = std::min(level, LogLevel::Info);
  Log::setMinimumLevel(level);
  return error;
}

}  // namespace pavona::tools
