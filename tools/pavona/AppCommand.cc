#include "tools/pavona/AppCommand.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <cxxabi.h>

#include "app/AppDelegate.h"
#include "app/KLMiaomiaomiaoViewController.h"
#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/FileManager.h"
#include "platform/Renderer.h"
#include "platform/RunLoop.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/TextView.h"
#include "platform/TouchDriver.h"
#include "platform/ViewController.h"
#include "platform/Window.h"
#include "tools/pavona/sim/KeyboardFactory.h"
#include "tools/pavona/sim/SimKeyboard.h"
#include "tools/pavona/sim/ViewFinder.h"

namespace pavona::tools {
namespace {

struct AppOptions {
  std::string shot;
  std::string device = "iphone6";
  std::string home;
  std::vector<std::string> urls;
  double wait = 0;
  bool background = false;
  std::vector<std::string> taps;
  bool testPage = false;
} options;

std::string className(const platform::ViewController& page) {
  const char* mangled = typeid(page).name();
  int status = 0;
  char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : mangled;
  std::free(name);
  if (auto pos = out.rfind("::"); pos != std::string::npos) out = out.substr(pos + 2);
  return out;
}

void printPage(const platform::ViewController& page, int depth) {
  std::cout << std::string(2 * depth, ' ') << className(page);
  if (!page.title().empty()) std::cout << "  \"" << page.title() << "\"";
  std::cout << "\n";
}

// The window's pages: the root, a navigation stack's pages, then what each presents.
void printStack(const std::shared_ptr<platform::ViewController>& root, int depth) {
  if (!root) return;
  printPage(*root, depth);
  if (auto nav = std::dynamic_pointer_cast<platform::NavigationController>(root)) {
    for (auto& page : nav->viewControllers()) printStack(page, depth + 1);
  }
  if (auto presented = root->presentedViewController()) {
    std::cout << std::string(2 * depth + 2, ' ') << "presents:\n";
    printStack(presented, depth + 2);
  }
}

// The navigation stack on top: the root's, or the one the root presents.
platform::NavigationController* topNavigation(platform::ViewController* page) {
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
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  do {
    sim::settleBackgroundWork();
    window.layoutIfNeeded();
  } while (sim::keyboardBusy(*page) && std::chrono::steady_clock::now() < deadline);
  return true;
}

// What the shown text views hold (the test page's echo among them).
void printTextViews(platform::View& root) {
  sim::findFirst(root, [](platform::View& v) {
    auto* text = dynamic_cast<platform::TextView*>(&v);
    if (text == nullptr) return false;
    for (const platform::View* up = &v; up != nullptr; up = up->superview()) {
      if (up->isHidden() || up->alpha() <= 0.01) return false;
    }
    std::cout << "text: " << text->text() << "\n";
    return false;
  });
}

}  // namespace

CLI::App* addAppCommand(CLI::App& app) {
  auto* cmd =
      app.add_subcommand("app", "Run the containing application headless and print its pages");
  cmd->add_option("--shot", options.shot, "Paint the current page into this PNG file");
  cmd->add_option("--device", options.device, "Device profile")
      ->check(CLI::IsMember(platform::deviceProfileNames()));
  cmd->add_option("--app-home", options.home,
                  "Home folder shared with the keyboard (default $PAVONA_HOME or ~/.pavona)");
  cmd->add_option("--url", options.urls, "Open the application with this URL after launching");
  cmd->add_option("--wait", options.wait, "Seconds to let pass after launching (timers, prompts)");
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
  if (!options.home.empty()) platform::FileManager::setHomeDirectory(options.home);
  platform::Environment::apply(*platform::deviceProfileNamed(options.device));
  int code = 0;
  {
    auto delegate = std::make_shared<AppDelegate>();
    platform::Application app(delegate);
    app.launch();
    for (const auto& url : options.urls) app.openURL(url);
    platform::RunLoop::main()->advance(options.wait);
    if (options.background) {
      app.enterBackground();
      app.enterForeground();
    }
    platform::RunLoop::main()->runPending();

    auto window = delegate->window();
    if (window && options.testPage && !openTestPage(*window)) code = 2;
    if (window && code == 0 && !options.taps.empty()) {
      platform::TouchDriver fingers(window);
      for (const auto& text : options.taps) {
        window->layoutIfNeeded();
        platform::View* target = sim::findShowing(*window, text);
        if (target == nullptr) {
          std::cerr << "pavona app: nothing shows \"" << text << "\"\n";
          code = 2;
          break;
        }
        sim::scrollIntoView(*target);
        window->layoutIfNeeded();
        fingers.tap(*target);
        sim::settleBackgroundWork();
      }
    }
    printStack(window ? window->rootViewController() : nullptr, 0);
    if (window) printTextViews(*window);
    for (auto& alert : platform::Alert::visibleAlerts()) {
      std::cout << "alert: " << (alert->title().empty() ? alert->message() : alert->title());
      for (auto& b : alert->buttons()) std::cout << "  [" << b << "]";
      std::cout << "\n";
    }
    if (!options.shot.empty() && window) {
      window->showAlertPictures();
      window->layoutIfNeeded();
      if (platform::Renderer::writePng(*window, options.shot))
        std::cout << options.shot << "\n";
      else
        code = 1;
    }
    app.terminate();
  }
  platform::Environment::reset();
  return code;
}

}  // namespace pavona::tools
