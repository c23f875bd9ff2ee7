#pragma once
// A nine-key panel on a chosen device, with a controller that records what the panel asks
// of it and a scripted engine.

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "keyboard/data/KLNineKeyWord.h"
#include "keyboard/host/KLNineKeyBoardView.h"
#include "keyboard/host/KLNineKeySearching.h"
#include "platform/Button.h"
#include "tests/keyboard/host/HostFixture.h"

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

/// The engine's answers by digits and fixed syllables: each entry "hanzi:pinyin", the fixed
/// syllables put in front of the pinyin as the engine does.
class ScriptedSearch : public KLNineKeySearching {
 public:
  std::map<std::string, std::vector<std::string>> words;      // digits -> "hanzi:pinyin"
  std::map<std::string, std::vector<std::string>> syllables;  // digits -> syllables
  std::vector<std::string> searches;                          // "digits|fixed"
  int resets = 0;

  KLCandidateListRef searchNineKey(const std::optional<std::string>& digits,
                                   const std::optional<std::string>& fixed) override {
    searches.push_back(digits.value_or("(nil)") + "|" + fixed.value_or("(nil)"));
    return wordsFor(digits.value_or(""), fixed);
  }
  std::optional<std::vector<std::string>> getCurrentPinyin(
      const std::optional<std::string>& digits) override {
    if (!digits) return std::nullopt;
    auto it = syllables.find(*digits);
    return it == syllables.end() ? std::vector<std::string>{} : it->second;
  }
  KLCandidateListRef searchMultipleObjectPinyin(const std::vector<std::string>& pinyins,
                                                const std::vector<int64_t>& weights) override {
    std::string key;
    for (size_t i = 0; i < pinyins.size(); ++i)
      key += (i ? " " : "") + pinyins[i] + "/" + std::to_string(weights[i]);
    searches.push_back("multiple " + key);
    return wordsFor(key, std::nullopt);
  }
  void resetSearch() override { ++resets; }
  void warmUp() override { ++warmUps; }
  std::atomic<int> warmUps = 0;

 private:
  KLCandidateListRef wordsFor(const std::string& digits, const std::optional<std::string>& fixed) {
    auto list = std::make_shared<KLCandidateList>();
    auto it = words.find(digits);
    if (it == words.end()) return list;
    int32_t position = 0;
    for (const std::string& entry : it->second) {
      const auto colon = entry.find(':');
      std::string pinyin = entry.substr(colon + 1);
      if (fixed && !fixed->empty()) pinyin = *fixed + (pinyin.empty() ? "" : "'" + pinyin);
      auto word = KLNineKeyWord::wordWithPinyin(pinyin, digits);
      word->setHanzi(entry.substr(0, colon));
      word->setPosition(position++);
      word->setFullPinyin(true);
      list->emplace_back(word);
    }
    return list;
  }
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
    for (char d : digits) panel.characterButtonTapped(key(panel, 29292 + (d - '0')));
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
