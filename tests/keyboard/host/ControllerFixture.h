/*
 * Runs the keyboard controller inside a host harness whose panel factories build recording fakes
 * instead of real panels. Every fake appends short lines to the fixture's shared CallLog, and
 * stores what the controller set on it in public fields that tests read back. The constructor
 * installs two manual queues as the global and settings queues and resets the platform singletons.
 * makeHost or start must run before controller() or host(), since both dereference host_. The
 * destructor drops the harness before it unsets the queues.
 */
#pragma once
// The keyboard controller in the host harness, with stand-in panels that record what the
// controller asked of them, and manual background queues so that nothing runs behind the
// test's back.

#include <memory>
#include <string>
#include <vector>

#include "keyboard/host/KLKeyboardPanels.h"
#include "keyboard/host/KLSettingsQueue.h"
#include "keyboard/host/KeyboardViewController.h"
#include "platform/AddressBook.h"
#include "platform/Alert.h"
#include "platform/Analytics.h"
#include "platform/DispatchQueue.h"
#include "platform/KeyboardHostHarness.h"
#include "platform/SettingsStore.h"
#include "platform/UrlOpener.h"
#include "tests/keyboard/host/HostFixture.h"

namespace pavona {

/// What the stand-in panels were asked, in order, as short lines ("nine landscape 1").
using CallLog = std::vector<std::string>;

class FakeNinePanel : public KLNineKeyPanel {
 public:
  // The log is held by reference, so it must outlive the panel; the fixture declares log_ before
  // its panel pointers, so log_ is destroyed after them.
  FakeNinePanel(platform::Rect frame, CallLog& log)
      : view_(std::make_shared<platform::View>(frame)), log_(log) {}
  std::shared_ptr<platform::View> view() override { return view_; }
  void setDelegate(platform::TrackedRef<KLKeyboardDelegate> d) override { delegate = d; }
  void setOkButtonTitle(const std::string& t) override { title = t; }
  // std::to_string of a bool gives "1" or "0", so a turn to landscape logs "nine landscape 1".
  void setLandscape(bool l) override { log_.push_back("nine landscape " + std::to_string(l)); }
  // The status is kept and logged as its integer value, so status() can round-trip it; a status
  // whose value is 2 logs "nine status 2".
  void setStatus(NineKeyStatus s) override {
    statusValue = static_cast<int>(s);
    log_.push_back("nine status " + std::to_string(statusValue));
  }
  NineKeyStatus status() const override { return static_cast<NineKeyStatus>(statusValue); }
  // Counts the calls so that tests can check how many compositions the controller ended.
  void endComposition() override { ++endings; }
  void warmUp(platform::StepSequence&) override { ++warmUps; }
  KLCandidateCollectionViewType candidateCollectionViewType() const override { return listType; }

  platform::TrackedRef<KLKeyboardDelegate> delegate;
  std::string title;
  int statusValue = 0;
  KLCandidateCollectionViewType listType = KLCandidateCollectionViewType::kMainBar;
  int endings = 0;  // compositions ended
  int warmUps = 0;

 private:
  std::shared_ptr<platform::View> view_;
  CallLog& log_;
};

class FakeQwertyPanel : public KLQwertyPanel {
 public:
  FakeQwertyPanel(platform::Rect frame, CallLog& log)
      : view_(std::make_shared<platform::View>(frame)), log_(log) {}
  std::shared_ptr<platform::View> view() override { return view_; }
  void setDelegate(platform::TrackedRef<KLKeyboardDelegate> d) override { delegate = d; }
  void setOkButtonTitle(const std::string& t) override { title = t; }
  void setCurrentLandscape(bool l) override {
    log_.push_back("qwerty landscape " + std::to_string(l));
  }
  void initToEnglish() override { log_.push_back("qwerty initToEnglish"); }
  void initToChinese() override { log_.push_back("qwerty initToChinese"); }
  void switchToChinese() override {
    ce = 1;
    log_.push_back("qwerty switchToChinese");
  }
  void switchToEng() override {
    ce = 0;
    log_.push_back("qwerty switchToEng");
  }
  void goToNineEnglishState() override { log_.push_back("qwerty goToNineEnglishState"); }
  void endComposition() override { ++endings; }
  void warmUp(platform::StepSequence&) override { ++warmUps; }
  int ceStatus() const override { return ce; }
  double candidateViewHeight() const override { return barHeight; }

  platform::TrackedRef<KLKeyboardDelegate> delegate;
  std::string title;
  // Starts in Chinese (1); switchToChinese and switchToEng set 1 and 0, and ceStatus reports the
  // latest value.
  int ce = 1;
  // The height candidateViewHeight reports; tests can change it to drive the controller's layout.
  double barHeight = 80;
  int endings = 0;
  int warmUps = 0;

 private:
  std::shared_ptr<platform::View> view_;
  CallLog& log_;
};

class FakeTabletPanel : public KLTabletPanel {
 public:
  // Both inner views are 320 wide and as tall as the panel, but only the nine-key view is added as
  // a subview, so the QWERTY view starts outside the tree.
  FakeTabletPanel(platform::Rect frame, CallLog& log)
      : view_(std::make_shared<platform::View>(frame)),
        nine_(std::make_shared<platform::View>(platform::Rect{0, 0, 320, frame.height()})),
        qwerty_(std::make_shared<platform::View>(platform::Rect{0, 0, 320, frame.height()})),
        log_(log) {
    view_->addSubview(nine_);
  }
  std::shared_ptr<platform::View> view() override { return view_; }
  void setDelegate(platform::TrackedRef<KLKeyboardDelegate> d) override { delegate = d; }
  void setOkButtonTitle(const std::string& t) override { title = t; }
  void setState(KLIPadState s) override {
    stateValue = s;
    log_.push_back("tablet state " + std::to_string(static_cast<int>(s)));
  }
  KLIPadState state() const override { return stateValue; }
  void endComposition() override { ++endings; }
  void resetFrame(bool l) override { log_.push_back("tablet resetFrame " + std::to_string(l)); }
  void qwertyToEnglish() override { log_.push_back("tablet qwertyToEnglish"); }
  void qwertySwitchToChinese() override { log_.push_back("tablet qwerty switchToChinese"); }
  std::shared_ptr<platform::View> nineKeyView() override { return nine_; }
  std::shared_ptr<platform::View> qwertyView() override { return qwerty_; }

  platform::TrackedRef<KLKeyboardDelegate> delegate;
  std::string title;
  // Reported by state() until the controller calls setState.
  KLIPadState stateValue = KLIPadState::kNineKey;
  int endings = 0;

 private:
  std::shared_ptr<platform::View> view_;
  std::shared_ptr<platform::View> nine_;
  std::shared_ptr<platform::View> qwerty_;
  CallLog& log_;
};

class ControllerFixture : public HostFixture {
 protected:
  ControllerFixture() {
    // The queue fields are initialised before this body runs, so the queues already exist when
    // they are installed; in manual mode their work runs only when a test drains them.
    platform::DispatchQueue::setGlobal(background_);
    KLSettingsQueue::setShared(settingsQueue_);
    background_->setManual(true);
    settingsQueue_->setManual(true);
    platform::Analytics::reset();
    platform::UrlOpener::reset();
    platform::Alert::reset();
    platform::AddressBook::reset();
  }
  ~ControllerFixture() override {
    // The harness, and with it the controller, is destroyed while the queues are still installed;
    // only after that are the globals cleared.
    host_.reset();
    platform::DispatchQueue::setGlobal(nullptr);
    KLSettingsQueue::setShared(nullptr);
    platform::Alert::reset();
  }

  /// A factory of stand-in panels that keeps them in the fixture's fields.
  KLPanelFactory fakes() {
    KLPanelFactory f;
    // Each call replaces nine_, so the field always holds the panel made last; "make nine" is
    // logged after the panel is built.
    f.nineKey = [this](platform::Rect frame) {
      nine_ = std::make_shared<FakeNinePanel>(frame, log_);
      log_.push_back("make nine");
      return nine_;
    };
    f.qwerty = [this](platform::Rect frame) {
      qwerty_ = std::make_shared<FakeQwertyPanel>(frame, log_);
      log_.push_back("make qwerty");
      return qwerty_;
    };
    // The tablet factory is handed the delegate, and stores it the way setDelegate would.
    f.tablet = [this](platform::Rect frame, platform::TrackedRef<KLKeyboardDelegate> d) {
      tablet_ = std::make_shared<FakeTabletPanel>(frame, log_);
      tablet_->delegate = d;
      log_.push_back("make tablet");
      return tablet_;
    };
    return f;
  }

  /// Makes the harness for `device` (turned to `orientation` before the keyboard shows).
  platform::KeyboardHostHarness& makeHost(
      const platform::DeviceProfile& device,
      platform::Orientation orientation = platform::Orientation::Portrait) {
    // The harness receives a maker, not a controller; each controller it makes gets its own
    // fakes() factory bound to this fixture.
    host_ = std::make_unique<platform::KeyboardHostHarness>(
        [this] { return std::make_shared<KeyboardViewController>(fakes()); }, device);
    // The orientation is set after the harness exists and before start(); the device cache is then
    // reset so that it reads the new orientation.
    platform::Environment::setOrientation(orientation);
    KLDeviceUtil::resetForTesting();
    return *host_;
  }
  /// Makes the harness and shows the keyboard.
  KeyboardViewController& start(
      const platform::DeviceProfile& device,
      platform::Orientation orientation = platform::Orientation::Portrait) {
    makeHost(device, orientation).start();
    return controller();
  }
  KeyboardViewController& controller() {
    // Assumes the harness's controller is the KeyboardViewController made by the maker in
    // makeHost.
    return static_cast<KeyboardViewController&>(host_->controller());
  }
  platform::KeyboardHostHarness& host() { return *host_; }

  // An empty value removes the "keyboard_switch" key; setSwitch(3) stores 3 under that key.
  static void setSwitch(std::optional<int> value) {
    auto s = platform::SettingsStore::standard();
    if (value) {
      s->setInteger(*value, "keyboard_switch");
    } else {
      s->removeObjectForKey("keyboard_switch");
    }
  }
  /// The height constraints on the keyboard's view.
  int heightConstraintCount() {
    // Only constraints on the input view whose first attribute is Height are counted; width and
    // position constraints are ignored.
    int n = 0;
    for (auto& c : host_->inputView().constraints()) {
      if (c->firstAttribute() == platform::LayoutAttribute::Height) ++n;
    }
    return n;
  }

  std::shared_ptr<platform::DispatchQueue> background_ =
      std::make_shared<platform::DispatchQueue>("test-background", 1);
  std::shared_ptr<platform::DispatchQueue> settingsQueue_ =
      std::make_shared<platform::DispatchQueue>("test-settings", 1);
  // A single log shared by all three fakes, so calls to different panels appear in one combined
  // order.
  CallLog log_;
  std::shared_ptr<FakeNinePanel> nine_;
  std::shared_ptr<FakeQwertyPanel> qwerty_;
  std::shared_ptr<FakeTabletPanel> tablet_;
  std::unique_ptr<platform::KeyboardHostHarness> host_;
};

}  // namespace pavona
