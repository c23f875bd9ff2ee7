/*
 * Registers the application's scenes. Each one builds a window, runs pending main-loop work, lays
 * the window out and returns it with an owner that keeps the window, its controllers and any
 * application alive while the picture lives. rootPicture makes a page the window's root.
 * pushedPicture pushes a page over a navigation stack rooted at the settings table.
 * launchedPicture launches the application through its delegate and plays steps on it. Settings
 * written through KLSettings and Environment before a page is built choose what it shows.
 */
#include <memory>
#include <string>

#include "app/AppDelegate.h"
#include "app/FirstLaunchViewController.h"
#include "app/KLAbountViewController.h"
#include "app/KLContractViewController.h"
#include "app/KLFeedbackViewController.h"
#include "app/KLGuideViewController.h"
#include "app/KLMiaomiaomiaoViewController.h"
#include "app/KLPhoneImportViewController.h"
#include "app/KLPromoteViewController.h"
#include "app/KLSettingTableViewController.h"
#include "app/KLUserExperienceController.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLSettings.h"
#include "keyboard/ui/KLSizeUtil.h"
#include "platform/Application.h"
#include "platform/DispatchQueue.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/SettingsStore.h"
#include "platform/ViewController.h"
#include "platform/Window.h"
#include "tools/pavona/scenes/Scenes.h"

namespace pavona::scenes {
namespace {

using namespace pavona::platform;

// Everything a picture of the application keeps alive while it is painted.
struct Running {
  std::shared_ptr<AppDelegate> delegate;
  std::unique_ptr<Application> app;
  std::shared_ptr<Window> window;
  std::shared_ptr<ViewController> root;
  // Releases in a fixed order rather than reverse declaration order: the window before the root
  // controller, then the application, then its delegate.
  ~Running() {
    window.reset();
    root.reset();
    app.reset();
    delegate.reset();
  }
};

// Runs the main loop's pending work before alerts are drawn and layout runs, so both see the
// settled state. The returned owner is `running` itself, so everything it holds lives as long as
// the picture.
ScenePicture picture(const std::shared_ptr<Running>& running) {
  RunLoop::main()->runPending();
  running->window->showAlertPictures();
  running->window->layoutIfNeeded();
  return {running->window, running};
}

// `page` as the window's root.
ScenePicture rootPicture(std::shared_ptr<ViewController> page) {
  auto running = std::make_shared<Running>();
  running->root = page;
  // The window fills the main screen's bounds, so the page is laid out at the device's full size.
  running->window = std::make_shared<Window>(Screen::main().bounds());
  running->window->setRootViewController(page);
  running->window->makeKeyAndVisible();
  return picture(running);
}

// The settings table with `page` pushed over it (none: the table itself).
ScenePicture pushedPicture(std::shared_ptr<ViewController> page) {
  // The settings table is always the stack's bottom, so a pushed page shows with a back item.
  auto nav =
      std::make_shared<NavigationController>(std::make_shared<KLSettingTableViewController>());
  auto running = std::make_shared<Running>();
  running->root = nav;
  running->window = std::make_shared<Window>(Screen::main().bounds());
  running->window->setRootViewController(nav);
  running->window->makeKeyAndVisible();
  // The push is unanimated so that `page` is on top at once. A null `page` leaves the table as the
  // top page.
  if (page) nav->pushViewController(page, false);
  settlePictureWork();
  return picture(running);
}

// The keyboard test page pushed over the settings table with the panel choice `choice`, its
// keyboard's data counted as installed. Background work is held on a
// manual queue and dropped, so the picture never races the data install or the expression updates.
ScenePicture testPagePicture(KLKeyboardSwitch choice) {
  // Owns the picture and the swapped-in queue together. The destructor drops the picture first,
  // then puts the previous global queue back, so the page is released while the manual queue is
  // still the global one.
  struct Held {
    std::shared_ptr<DispatchQueue> queue;
    std::shared_ptr<DispatchQueue> previous;
    std::shared_ptr<void> picture;
    ~Held() {
      picture.reset();
      DispatchQueue::setGlobal(previous);
    }
  };
  auto held = std::make_shared<Held>();
  held->queue = std::make_shared<DispatchQueue>("scene-background", 1);
  // In manual mode, queued work runs only when asked, and nothing here asks, so it is dropped with
  // the queue.
  held->queue->setManual(true);
  // setGlobal returns the queue it replaces, which is kept so the destructor can restore it.
  held->previous = DispatchQueue::setGlobal(held->queue);
  // Device, host size, access and panel choice are all set before the page is built.
  KLDeviceUtil::resetForTesting();
  KLSizeUtil::setHostState({});
  Environment::setFullAccess(false);
  KLSettings::setKeyboardSwitch(choice);
  auto page = std::make_shared<KLMiaomiaomiaoViewController>();
  ScenePicture shot = pushedPicture(page);
  // Counts the keyboard's data as installed, as the note above says.
  page->cleanUp();
  // A phrase the panel committed, as the echo shows it.
  page->twentySixKeyBoardClicked("你好");
  // Lays out again after the commit so the echo is in the picture.
  shot.root->layoutIfNeeded();
  // The returned owner is `held`, which in turn keeps the pushed picture's owner alive.
  held->picture = shot.owner;
  return {shot.root, held};
}

// The application launched after its first run, then `then` played on it.
template <typename Then>
ScenePicture launchedPicture(Then then) {
  auto running = std::make_shared<Running>();
  running->delegate = std::make_shared<AppDelegate>();
  running->app = std::make_unique<Application>(running->delegate);
  // The first-launch flag is written as "NO" before launch, so the launch takes the path after the
  // first run.
  SettingsStore::appGroup()->setString("NO", KLSettings::kIsFirstLaunched);
  running->app->launch();
  then(*running);
  // The window is read from the delegate only after launch and `then`, because the delegate
  // provides it.
  running->window = running->delegate->window();
  return picture(running);
}

// The welcome pages pick their pictures by the page's height, so one scene a page shows each
// device's own set.
void addWelcomePages(SceneRegistry& registry) {
  // There are four welcome pages, and page n becomes scene "app/welcome-n".
  for (int page = 1; page <= 4; ++page) {
    registry.add(
        {"app/welcome-" + std::to_string(page),
         "First-launch page " + std::to_string(page) + " (check box and start button on the last)",
         [page] {
           auto welcome = std::make_shared<FirstLaunchViewController>();
           auto shot = rootPicture(welcome);
           double w = welcome->view().bounds().width();
           // Scrolls one view width per page; for example, page 3 on a 375-point-wide view sits at
           // offset 750.
           welcome->scrollView()->setContentOffset({(page - 1) * w, 0});
           // The last page lies off this picture; its buttons would count as
           // labels off screen.
           if (page < 4) welcome->btnStart()->superview()->setHidden(true);
           return shot;
         }});
  }
}

}  // namespace

void registerAppScenes(SceneRegistry& registry) {
  addWelcomePages(registry);
  registry.add({"app/settings", "The settings table with the key-sound switch on", [] {
                  // The switch is set before the table is built, so the table shows it on.
                  KLSettings::setKeyClicksOn(true);
                  return pushedPicture(nullptr);
                }});
  registry.add({"app/guide", "Enable-keyboard guide at the top of its picture",
                [] { return pushedPicture(std::make_shared<KLGuideViewController>()); }});
  registry.add({"app/guide-last", "Enable-keyboard guide scrolled to its last screen", [] {
                  auto guide = std::make_shared<KLGuideViewController>();
                  guide->setScrollToLast(true);
                  return pushedPicture(guide);
                }});
  registry.add({"app/contacts-import", "Contacts-import guide with its instructions",
                [] { return pushedPicture(std::make_shared<KLPhoneImportViewController>()); }});
  registry.add({"app/contacts-import-done", "Contacts-import guide after the import", [] {
                  // Importing is marked done before the page is built, so the page opens in its
                  // after-import state.
                  KLSettings::setContactsImport(KLContactsImport::kImported);
                  return pushedPicture(std::make_shared<KLPhoneImportViewController>());
                }});
  registry.add({"app/share", "Share page pushed from the settings table",
                [] { return pushedPicture(KLSettingTableViewController::makeSharePage()); }});
  registry.add({"app/plan", "User-experience plan page, in the plan", [] {
                  KLSettings::setUserExperienceJoined(true);
                  return pushedPicture(std::make_shared<KLUserExperienceController>());
                }});
  // No join flag is set here, unlike the scene above, so the page opens outside the plan and shows
  // the consent alert.
  registry.add({"app/plan-consent", "User-experience plan page out of the plan: the consent alert",
                [] { return pushedPicture(std::make_shared<KLUserExperienceController>()); }});
  registry.add({"app/agreement", "Service agreement page",
                [] { return pushedPicture(std::make_shared<KLContractViewController>()); }});
  registry.add({"app/feedback", "Feedback page (the form itself is on the server)",
                [] { return pushedPicture(std::make_shared<KLFeedbackViewController>()); }});
  registry.add({"app/about", "About page: icon, version and the underlined web site",
                [] { return pushedPicture(std::make_shared<KLAbountViewController>()); }});
  registry.add({"app/test-page",
                "Keyboard test page: the echo of a commit over the keyboard's panel",
                [] { return testPagePicture(KLKeyboardSwitch::kNineKey); }});
  registry.add({"app/test-page-26key", "Keyboard test page over the keyboard's 26-key panel",
                [] { return testPagePicture(KLKeyboardSwitch::kQwertyChinese); }});
  registry.add({"app/promotion", "Promotion page presented in its own navigation stack", [] {
                  return rootPicture(std::make_shared<NavigationController>(
                      std::make_shared<KLPromoteViewController>()));
                }});
  registry.add({"app/reminder-alert", "Full-access reminder on coming back to the foreground", [] {
                  return launchedPicture([](Running& r) {
                    // Going to the background and back to the foreground is what brings up the
                    // full-access reminder.
                    r.app->enterBackground();
                    r.app->enterForeground();
                  });
                }});
  registry.add(
      {"app/rating-alert", "Rating prompt ten seconds after the keyboard opened the app", [] {
         return launchedPicture([](Running& r) {
           // Opening the home URL stands for the keyboard opening the app. Advancing the main loop
           // by 10 then reaches the prompt ten seconds later.
           r.app->openURL("pavonaKeyBoard://home");
           RunLoop::main()->advance(10);
         });
       }});
  registry.add({"app/key-sound-alert", "First change of the key-sound switch", [] {
                  return launchedPicture([](Running& r) {
                    // The top of the delegate's navigation stack is expected to be the settings
                    // table.
                    auto settings = std::dynamic_pointer_cast<KLSettingTableViewController>(
                        r.delegate->nav()->topViewController());
                    // Row 1 of section 0 holds the key-sound switch, found through the cell's
                    // accessory view.
                    auto cell = settings->tableView().cellForRow({0, 1});
                    auto* sw = dynamic_cast<Switch*>(cell->accessoryView().get());
                    sw->setOn(true);
                    // setOn only changes the switch. The table's handler is then called as a tap
                    // would, and this first change brings up the alert.
                    settings->updateSwitchAtIndexPath(*sw);
                  });
                }});
}

}  // namespace pavona::scenes
