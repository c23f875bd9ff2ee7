#pragma once
// A QWERTY panel under test: a keyboard delegate that types into a host text field, a scripted
// engine, and a manual search queue that the test drains.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "keyboard/candidates/KLCandidateView.h"
#include "keyboard/host/KL26KeyBoardView.h"
#include "keyboard/host/KLKeyboardDelegate.h"
#include "platform/DispatchQueue.h"
#include "platform/SettingsStore.h"
#include "platform/StepSequence.h"
#include "platform/TextDocumentProxy.h"
#include "platform/TouchDriver.h"
#include "tests/keyboard/data/ScriptedEngine.h"
#include "tests/keyboard/host/HostFixture.h"

namespace pavona::test {

/// Plays the controller: commits go into a host text field, the rest is counted by name.
class PanelHost : public KLKeyboardDelegate {
 public:
  void twentySixKeyBoardClicked(const std::optional<std::string>& text) override {
    if (text) field.insertText(*text);
  }
  void twentySixclearTextAction() override { field.deleteBackward(); }
  void twentySixswitchBtnAction() override { ++calls["next keyboard"]; }
  void twentySixSwitchEnglishToChineseAction() override { ++calls["to nine-key"]; }
  void setKeyBoardHigh() override { ++calls["high"]; }
  void setKeyBoardLow() override { ++calls["low"]; }
  void setNumberKeyBoardLow() override { ++calls["number low"]; }
  void setNumberKeyBoardHigh() override { ++calls["number high"]; }
  void pushKeyBoard() override { ++calls["dismiss"]; }

  platform::HostTextField field;
  std::map<std::string, int> calls;
};

class QwertyFixture : public HostFixture {
 protected:
  QwertyFixture() {
    queue_ = std::make_shared<platform::DispatchQueue>("test.26key");
    queue_->setManual(true);
    KL26KeyBoardView::setSearchQueueForTesting(queue_);
  }
  ~QwertyFixture() override {
    // Laid out as the run loop would before the tree goes.
    if (panel) panel->layoutIfNeeded();
    panel.reset();
    KL26KeyBoardView::setSearchQueueForTesting(nullptr);
  }

  /// A panel on `device` in Chinese (stored 1) or English (stored 3), as the controller
  /// lays it out, with a finger on it.
  void makePanel(int stored,
                 const platform::DeviceProfile& device = platform::DeviceProfile::iPhone6()) {
    if (panel) panel->layoutIfNeeded();
    useDevice(device);
    platform::SettingsStore::standard()->setInteger(stored, "keyboard_switch");
    const int status = stored == 1 ? 1 : 0;
    panel = std::make_shared<KL26KeyBoardView>(platform::Rect{
        0, 0, KL26KeyBoardView::layoutWidth(), KL26KeyBoardView::panelHeight(status, false)});
    panel->setDelegate(&host);
    panel->setSearch(scripted_);
    panel->setCurrentLandscape(false);
    if (stored == 1) {
      panel->initToChinese();
    } else {
      panel->initToEnglish();
    }
    driver = std::make_unique<platform::TouchDriver>(panel);
  }

  platform::Button& letterKey(char letter) {
    const std::string upper(1, static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
    const auto& letters = panel->inputArray();
    for (std::size_t i = 0; i < letters.size(); ++i) {
      if (letters[i] == upper)
        return *panel->key(KL26KeyBoardView::kFirstKeyTag + static_cast<int>(i));
    }
    ADD_FAILURE() << "no key " << letter;
    return *panel->key(KL26KeyBoardView::kFirstKeyTag);
  }

  /// Taps each letter; with `settleEach` every search comes back before the next tap.
  void type(const std::string& letters, bool settleEach = true) {
    for (char c : letters) {
      driver->tap(letterKey(c));
      if (settleEach) settle();
    }
  }

  /// Runs the queued searches and their hand-backs.
  void settle() {
    while (queue_->runNext() || loop().runPending() > 0) {
    }
  }

  /// The texts the bar shows.
  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    if (const auto& list = panel->candidateView()->wordArray()) {
      for (const auto& item : *list) out.push_back(candidateText(item).value_or("<none>"));
    }
    return out;
  }

  std::vector<std::string> typed() const { return host.field.insertions(); }

  std::shared_ptr<ScriptedEngine> scripted_ = std::make_shared<ScriptedEngine>();
  ScriptedEngine& engine = *scripted_;
  PanelHost host;
  std::shared_ptr<KL26KeyBoardView> panel;
  std::unique_ptr<platform::TouchDriver> driver;
  std::shared_ptr<platform::DispatchQueue> queue_;
  /// The start the panel's warm-up joins, as the controller's would.
  platform::OwnedWork work_;
  platform::StepSequence start_{work_.group()};
};

}  // namespace pavona::test
