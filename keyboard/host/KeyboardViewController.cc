#include "keyboard/host/KeyboardViewController.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

#include "keyboard/data/HanziToPinyin.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/expressions/KLEmojiView.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLPalette.h"
#include "keyboard/ui/KLSettings.h"
#include "keyboard/ui/KLSizeUtil.h"
#include "platform/Analytics.h"
#include "platform/Bundle.h"
#include "platform/DispatchQueue.h"
#include "platform/FileManager.h"
#include "platform/Log.h"
#include "platform/Screen.h"
#include "platform/SettingsStore.h"

#ifndef PAVONA_KEYBOARD_ANALYTICS_KEY
#define PAVONA_KEYBOARD_ANALYTICS_KEY "keyboard-analytics-key"
#endif

namespace pavona {
namespace {

using platform::LayoutAttribute;
using platform::LayoutConstraint;
using platform::LayoutRelation;
using platform::Log;
using platform::SettingsStore;

constexpr const char* kLogArea = "keyboard";

// The controller the class operations answer for: the one whose view loaded last.
platform::TrackedRef<KeyboardViewController>& running() {
  static platform::TrackedRef<KeyboardViewController> controller;
  return controller;
}

// The seconds since the controller was made, measured forwards: a time is never negative.
void logTime(const char* what, std::chrono::steady_clock::time_point since) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
  char line[96];
  std::snprintf(line, sizeof line, "%s :%f", what, seconds);
  Log::debug(kLogArea, line);
}

}  // namespace

KeyboardViewController::KeyboardViewController()
    : KeyboardViewController(KLPanelFactory::standard()) {}

KeyboardViewController::KeyboardViewController(KLPanelFactory panels)
    : panels_(std::move(panels)), date_(std::chrono::steady_clock::now()) {}

KeyboardViewController::~KeyboardViewController() {
  // Gone for the exchanges it started first, so that they stop rather than being waited for.
  untrack();
  work_.stop();
}

// ---- Start-up --------------------------------------------------------------------------

void KeyboardViewController::viewDidLoad() {
  InputViewController::viewDidLoad();
  logTime("view did load time", date_);

  running() = this;
  KLSizeUtil::setHostState(
      {&KeyboardViewController::landscape, &KeyboardViewController::isIphoneAppOnIpad});
  KLSizeUtil::setInputViewSize(&KeyboardViewController::currentInputViewHeight,
                               &KeyboardViewController::currentInputViewWidth);

  KLPanelState initial = KLPanelState::kNineKey;
  // A build without the tablet panel gives the tablet the phone panels.
  if (KLDeviceUtil::tabletIdiom() && panels_.tablet) {
    initial = KLPanelState::kTablet;
  } else if (KLSettings::keyboardSwitch() != KLKeyboardSwitch::kNineKey) {
    initial = KLPanelState::kQwerty;
  }
  setState(initial);
  logTime("set state time", date_);
  // With the data in place the panel's data start to load now, while the view is made and
  // shown: a key typed as soon as the keyboard appears waits for the dictionary alone.
  if (KLResourceManager::sharedManager()->isDateNew()) warmUpPanel();

  // The system asks every keyboard for a way to the next one; ours has its globe key, so
  // this button stays hidden.
  nextKeyboardButton_ = platform::Button::create(platform::ButtonType::System);
  nextKeyboardButton_->setTitle(std::string("Title for 'Next Keyboard' button"));
  nextKeyboardButton_->sizeToFit();
  nextKeyboardButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
  nextKeyboardButton_->addTarget(
      this, platform::ControlEventTouchUpInside,
      [this](platform::Control&, const platform::Event*) { advanceToNextInputMode(); });
  nextKeyboardButton_->setHidden(true);
  auto root = viewPtr();
  root->addSubview(nextKeyboardButton_);
  // Its fitted size, kept as its own size constraints; the view places it at its corner.
  const platform::Size fitted = nextKeyboardButton_->frame().size;
  nextKeyboardButton_->addConstraint(
      LayoutConstraint::make(nextKeyboardButton_, LayoutAttribute::Width, LayoutRelation::Equal,
                             nullptr, LayoutAttribute::NotAnAttribute, 0, fitted.width));
  nextKeyboardButton_->addConstraint(
      LayoutConstraint::make(nextKeyboardButton_, LayoutAttribute::Height, LayoutRelation::Equal,
                             nullptr, LayoutAttribute::NotAnAttribute, 0, fitted.height));
  root->addConstraint(LayoutConstraint::make(nextKeyboardButton_, LayoutAttribute::Left,
                                             LayoutRelation::Equal, root, LayoutAttribute::Left, 1,
                                             0));
  root->addConstraint(LayoutConstraint::make(nextKeyboardButton_, LayoutAttribute::Bottom,
                                             LayoutRelation::Equal, root, LayoutAttribute::Bottom,
                                             1, 0));

  if (KLResourceManager::isOpenAccessGranted()) {
    auto group = SettingsStore::appGroup();
    group->setBool(true, KLSettings::kSharedTag);
    group->synchronize();
  }

  HanziToPinyin::shared()->loadTables();
  isIphoneAppOnIpad_ = false;

  platform::Analytics::startWithAppkey(PAVONA_KEYBOARD_ANALYTICS_KEY, 1);
  platform::Analytics::setAppVersion(platform::Bundle::main()->shortVersionString());

  if (KLDeviceUtil::tabletIdiom()) {
    root->setBackgroundColor(platform::Color::clear());
  } else {
    root->setBackgroundColor(KLPalette::kPanelBackground);
  }
  logTime("view did load finish time", date_);

  if (KLSettings::userExperienceJoined()) upLoadUserDict(work());
}

void KeyboardViewController::viewDidAppear(bool animated) {
  InputViewController::viewDidAppear(animated);
  logTime("viewDidAppear begin time", date_);

  const double width = view().bounds().width();
  isIphoneAppOnIpad_ = width != platform::Screen::main().bounds().width();
  if (KLDeviceUtil::tabletIdiom() && width == 480) isIphoneAppOnIpad_ = true;

  resetLayout();

  appeared_ = true;
  if (!KLResourceManager::sharedManager()->isDateNew()) startInstall();
  // The data are in place: load what the first keystroke needs while the user looks (done
  // already when the view loaded with them).
  if (!installing_) warmUpPanel();

  if (KLSettings::contactsImport() == KLContactsImport::kNotAsked &&
      KLResourceManager::isOpenAccessGranted()) {
    showContactsOffer();
  }
  logTime("viewDidAppear end time", date_);

  KLEmojiView::updateEmojiPlist(this, work());
}

// ---- Data install ------------------------------------------------------------------------

void KeyboardViewController::startInstall() {
  // One install at a time: an appearance while it runs joins it and its one cover.
  if (installing_) return;
  installing_ = true;
  loadView_ = std::make_shared<KLLoadingView>(view().bounds());
  view().addSubview(loadView_);

  // The data go into the home in use now, or nowhere once it has been replaced. The panel's
  // loads come after it in the start: opening the decoder meanwhile would only fail.
  start_.then(platform::DispatchQueue::global(), [home = platform::FileManager::homeDirectory()] {
    try {
      if (platform::FileManager::homeDirectory() == home)
        KLResourceManager::sharedManager()->transferResources();
    } catch (const std::exception& e) {
      Log::error(kLogArea, std::string("data install failed: ") + e.what());
    } catch (...) {
      Log::error(kLogArea, "data install failed");
    }
  });
  // The cover goes whatever the outcome; the next appearance checks the data again.
  start_.then(nullptr, [this] { cleanUp(); });
}

void KeyboardViewController::cleanUp() {
  if (!std::exchange(installing_, false)) return;
  if (loadView_) loadView_->removeFromSuperview();
  // What loaded before the install may have been replaced by it.
  warmedPanels_.clear();
  if (appeared_) warmUpPanel();
}

// ---- Panels ------------------------------------------------------------------------------

void KeyboardViewController::addPanel(KLPanel* panel) {
  if (panel == nullptr) return;
  view().addSubview(panel->view());
}

void KeyboardViewController::removePanel(KLPanel* panel) {
  if (panel == nullptr) return;
  if (panel->view()->superview() == nullptr) return;
  // One decoder serves every panel: a composition left behind would be chosen from stale.
  panel->endComposition();
  panel->view()->removeFromSuperview();
}

void KeyboardViewController::setState(KLPanelState state) {
  if (state == state_) return;
  state_ = state;
  switch (state) {
    case KLPanelState::kTablet:
      removePanel(qwertyKeyboardView_.get());
      removePanel(nineKeyboardView_.get());
      addPanel(&iPadKeyboardView());
      break;
    case KLPanelState::kQwerty:
      removePanel(nineKeyboardView_.get());
      removePanel(iPadKeyboardView_.get());
      addPanel(&qwertyKeyboardView());
      break;
    case KLPanelState::kNineKey:
      removePanel(qwertyKeyboardView_.get());
      removePanel(iPadKeyboardView_.get());
      addPanel(&nineKeyboardView());
      break;
    case KLPanelState::kNone:
      break;
  }
  if (appeared_ && !installing_) warmUpPanel();
}

KLPanel* KeyboardViewController::installedPanel() const {
  switch (state_) {
    case KLPanelState::kNineKey:
      return nineKeyboardView_.get();
    case KLPanelState::kQwerty:
      return qwertyKeyboardView_.get();
    case KLPanelState::kTablet:
      return iPadKeyboardView_.get();
    case KLPanelState::kNone:
      break;
  }
  return nullptr;
}

void KeyboardViewController::warmUpPanel() {
  KLPanel* panel = installedPanel();
  if (panel == nullptr ||
      std::find(warmedPanels_.begin(), warmedPanels_.end(), panel) != warmedPanels_.end())
    return;
  warmedPanels_.push_back(panel);
  panel->warmUp(start_);
}

namespace {
platform::Rect panelFrame() {
  return {0, 0, KeyboardViewController::currentInputViewWidth(),
          KeyboardViewController::lowHeight(false, true)};
}
}  // namespace

KLNineKeyPanel& KeyboardViewController::nineKeyboardView() {
  if (!nineKeyboardView_) nineKeyboardView_ = panels_.nineKey(panelFrame());
  nineKeyboardView_->setDelegate(this);
  return *nineKeyboardView_;
}

KLQwertyPanel& KeyboardViewController::qwertyKeyboardView() {
  if (!qwertyKeyboardView_) qwertyKeyboardView_ = panels_.qwerty(panelFrame());
  qwertyKeyboardView_->setDelegate(this);
  return *qwertyKeyboardView_;
}

KLTabletPanel& KeyboardViewController::iPadKeyboardView() {
  if (!iPadKeyboardView_) iPadKeyboardView_ = panels_.tablet(panelFrame(), this);
  iPadKeyboardView_->setDelegate(this);
  return *iPadKeyboardView_;
}

// ---- Class operations ----------------------------------------------------------------------

bool KeyboardViewController::isIphoneAppOnIpad() {
  auto* controller = running().get();
  return controller != nullptr && controller->isIphoneAppOnIpad_;
}

bool KeyboardViewController::landscape() {
  const platform::Rect b = platform::Screen::main().bounds();
  return b.width() > b.height();
}

double KeyboardViewController::currentInputViewHeight() {
  auto* controller = running().get();
  if (controller == nullptr || !controller->isViewLoaded()) return 0;
  return controller->view().bounds().height();
}

double KeyboardViewController::currentInputViewWidth() {
  auto* controller = running().get();
  if (controller == nullptr || !controller->isViewLoaded()) return 0;
  return controller->view().bounds().width();
}

}  // namespace pavona
