/*
 * Provides the shared pieces of the candidate view tests. Factories build words and
 * KLCandidateList values, and a delegate turns each callback into a short text message that tests
 * compare. The fixture keeps the emulated device and the global size state in step. It starts on
 * the iPhone6 profile, and use() switches devices mid-test. The destructor clears the host size
 * state, the device cache and the shared resource manager, so one test leaves no state behind for
 * the next.
 */
#pragma once
// Helpers shared by the candidate view tests: a device, lists of each kind and a delegate
// that records what it hears.

#include <memory>
#include <string>
#include <vector>

#include "keyboard/candidates/KLCandidateCollectionViewDelegate.h"
#include "keyboard/data/KLCandidateList.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLSizeUtil.h"
#include "platform/SettingsStore.h"
#include "tests/platform/UiFixture.h"

namespace pavona::testing {

inline std::shared_ptr<KLNineKeyWord> word(const std::string& hanzi, int datatype = 0,
                                           bool english = false) {
  auto w = std::make_shared<KLNineKeyWord>();
  w->setHanzi(hanzi);
  // The stored integer goes through wordDataType, so tests write small numbers such as 2 rather
  // than enum names.
  w->setDatatype(wordDataType(datatype));
  w->setEnglish(english);
  // English words and any typed word (datatype not 0) get position -1; a plain Chinese word gets
  // 0.
  w->setPosition(english || datatype != 0 ? -1 : 0);
  return w;
}

inline KLCandidateListRef list(std::vector<KLCandidateItem> items) {
  return std::make_shared<KLCandidateList>(std::move(items));
}

inline KLCandidateListRef strings(std::vector<std::string> items) {
  auto l = std::make_shared<KLCandidateList>();
  // Each string becomes its own plain-text item, so strings({"0", "1"}) is a two-item list with no
  // word objects.
  for (auto& s : items) l->push_back(s);
  return l;
}

/// Records every message a candidate view sends.
class RecordingDelegate : public KLCandidateCollectionViewDelegate {
 public:
  void candidateView(KLCandidateCollectionView&, int index) override {
    // The index is passed on unchanged, so tests can tell whether the view counts from the full
    // list or from the items it shows.
    messages.push_back("select " + std::to_string(index));
  }
  void settingBtnClicked(platform::Button&) override { messages.push_back("settings"); }
  void settingButtonLongPress(platform::GestureRecognizer&) override {
    messages.push_back("long press");
  }
  void dismissKeyboard() override { messages.push_back("dismiss"); }
  void showEmojiView() override { messages.push_back("emoji"); }
  void promotionView() override { messages.push_back("promotion"); }
  std::vector<std::string> messages;
};

/// A fresh home, main loop and device per test; `use` switches the device.
class CandidateFixture : public platform::UiFixture {
 protected:
  CandidateFixture() { use(platform::DeviceProfile::iPhone6()); }
  ~CandidateFixture() override {
    // The host state is cleared before the device cache is reset, mirroring use().
    KLSizeUtil::setHostState({});
    KLDeviceUtil::resetForTesting();
    KLResourceManager::setSharedManager(nullptr);
  }
  void use(const platform::DeviceProfile& profile) {
    platform::Environment::apply(profile);
    // The cache is reset after the profile is applied, so KLDeviceUtil reads the new device and
    // not the previous one.
    KLDeviceUtil::resetForTesting();
    KLSizeUtil::setHostState({});
    // Only profiles with a host keyboard width get a host state, and its callback always answers
    // true; other profiles keep the empty state set just above.
    if (profile.hostKeyboardWidth) KLSizeUtil::setHostState({{}, [] { return true; }});
  }
};

}  // namespace pavona::testing
