/*
 * Adds a command-line layer on CLI11. It has validators that check an option's text before
 * conversion and may rewrite it, and one shared set of common options bound into every command and
 * subcommand. Its parse step turns CLI11's parse errors into one line in the program's words.
 * parseCommandLine catches each ParseError, lets help and version end with success, and otherwise
 * prints "COMMAND: what is wrong (COMMAND --help)", worded by whatIsWrong. whatIsWrong picks its
 * wording by the error's dynamic type and falls back to the parser's own message. applyLogOptions
 * reads the --verbose field of the shared CommonOptions, so it gives its intended result only
 * after parsing.
 */
#include "tools/pavona/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/Log.h"

namespace pavona::tools {
namespace {

// Case is folded first, so "DEBUG" and "Debug" both match; any other name, an empty one included,
// gives nothing and the caller reports it.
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

// Puts `between` before every name but the last, which gets `last`: {"a","b","c"} with " and "
// gives "a, b and c"; a single name comes back alone, an empty list as an empty text.
std::string joined(const std::vector<std::string>& names, const std::string& last,
                   const std::string& between = ", ") {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? last : between;
    out += names[i];
  }
  return out;
}

// Follows the first parsed subcommand down at each level, so after "pavona shot ..." it yields the
// shot app; with none parsed it is `top` itself.
const CLI::App& innermost(const CLI::App& top) {
  const CLI::App* app = &top;
  while (!app->get_subcommands().empty()) app = app->get_subcommands().front();
  return *app;
}

// The text after "NAME: " in a parser message that starts with an option's name.
bool splitNamed(const std::string& message, std::string* name, std::string* rest) {
  const auto colon = message.find(": ");
  // Only a message that starts with "-" and has a name before ": " splits, e.g. "--x: 1 required
  // but received 2" into "--x" and "1 required but received 2".
  if (colon == std::string::npos || colon == 0 || message[0] != '-') return false;
  *name = message.substr(0, colon);
  *rest = message.substr(colon + 2);
  return true;
}

// What is wrong, in the program's words: the parser's messages name its own terms (extras,
// "At Most 1 required"), and an unknown command must say which commands there are.
std::string whatIsWrong(const CLI::App& top, const CLI::ParseError& error) {
  const std::string message = error.what();
  std::string name, rest;
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    // With recursion the leftovers of subcommands count too; only the first one is named.
    std::vector<std::string> extras = top.remaining(true);
    const std::string first =
        extras.empty() ? std::string() : platform::Log::escape(extras.front());
    // When no subcommand was parsed and the leftover does not look like an option, it is taken as
    // a mistyped command; the empty filter makes get_subcommands list every defined command,
    // parsed or not.
    if (&innermost(top) == &top && !first.empty() && first[0] != '-') {
      std::vector<std::string> commands;
      for (const CLI::App* sub : top.get_subcommands(std::function<bool(const CLI::App*)>{}))
        commands.push_back(sub->get_name());
      return "\"" + first + "\" is not a command; the commands are " + joined(commands, " and ");
    }
    // Any other leftover, option-like or not, is named here; with no leftovers the error falls
    // through to the generic wording.
    if (!first.empty()) return "\"" + first + "\" is not an option or argument it takes";
  }
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    const std::string suffix = " is required";
    // "--scene is required" becomes "no --scene given: scene to paint (--list names them)", the
    // option's description with its first letter lowered.
    if (message.ends_with(suffix)) {
      const std::string what = message.substr(0, message.size() - suffix.size());
      // A name the innermost command has no option for gives null and so no description, only "no
      // ... given".
      const CLI::Option* option = innermost(top).get_option_no_throw(what);
      std::string description = option != nullptr ? option->get_description() : "";
      if (!description.empty()) description[0] = static_cast<char>(std::tolower(description[0]));
      return "no " + what + " given" + (description.empty() ? "" : ": " + description);
    }
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr &&
      splitNamed(message, &name, &rest)) {
    // More values than the option takes is worded as a repeat; " missing" means the option came
    // with no value.
    if (rest.find("required but received") != std::string::npos)
      return name + " is given more than once; give it once";
    if (rest.ends_with(" missing")) return name + " needs a value";
  }
  if (dynamic_cast<const CLI::RequiresError*>(&error) != nullptr) {
    const auto needs = message.find(" requires ");
    if (needs != std::string::npos) {
      const std::string option = message.substr(0, needs);
      // 10 is the length of " requires ", so "--a requires --b" gives "--a goes with --b: give --b
      // too, or leave --a out".
      const std::string other = message.substr(needs + 10);
      return option + " goes with " + other + ": give " + other + " too, or leave " + option +
             " out";
    }
  }
  if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
    // " excludes " is also 10 characters long: "--a excludes --b" becomes "give --a or --b, not
    // both".
    const auto excludes = message.find(" excludes ");
    if (excludes != std::string::npos)
      return "give " + message.substr(0, excludes) + " or " + message.substr(excludes + 10) +
             ", not both";
  }
  if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) {
    const std::string prefix = "Could not convert: ";
    const auto equals = message.find(" = ");
    // "Could not convert: NAME = TEXT" becomes "NAME: "TEXT" is not a number", the text escaped;
    // 19 is the prefix's length.
    if (message.starts_with(prefix) && equals != std::string::npos) {
      return message.substr(prefix.size(), equals - prefix.size()) + ": \"" +
             platform::Log::escape(message.substr(equals + 3)) + "\" is not a number";
    }
  }
  std::string said = message;
  // The parser's own message, its first letter lowered so it reads after "COMMAND: "; a message
  // that starts with an option name such as "--x" is kept as it is.
  if (!said.empty() && said[0] != '-') said[0] = static_cast<char>(std::tolower(said[0]));
  return said;
}

}  // namespace

// For numberIn(1, 1e6, true, true) this builds the range " from 1 to 1000000" and the type text
// "1<=N<=1000000"; for kScale, " from 0.25 to 8" and "0.25<=X<=8".
CLI::Validator numberIn(double low, double high, bool lowIncluded, bool whole) {
  const auto shown = [](double value) {
    char text[32];
    // Up to 15 significant digits with no trailing zeros, so 0.25 shows as "0.25" and 1e6 as
    // "1000000".
    std::snprintf(text, sizeof text, "%.15g", value);
    return std::string(text);
  };
  const std::string kind = whole ? "a whole number" : "a number";
  const std::string range = lowIncluded ? " from " + shown(low) + " to " + shown(high)
                                        : " over " + shown(low) + " and at most " + shown(high);
  const std::string type =
      shown(low) + (lowIncluded ? "<=" : "<") + (whole ? "N" : "X") + "<=" + shown(high);
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        const char* end = text.data() + text.size();
        double value = 0;
        // from_chars takes no leading space or "+", so " 5" or "+5" stops short or fails and is
        // refused below; it does read "nan" and "inf", which the isfinite check refuses.
        const auto [stop, ec] = std::from_chars(text.data(), end, value);
        // A whole number is its digits alone: the counts are converted as such.
        const bool digits =
            !text.empty() &&
            text.find_first_not_of("0123456789", text[0] == '-' ? 1 : 0) == std::string::npos &&
            text != "-";
        // An out-of-range result gets past this check so that "1e999" is reported as outside the
        // range, not as no number; the range check then refuses it because ec is not success.
        if (text.empty() || stop != end ||
            (ec != std::errc() && ec != std::errc::result_out_of_range) || (whole && !digits))
          return "\"" + platform::Log::escape(text) + "\" is not " + kind;
        const bool inRange = ec == std::errc() && std::isfinite(value) &&
                             (lowIncluded ? value >= low : value > low) && value <= high;
        if (!inRange) return kind + range + " is expected, not " + platform::Log::escape(text);
        // As it was read: the parser takes a leading 0 for an octal number.
        if (whole) text = std::to_string(static_cast<long long>(value));
        return {};
      },
      type);
}

const CLI::Validator kCount = numberIn(1, 1e6, true, true);

// Below a quarter of a pixel per point the narrowest device is a few pixels wide: no picture.
const CLI::Validator kScale = numberIn(0.25, 8, true);

// A URL starts with its scheme (a letter, then letters, digits, "+", "-" or "."), then ":", and
// holds no space or control character.
const CLI::Validator kUrl = CLI::Validator(
    [](std::string& text) -> std::string {
      const auto colon = text.find(':');
      const bool schemed =
          colon != std::string::npos && colon > 0 &&
          std::isalpha(static_cast<unsigned char>(text[0])) &&
          std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon),
                      [](char c) {
                        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' ||
                               c == '-' || c == '.';
                      }) &&
          std::none_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; });
      // An empty text is let through by this check.
      if (schemed || text.empty()) return {};
      return "\"" + platform::Log::escape(text) +
             "\" is not a URL: give its scheme and the rest, e.g. https://example.org/";
    },
    "URL");

CLI::Validator nonEmpty(const std::string& what) {
  return CLI::Validator(
      [what](std::string& text) -> std::string {
        // The empty description leaves the option's type text in the help unchanged.
        return text.empty() ? what + " is expected, not an empty text" : std::string();
      },
      "");
}

CLI::Validator oneOf(std::vector<std::string> names, const std::string& what) {
  // For {"a","b","c"} the message list is "a, b or c" and the type text "{a|b|c}"; both are built
  // before `names` is moved into the lambda, which would leave them empty otherwise.
  const std::string list = joined(names, " or ");
  const std::string type = "{" + joined(names, "|", "|") + "}";
  return CLI::Validator(
      [names = std::move(names), what, list](std::string& text) -> std::string {
        if (std::find(names.begin(), names.end(), text) != names.end()) return {};
        return "\"" + platform::Log::escape(text) + "\" is not " + what + "; give " + list;
      },
      type);
}

CommonOptions& commonOptions() {
  // One instance built on first use; every command's common options are bound to its fields, so
  // whichever command ran, its values are read here.
  static CommonOptions options;
  return options;
}

void addCommonOptions(CLI::App& command) {
  CommonOptions& common = commonOptions();
  // Each option a command already defined is skipped, since adding a second one of the same name
  // makes CLI11 throw.
  if (command.get_option_no_throw("--home") == nullptr)
    command.add_option("--home", common.home, kHomeFolderHelp)->check(nonEmpty("a folder"));
  if (command.get_option_no_throw("--bundle") == nullptr)
    command
        .add_option("--bundle", common.bundle,
                    "Folder of the shipped data files (default: $PAVONA_BUNDLE_DIR, else the "
                    "build's)")
        ->check(nonEmpty("a folder"));
  if (command.get_option_no_throw("--verbose") == nullptr)
    command.add_flag("-v,--verbose", common.verbose,
                     "Also print what the program does (info lines)");
  // The empty filter lists every subcommand, parsed or not, so nested commands get the options
  // too.
  for (CLI::App* sub : command.get_subcommands(std::function<bool(CLI::App*)>{}))
    addCommonOptions(*sub);
}

std::string commandName(const CLI::App& app) {
  std::string command = app.get_name();
  // Joins the name of each first parsed subcommand down the chain, e.g. "pavona" then "pavona
  // shot".
  for (const CLI::App* sub = &app; !sub->get_subcommands().empty();) {
    sub = sub->get_subcommands().front();
    command += " " + sub->get_name();
  }
  return command;
}

std::optional<int> parseCommandLine(CLI::App& app, int argc, const char* const* argv) {
  try {
    app.parse(argc, argv);
    return std::nullopt;
  } catch (const CLI::ParseError& error) {
    // The version is all such a line does: anything else on it would be dropped unread.
    if (dynamic_cast<const CLI::CallForVersion*>(&error) != nullptr) {
      // The first argument other than "--version" makes the line a usage error, and that argument
      // is named.
      for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--version") continue;
        std::cerr << app.get_name() << ": --version is given alone: leave out \""
                  << platform::Log::escape(argv[i]) << "\" (" << app.get_name() << " --help)\n";
        return kUsageError;
      }
    }
    // The help and the version end the program too, as a success.
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(error);
    const std::string command = commandName(app);
    std::cerr << command << ": " << whatIsWrong(app, error) << " (" << command << " --help)\n";
    return kUsageError;
  }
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
      error = "PAVONA_LOG=" + Log::escape(named) + " is not a level (debug, info, warning, error)";
    }
  }
  // The lower level wins, so --verbose only adds detail: PAVONA_LOG=debug stays Debug, and
  // PAVONA_LOG=error with --verbose gives Info.
  if (commonOptions().verbose) level = std::min(level, LogLevel::Info);
  Log::setMinimumLevel(level);
  return error;
}

}  // namespace pavona::tools
