// The whole keyboard as the system shows it: the controller in the host harness with its
// real panels, the install cover, the quick settings overlay and the information pages.
#include <memory>
#include <string>

#include "keyboard/host/KLMoreSettingView.h"
#include "keyboard/host/KeyboardViewController.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLSettings.h"
#include "keyboard/ui/KLSizeUtil.h"
#include "platform/Alert.h"
#include "platform/AlertView.h"
#include "platform/Button.h"
#include "platform/DispatchQueue.h"
#include "platform/KeyboardHostHarness.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/SettingsStore.h"
#include "tools/pavona/scenes/Scenes.h"

namespace pavona::scenes {
namespace {

using namespace pavona::platform;

// Keeps the keyboard alive while it is painted. Background work is held on a manual queue, so
// the picture never races the data install or the expression updates; both are dropped.
struct KeyboardOwner {
  KeyboardOwner() : queue(std::make_shared<DispatchQueue>("scene-background", 1)) {
    queue->setManual(true);
    previous = DispatchQueue::setGlobal(queue);
  }
  ~KeyboardOwner() {
    harness.reset();
    DispatchQueue::setGlobal(previous);
  }
  std::shared_ptr<DispatchQueue> queue;
  std::shared_ptr<DispatchQueue> previous;
  std::unique_ptr<KeyboardHostHarness> harness;
};

struct Shown {
  ScenePicture picture;
  KeyboardViewController* controller;
};

// The keyboard as first shown with the panel choice `choice`; with `installed` the data
// count as installed (the cover is taken away as the finished install would).
Shown keyboard(KLKeyboardSwitch choice, bool installed = true) {
  KLDeviceUtil::resetForTesting();
  KLSizeUtil::setHostState({});
  KLSettings::setKeyboardSwitch(choice);
  Environment::setFullAccess(false);
  const Orientation orientation = Environment::orientation();
  auto owner = std::make_shared<KeyboardOwner>();
  owner->harness = std::make_unique<KeyboardHostHarness>(
      [] { return std::make_shared<KeyboardViewController>(); }, Environment::profile());
  Environment::setOrientation(orientation);
  owner->harness->start();
  auto& controller = static_cast<KeyboardViewController&>(owner->harness->controller());
  if (installed) controller.cleanUp();
  owner->harness->settle();
  KeyboardHostHarness* harness = owner->harness.get();
  return {{harness->controllerPtr()->viewPtr(), owner,
           [harness](Orientation orientation) { harness->rotate(orientation); }},
          &controller};
}

ScenePicture quickSettings(KLKeyboardSwitch choice) {
  Shown shown = keyboard(choice);
  auto key = Button::create();
  shown.controller->settingClicked(key.get());
  return shown.picture;
}

// The contacts offer as the system shows it: an alert over the keyboard.
ScenePicture contactsOffer() {
  Alert::reset();
  Shown shown = keyboard(KLKeyboardSwitch::kNineKey);
  shown.controller->showContactsOffer();
  auto& root = shown.controller->view();
  for (const auto& alert : Alert::visibleAlerts())
    root.addSubview(AlertView::forAlert(alert, root.bounds()));
  root.layoutIfNeeded();
  return shown.picture;
}

ScenePicture morePage(int row) {
  KLDeviceUtil::resetForTesting();
  const Rect app = Screen::main().applicationFrame();
  auto page = std::make_shared<KLMoreSettingView>(Rect{0, 0, app.width(), app.height()});
  page->layoutIfNeeded();
  if (row >= 0) page->didSelectRow(page->settingTableView(), {0, row});
  settlePictureWork();
  return {page, nullptr};
}

}  // namespace

void registerControllerScenes(SceneRegistry& registry) {
  // The controller picks the panel for the device it runs on, so its scenes are for every
  // device; "-landscape" ones turned, and those with such a sibling upright.
  using Turned = SceneOrientations;
  auto on = [&](Scene scene, Turned turned = Turned::Both) {
    registry.add(std::move(scene).onlyIn(turned));
  };
  on({"host/keyboard-ninekey", "The keyboard as first shown: the nine-key panel",
      [] { return keyboard(KLKeyboardSwitch::kNineKey).picture; }},
     Turned::Portrait);
  registry.add(Scene{"host/keyboard-ninekey-small", "The nine-key keyboard on a 568-point phone",
                     [] { return keyboard(KLKeyboardSwitch::kNineKey).picture; }, "iphone5"}
                   .onlyOn({"iphone5"}));
  on({"host/keyboard-ninekey-landscape", "The nine-key keyboard turned",
      [] { return keyboard(KLKeyboardSwitch::kNineKey).picture; }, "iphone6", true},
     Turned::Landscape);
  on({"host/keyboard-26key", "The keyboard as first shown: the 26-key panel",
      [] { return keyboard(KLKeyboardSwitch::kQwertyChinese).picture; }},
     Turned::Portrait);
  registry.add(Scene{"host/keyboard-26key-small", "The 26-key keyboard on a 568-point phone",
                     [] { return keyboard(KLKeyboardSwitch::kQwertyChinese).picture; }, "iphone5"}
                   .onlyOn({"iphone5"}));
  registry.add(Scene{"host/keyboard-26key-plus", "The 26-key keyboard on a 736-point phone",
                     [] { return keyboard(KLKeyboardSwitch::kQwertyChinese).picture; },
                     "iphone6plus"}
                   .onlyOn({"iphone6plus"}));
  on({"host/keyboard-26key-landscape", "The 26-key keyboard turned",
      [] { return keyboard(KLKeyboardSwitch::kQwertyChinese).picture; }, "iphone6", true},
     Turned::Landscape);
  on({"host/keyboard-26key-english", "The 26-key keyboard left in English",
      [] { return keyboard(KLKeyboardSwitch::kEnglishFromQwerty).picture; }});
  registry.add(Scene{"host/keyboard-app-on-tablet", "A phone application's keyboard on a tablet",
                     [] { return keyboard(KLKeyboardSwitch::kNineKey).picture; }, "iphoneapponipad"}
                   .onlyOn({"iphoneapponipad"}));
  registry.add(Scene{"host/keyboard-tablet", "The keyboard on a full-size tablet",
                     [] { return keyboard(KLKeyboardSwitch::kNineKey).picture; }, "ipad"}
                   .onlyOn({"ipad"}));
  on({"host/install-cover", "The cover while the data files are installed",
      [] { return keyboard(KLKeyboardSwitch::kNineKey, false).picture; }});
  on({"host/contacts-alert", "The offer to import the contacts over the keyboard", contactsOffer});
  on({"host/quick-settings", "The quick settings overlay over the nine-key panel",
      [] { return quickSettings(KLKeyboardSwitch::kNineKey); }},
     Turned::Portrait);
  on({"host/quick-settings-26key", "The quick settings overlay over the 26-key panel",
      [] { return quickSettings(KLKeyboardSwitch::kQwertyChinese); }, "iphone5"});
  on({"host/quick-settings-landscape", "The quick settings overlay, phone turned",
      [] { return quickSettings(KLKeyboardSwitch::kNineKey); }, "iphone6", true},
     Turned::Landscape);
  registry.add(Scene{"host/quick-settings-tablet", "The quick settings overlay on a tablet",
                     [] { return quickSettings(KLKeyboardSwitch::kNineKey); }, "ipad"}
                   .onlyOn(tabletDevices()));
  on({"host/info-page", "The more-settings page with its three rows", [] { return morePage(-1); }});
  on({"host/info-agreement", "The service agreement page", [] { return morePage(0); }});
  on({"host/info-feedback", "The feedback page", [] { return morePage(1); }});
  on({"host/info-about", "The about page with the version and build", [] { return morePage(2); }});
}

}  // namespace pavona::scenes
