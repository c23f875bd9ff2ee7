/*
 * Launches the containing application headless under a chosen device profile, opens any given
 * URLs, lets the run loop pass the wait, and can cycle the app through the background. It then
 * prints the front page as a Reading: the page's identity plus its shown lines. For each --tap
 * text it taps an alert button or a reachable view, settles background work and prints what
 * changed against the previous Reading. It can finally paint the window into a PNG. addAppCommand
 * binds the command line into the file-wide `options`, so parsing must finish before runAppCommand
 * reads it.
 */
#include "tools/pavona/AppCommand.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/KLMiaomiaomiaoViewController.h"
#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/Switch.h"
#include "platform/TableView.h"
#include "platform/TouchDriver.h"
#include "platform/ViewController.h"
#include "platform/Window.h"
#include "tools/pavona/CommandLine.h"
#include "tools/pavona/Elapsed.h"
#include "tools/pavona/HomeFolder.h"
#include "tools/pavona/sim/KeyboardFactory.h"
#include "tools/pavona/sim/PictureKeys.h"
#include "tools/pavona/sim/PngFile.h"
#include "tools/pavona/sim/ScreenReader.h"
#include "tools/pavona/sim/SimKeyboard.h"
#include "tools/pavona/sim/ViewFinder.h"

namespace pavona::tools {
namespace {

// One file-wide instance: the parser writes it and runAppCommand reads it. Defaults are the
// iphone6 profile, no wait and no taps.
struct AppOptions {
  std::string shot;
  std::string device = "iphone6";
  std::vector<std::string> urls;
  double wait = 0;
  bool background = false;
  std::vector<std::string> taps;
  bool testPage = false;
} options;

// The page in front: what the root presents, over and over, then the top of a navigation
// stack.
platform::ViewController* frontPage(platform::ViewController* page) {
  // Each step goes either to the presented page or to a navigation stack's top. For example, a
  // root that presents a navigation stack showing X gives X. The loop stops at the first page that
  // is neither presenting nor a navigation stack with a top.
  while (page != nullptr) {
    if (auto presented = page->presentedViewController()) {
      page = presented.get();
    } else if (auto* nav = dynamic_cast<platform::NavigationController*>(page);
               nav != nullptr && nav->topViewController() != nullptr) {
      page = nav->topViewController().get();
    } else {
      break;
    }
  }
  return page;
}

// What a person reads on the window: the front page's title, then everything shown, line by
// line, then the alerts over it.
struct Reading {
  const platform::ViewController* page = nullptr;
  std::vector<std::string> lines;
};

Reading readWindow(platform::Window& window) {
  window.layoutIfNeeded();
  Reading reading;
  // The page is kept only as an identity, which printChange compares.
  reading.page = frontPage(window.rootViewController().get());
  for (const sim::ShownItem& item : sim::readScreen(window, sim::pictureKeyName)) {
    reading.lines.push_back(item.kind == sim::ShownItem::Kind::Field ? "text: " + item.text
                                                                     : sim::describe(item));
  }
  for (auto& alert : platform::Alert::visibleAlerts()) {
    std::string line = "alert: " + alert->title();
    // The ": " separator appears only when both title and message are present. An alert with an
    // empty title and message "m" reads "alert: m".
    if (!alert->message().empty()) line += (alert->title().empty() ? "" : ": ") + alert->message();
    for (auto& button : alert->buttons()) line += "  [" + button + "]";
    reading.lines.push_back(line);
  }
  return reading;
}

// One item read: its first line after `lead`, the lines of a text of several under the first.
void printItem(const std::string& lead, const std::string& item) {
  // Continuation lines are indented to the width of `lead`, so "a\nb" under "  - " prints "  - a"
  // and then "    b". Text with no newline prints one line, and empty text prints `lead` alone.
  const std::string indent(lead.size(), ' ');
  std::size_t start = 0;
  for (std::size_t end; (end = item.find('\n', start)) != std::string::npos; start = end + 1)
    std::cout << (start == 0 ? lead : indent) << item.substr(start, end - start) << "\n";
  std::cout << (start == 0 ? lead : indent) << item.substr(start) << "\n";
}

void printReading(const Reading& reading) {
  const std::string title = reading.page != nullptr ? reading.page->title() : "";
  // An empty title gets a placeholder so the header line is never bare.
  std::cout << "== " << (title.empty() ? "(a page without a title)" : platform::Log::escape(title))
            << "\n";
  for (const std::string& line : reading.lines) printItem("  ", line);
}

// What a tap changed: another page is read whole; on the same page, the lines that went and
// the lines that came.
void printChange(const Reading& before, const Reading& after) {
  // Pages are compared by pointer, so even the same kind of page pushed anew is reprinted whole.
  if (before.page != after.page) {
    printReading(after);
    return;
  }
  std::vector<std::string> gone, came;
  // Multisets match duplicate lines one for one. Before [A, A, B] and after [A, C] give gone A and
  // B, and came C. Gone lines keep their old order and came lines their new order.
  std::multiset<std::string> old(before.lines.begin(), before.lines.end());
  std::multiset<std::string> now(after.lines.begin(), after.lines.end());
  for (const std::string& line : before.lines) {
    if (auto it = now.find(line); it != now.end()) {
      now.erase(it);
    } else {
      gone.push_back(line);
    }
  }
  for (const std::string& line : after.lines) {
    if (auto it = old.find(line); it != old.end()) {
      old.erase(it);
    } else {
      came.push_back(line);
    }
  }
  if (gone.empty() && came.empty()) std::cout << "  (nothing changed)\n";
  for (const std::string& line : gone) printItem("  - ", line);
  for (const std::string& line : came) printItem("  + ", line);
}

// The navigation stack on top: the root's, or the one the root presents.
platform::NavigationController* topNavigation(platform::ViewController* page) {
  // Follows only the presented chain and keeps the last navigation stack on it. Unlike frontPage,
  // it does not descend into a stack's top.
  platform::NavigationController* found = nullptr;
  for (; page != nullptr; page = page->presentedViewController().get()) {
    if (auto* nav = dynamic_cast<platform::NavigationController*>(page)) found = nav;
  }
  return found;
}

// Pushes the keyboard test page and waits for its keyboard to install its data, as the
// simulator does.
bool openTestPage(platform::Window& window) {
  auto* nav = topNavigation(window.rootViewController().get());
  if (nav == nullptr) {
    std::cerr << "pavona app: the test page opens over the settings table; finish the welcome "
                 "first (--tap 开启青岚输入法)\n";
    return false;
  }
  auto page = std::make_shared<KLMiaomiaomiaoViewController>();
  nav->pushViewController(page, false);
  // The loop always runs at least once. It stops when the keyboard is idle or two minutes have
  // passed, and the function returns true either way.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  do {
    sim::settleBackgroundWork();
    window.layoutIfNeeded();
  } while (sim::keyboardBusy(*page) && std::chrono::steady_clock::now() < deadline);
  return true;
}

// Taps the alert's button titled `text`; says which buttons there are when none is.
bool tapAlertButton(platform::Alert& alert, const std::string& text) {
  const auto& buttons = alert.buttons();
  // The first button whose title matches exactly is tapped, by its index.
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i] == text) {
      alert.tapButton(static_cast<int>(i));
      return true;
    }
  }
  std::string titles;
  for (const auto& button : buttons) titles += " [" + button + "]";
  std::cerr << "pavona app: the alert \"" << alert.title() << "\" takes every touch; tap one of"
            << titles << "\n";
  return false;
}

// What a finger taps to reach what shows `text`, scrolled into view: the control or row
// itself, or a row's switch (a finger on a row with a switch toggles the switch). Null when
// nothing a finger can reach shows it.
platform::View* tapTarget(platform::Window& window, const std::string& text) {
  platform::View* target = sim::findShowing(window, text);
  if (target == nullptr) return nullptr;
  // A table cell with a shown switch is retargeted to the switch, as a finger on that row would
  // toggle it.
  if (dynamic_cast<platform::TableViewCell*>(target) != nullptr) {
    platform::View* toggle = sim::findFirst(*target, [](platform::View& v) {
      return dynamic_cast<platform::Switch*>(&v) != nullptr && sim::isShown(v);
    });
    if (toggle != nullptr) target = toggle;
  }
  // Layout runs after scrolling so that the reachability check sees the new positions.
  sim::scrollIntoView(*target);
  window.layoutIfNeeded();
  return sim::isReachable(window, *target) ? target : nullptr;
}

}  // namespace

CLI::App* addAppCommand(CLI::App& app) {
  auto* cmd =
      app.add_subcommand("app", "Run the containing application headless and print its pages");
  cmd->add_option("--shot", options.shot, "Paint the current page into this PNG file")
      ->check(nonEmpty("a PNG file"));
  cmd->add_option("--device", options.device, "Device profile")
      ->check(oneOf(platform::deviceProfileNames(), "a device"));
  // The home folder goes into the options shared with other commands, not into this file's
  // `options`.
  cmd->add_option("--home,--app-home", commonOptions().home, kHomeFolderHelp)
      ->check(nonEmpty("a folder"));
  cmd->add_option("--url", options.urls, "Open the application with this URL after launching")
      ->check(nonEmpty("a URL"))
      ->check(kUrl);
  cmd->add_option("--wait", options.wait, "Seconds to let pass after launching (timers, prompts)")
      ->check(numberIn(0, 3600));
  cmd->add_flag("--background-cycle", options.background,
                "Go to the background and come back before printing");
  cmd->add_option("--tap", options.taps,
                  "Then tap what shows this text (a button, a row, a key); may be given again");
  cmd->add_flag("--test-page", options.testPage,
                "Before the taps, open the keyboard test page over the settings table (no row "
                "of the table leads to it)");
  return cmd;
}

int runAppCommand() {
  // A home folder that cannot be prepared fails the command before any device profile is applied.
  if (!prepareHomeFolder("app")) return kFailed;
  platform::Environment::apply(*platform::deviceProfileNamed(options.device));
  int code = 0;
  {
    const auto start = std::chrono::steady_clock::now();
    auto delegate = std::make_shared<AppDelegate>();
    platform::Application app(delegate);
    app.launch();
    for (const auto& url : options.urls) app.openURL(url);
    platform::RunLoop::main()->advance(options.wait);
    if (options.background) {
      app.enterBackground();
      app.enterForeground();
    }
    // Runs what the launch, the URLs and the background cycle left queued on the main run loop.
    platform::RunLoop::main()->runPending();
    logDone("app", "launched on " + options.device, start);

    auto window = delegate->window();
    // A failed test page sets the code, which skips the taps. The first reading and the shot still
    // happen.
    if (window && options.testPage && !openTestPage(*window)) code = kFailed;
    Reading reading;
    // Without a window nothing is printed, tapped or painted.
    if (window) {
      reading = readWindow(*window);
      printReading(reading);
    }
    if (window && code == 0 && !options.taps.empty()) {
      platform::TouchDriver fingers(window);
      for (const auto& text : options.taps) {
        window->layoutIfNeeded();
        // The last alert listed takes the tap.
        if (auto alerts = platform::Alert::visibleAlerts(); !alerts.empty()) {
          // An alert takes every touch while it is shown: only its buttons can be tapped.
          if (!tapAlertButton(*alerts.back(), text)) {
            code = kFailed;
            break;
          }
        } else if (platform::View* target = tapTarget(*window, text)) {
          fingers.tap(*target);
        } else {
          std::cerr << "pavona app: nothing a finger can tap shows \""
                    << platform::Log::escape(text) << "\"\n";
          code = kFailed;
          break;
        }
        // Background work is settled before reading, so the printed change includes what the tap
        // started.
        sim::settleBackgroundWork();
        std::cout << "> tap " << platform::Log::escape(text) << "\n";
        Reading next = readWindow(*window);
        // Each change is printed against the reading left by the previous tap, not against the
        // first page.
        printChange(reading, next);
        reading = std::move(next);
      }
    }
    // The shot is painted after all taps, with alert pictures shown, so it matches the last
    // reading.
    if (!options.shot.empty() && window) {
      window->showAlertPictures();
      window->layoutIfNeeded();
      if (auto failed = sim::writePngFile(*window, options.shot)) {
        std::cerr << "pavona app: " << *failed << "\n";
        code = kFailed;
      } else {
        std::cout << platform::Log::escape(options.shot, platform::Log::kWholePath) << "\n";
      }
    }
    app.terminate();
  }
  // Reached on failure as well: nothing inside the scope returns early.
  platform::Environment::reset();
  return code;
}

}  // namespace pavona::tools
