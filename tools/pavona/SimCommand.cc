/*
 * Registers the sim subcommand's options into one file-static SimOptions and later runs the
 * keyboard from them, so addSimCommand must be called and the command line parsed before
 * runSimCommand reads them. runSimCommand first checks what can end the command before the
 * keyboard starts: the script, then the keyboard factory, the home folder and, without a script,
 * the window. It then applies the device profile, panel and full-access setting and builds a
 * SimKeyboard. A script drives that keyboard headless and prints its results; otherwise a
 * SimWindow runs it and its run() result is the exit code.
 */
#include "tools/pavona/SimCommand.h"

#include <iostream>
#include <optional>
#include <string>

#include "keyboard/ui/KLSettings.h"
#include "platform/PhotoAlbum.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/SettingsStore.h"
#include "platform/Termination.h"
#include "tools/pavona/CommandLine.h"
#include "tools/pavona/HomeFolder.h"
#include "tools/pavona/sim/KeyboardFactory.h"
#include "tools/pavona/sim/PngFile.h"
#include "tools/pavona/sim/SimKeyboard.h"
#include "tools/pavona/sim/SimScript.h"
#include "tools/pavona/sim/SimWindow.h"

namespace pavona::tools {
namespace {

// Defaults stand when an option is not given; scale 0 means no --scale, and haveScript is set
// after parsing rather than inferred from an empty script string.
struct SimOptions {
  std::string device = "iphone6";
  bool landscape = false;
  bool noFullAccess = false;
  std::string script;
  bool haveScript = false;
  std::string shot;
  std::string panel;
  double scale = 0;
} options;

}  // namespace

CLI::App* addSimCommand(CLI::App& app) {
  auto* sim = app.add_subcommand("sim", "Type with the keyboard: a window, or a script headless");
  sim->add_option("--device", options.device, "Device profile")
      ->check(oneOf(platform::deviceProfileNames(), "a device"));
  sim->add_flag("--landscape", options.landscape, "Start turned");
  sim->add_flag("--no-full-access", options.noFullAccess, "Run without full access");
  auto* script =
      sim->add_option("--script", options.script, "Run these steps headless (see --help-script)");
  sim->add_option("--shot", options.shot, "With --script: paint the end state into this PNG")
      ->check(nonEmpty("a PNG file"))
      ->needs(script);
  sim->add_option("--panel", options.panel,
                  "Start on this key panel (qwerty or ninekey) instead of the one last used")
      ->check(oneOf({"qwerty", "ninekey"}, "a key panel"));
  sim->add_option(
         "--scale", options.scale,
         "Window pixels per point (default 2, tablets 1; less when the display is smaller)")
      ->check(kScale);
  sim->add_flag_callback(
      "--help-script",
      [] {
        std::cout << sim::simScriptHelp();
        throw CLI::Success();  // ends the program as the help does, its output checked
      },
      "Explain the script language");
  // Records whether --script was given at all, even as an empty string, so that `--script ""`
  // reaches runSimCommand's empty-script message instead of opening a window.
  sim->callback([sim] { options.haveScript = sim->count("--script") > 0; });
  return sim;
}

int runSimCommand() {
  // The whole script is read before the keyboard starts: a script that cannot be read is the
  // command line's fault, and nothing runs.
  sim::SimScriptResult script;
  if (options.haveScript) {
    // A script of only spaces, tabs or newlines, such as " ", has no other character (npos) and is
    // a usage error before any step is parsed.
    if (options.script.find_first_not_of(" \t\n") == std::string::npos) {
      std::cerr << "pavona sim: the script is empty: give its steps, e.g. --script \"nihao "
                   "pick:0\" (--help-script lists them)\n";
      return kUsageError;
    }
    script = sim::parseSimScript(options.script);
    if (script.error) {
      std::cerr << "pavona sim: " << *script.error << "\n";
      return kUsageError;
    }
  }
  const platform::DeviceProfile* profile = platform::deviceProfileNamed(options.device);
  auto factory = sim::keyboardControllerFactory();
  if (!factory) {
    std::cerr << "pavona sim: this build has no keyboard controller yet\n";
    return kFailed;
  }
  if (!prepareHomeFolder("sim")) return kFailed;
  std::string why;
  // The window is checked only when no script is given, since a headless script never needs one;
  // why holds the reason to print.
  if (!options.haveScript && !sim::SimWindow::available(&why)) {
    std::cerr << "pavona sim: cannot open a window: " << why << "; type with a script:\n"
              << "  pavona sim --script \"nihao pick:0\"   (pavona sim --help-script lists the "
                 "steps)\n";
    return kFailed;
  }
  platform::Environment::apply(*profile);
  // The keyboard starts on the panel its setting names.
  if (!options.panel.empty()) {
    KLSettings::setKeyboardSwitch(options.panel == "qwerty" ? KLKeyboardSwitch::kQwertyChinese
                                                            : KLKeyboardSwitch::kNineKey);
  }
  platform::Environment::setFullAccess(!options.noFullAccess);
  // Built only after the profile, panel and full-access settings above are applied, so it starts
  // in that state.
  sim::SimKeyboard keyboard(factory, *profile, options.landscape);
  if (options.haveScript) {
    auto error = keyboard.runSteps(script.steps);
    // Ended by a signal: nothing more is said, and the program ends in order.
    if (platform::Termination::requested()) return kFailed;
    // The results are those of a script that ran: a failed step says one line, and only that.
    if (!error) {
      std::cout << keyboard.hostText() << "\n";
      for (const auto& url : keyboard.harness().openedURLs()) std::cout << "opened " << url << "\n";
      for (const auto& image : platform::PhotoAlbum::savedImages()) {
        std::cout << "saved a picture of " << image->size().width << "x" << image->size().height
                  << "\n";
      }
    }
    // The end state is painted after a failed step too: it shows where the script stopped.
    std::optional<std::string> shotFailed;
    if (!options.shot.empty())
      shotFailed = sim::writePngFile(keyboard.harness().inputView(), options.shot);
    if (error) std::cerr << "pavona sim: " << *error << "\n";
    if (shotFailed) std::cerr << "pavona sim: " << *shotFailed << "\n";
    // Either a failed step or a failed PNG write makes the exit kFailed; with neither, it is 0.
    return error || shotFailed ? kFailed : 0;
  }
  // Without --scale (0), the idiom decides: a Pad profile gets 1 pixel per point, any other
  // profile 2.
  double scale = options.scale > 0 ? options.scale
                                   : (profile->idiom == platform::UserInterfaceIdiom::Pad ? 1 : 2);
  sim::SimWindow window(keyboard, scale);
  return window.run();
}

}  // namespace pavona::tools
