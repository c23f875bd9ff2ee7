#include "keyboard/host/KLIPadPanelFactory.h"

#include "keyboard/data/KLSearching.h"
#include "keyboard/host/KL26KeyBoardView.h"
#include "keyboard/host/KLBoardButton.h"
#include "keyboard/host/KLNineKeyBoardView.h"

namespace pavona {

namespace {

// The keyboard's own two panels.
class StandardPanels : public KLIPadPanelFactory {
 public:
  std::shared_ptr<KLKeyboardBaseView> makeNineKeyPanel(platform::Rect frame) override {
    auto panel = std::make_shared<KLNineKeyBoardView>(frame);
    // The search is given at creation, so the panel's searching() never has to make its own engine
    // at the first search.
    panel->setSearch(KLSearching::engine());
    return panel;
  }
  std::shared_ptr<KLKeyboardBaseView> makeQwertyPanel(platform::Rect frame) override {
    auto panel = std::make_shared<KL26KeyBoardView>(frame);
    panel->setSearch(KLSearching::engine());
    return panel;
  }
  // A panel that is not a nine-key panel ignores the orientation.
  void setNineKeyLandscape(KLKeyboardBaseView& panel, bool landscape) override {
    if (auto* nine = dynamic_cast<KLNineKeyBoardView*>(&panel)) nine->setLandscape(landscape);
  }
  void resetQwertyLayout(KLKeyboardBaseView& panel, bool landscape) override {
    if (auto* qwerty = dynamic_cast<KL26KeyBoardView*>(&panel))
      qwerty->resetLayoutByLandscape(landscape);
  }
  // A panel that is not a QWERTY panel ignores every step, so callers need not check which panel
  // they hold.
  void qwertyStep(KLKeyboardBaseView& panel, QwertyStep step) override {
    auto* qwerty = dynamic_cast<KL26KeyBoardView*>(&panel);
    if (!qwerty) return;
    switch (step) {
      case QwertyStep::kInitToChinese:
        qwerty->initToChinese();
        break;
      case QwertyStep::kInitToEnglish:
        qwerty->initToEnglish();
        break;
      case QwertyStep::kSwitchToChinese:
        qwerty->switchToChinese();
        break;
      case QwertyStep::kSwitchToEng:
        qwerty->switchToEng();
        break;
      case QwertyStep::kGoToNineEnglishState:
        qwerty->goToNineEnglishState();
        break;
    }
  }
  // The result is null when the panel is not a nine-key panel, so a caller must test it before
  // use.
  platform::TrackedRef<KLBoardButton> nineKeyOkButton(KLKeyboardBaseView& panel) override {
    auto* nine = dynamic_cast<KLNineKeyBoardView*>(&panel);
    return nine ? platform::TrackedRef<KLBoardButton>(nine->okButton()) : nullptr;
  }
};

}  // namespace

// Each call makes a new factory; it keeps no state, so any two behave alike.
std::shared_ptr<KLIPadPanelFactory> KLIPadPanelFactory::standard() {
  return std::make_shared<StandardPanels>();
}

}  // namespace pavona
