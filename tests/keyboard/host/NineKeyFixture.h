#pragma once
// A nine-key panel on a chosen device, with a controller that records what the panel asks
// of it and a scripted engine.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "keyboard/host/KLBoardButton.h"
#include "keyboard/host/KLNineKeyBoardView.h"
#include "platform/Button.h"
#include "tests/keyboard/host/HostFixture.h"
#include "tests/keyboard/host/ScriptedNineKeySearch.h"

namespace pavona::test {

/// Records the controller calls of a panel: "commit X", "delete", "globe", "english", ...
struct NineKeyController : KLKeyboardDelegate {
  std::vector<std::string> calls;
  std::vector<std::string> commits;
  void twentySixKeyBoardClicked(const std::optional<std::string>& text) override {
    commits.push_back(text.value_or("(nil)"));
    calls.push_back("commit " + text.value_or("(nil)"));
  }
  void twentySixclearTextAction() override { calls.push_back("delete"); }
  void twentySixswitchBtnAction() override { calls.push_back("globe"); }
  void nineSwitchToEnglish() override { calls.push_back("english"); }
  void pushKeyBoard() override { calls.push_back("dismiss"); }
  void settingClicked(platform::Button*) override { calls.push_back("settings"); }
};

class NineKeyFixture : public HostFixture {
 protected:
  /// A panel laid out for the device and orientation now in force.
  std::shared_ptr<KLNineKeyBoardView> makePanel() {
    auto panel = std::make_shared<KLNineKeyBoardView>(platform::Rect{});
    panel->setDelegate(&controller_);
    panel->setSearch(search_);
    panel->setLandscape(KLDeviceUtil::isLandScape());
    loop().advance(0);
    return panel;
  }
  static platform::Button& key(KLNineKeyBoardView& panel, int tag) {
    return *static_cast<platform::Button*>(panel.viewWithTag(tag));
  }
  /// Taps the letter keys of the digits ("64426").
  static void type(KLNineKeyBoardView& panel, const std::string& digits) {
    for (char d : digits) panel.characterButtonTapped(*panel.keypadKey(d - '0'));
  }
  static std::vector<std::string> texts(const KLCandidateListRef& list) {
    std::vector<std::string> out;
    if (list)
      for (const auto& item : *list) out.push_back(candidateText(item).value_or("<none>"));
    return out;
  }

  NineKeyController controller_;
  std::shared_ptr<ScriptedSearch> search_ = std::make_shared<ScriptedSearch>();
};

}  // namespace pavona::test
