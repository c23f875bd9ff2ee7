// The controller's faces of the keyboard's own panels: each forwards to its panel class.
#include "keyboard/host/KLKeyboardPanels.h"

#include "keyboard/data/KLSearching.h"
#include "keyboard/host/KL26KeyBoardView.h"
#include "keyboard/host/KLIPadInputView.h"
#include "keyboard/host/KLIPadKeyboardDelegate.h"
#include "keyboard/host/KLIPadPanelFactory.h"
#include "keyboard/host/KLNineKeyBoardView.h"

namespace pavona {
namespace {

using platform::Rect;
using platform::TrackedRef;

// ---- Nine-key panel -------------------------------------------------------------------------

class NineKeyPanel : public KLNineKeyPanel {
 public:
  // Each wrapper builds its real panel when it is constructed and hands it the shared search
  // engine, so the controller's first use of the face already has a working panel behind it.
  explicit NineKeyPanel(Rect frame) : panel_(std::make_shared<KLNineKeyBoardView>(frame)) {
    panel_->setSearch(KLSearching::engine());
  }
  // Returns the wrapped panel itself, so the view the controller adds to its input view is the
  // same object every other call here reaches.
  std::shared_ptr<platform::View> view() override { return panel_; }
  // The remaining methods forward unchanged to the nine-key view; nothing is cached here, so
  // status() reports what the panel holds now.
  void setDelegate(TrackedRef<KLKeyboardDelegate> d) override { panel_->setDelegate(d); }
  void setOkButtonTitle(const std::string& title) override { panel_->setOkButtonTitle(title); }
  void setLandscape(bool landscape) override { panel_->setLandscape(landscape); }
  void setStatus(NineKeyStatus status) override { panel_->setStatus(status); }
  NineKeyStatus status() const override { return panel_->status(); }
  KLCandidateCollectionViewType candidateCollectionViewType() const override {
    return panel_->candidateCollectionViewType();
  }
  void endComposition() override { panel_->endComposition(); }
  void warmUp(platform::StepSequence& start) override { panel_->warmUp(start); }

 private:
  // Shared with the view hierarchy once the controller adds view(); this pointer keeps the panel
  // alive while it is off screen.
  std::shared_ptr<KLNineKeyBoardView> panel_;
};

// ---- QWERTY panel ----------------------------------------------------------------------------

class QwertyPanel : public KLQwertyPanel {
 public:
  // Same pattern as the nine-key wrapper: the QWERTY view is made here and given the same search
  // engine.
  explicit QwertyPanel(Rect frame) : panel_(std::make_shared<KL26KeyBoardView>(frame)) {
    panel_->setSearch(KLSearching::engine());
  }
  std::shared_ptr<platform::View> view() override { return panel_; }
  void setDelegate(TrackedRef<KLKeyboardDelegate> d) override { panel_->setDelegate(d); }
  void setOkButtonTitle(const std::string& title) override { panel_->setOkButtonTitle(title); }
  void endComposition() override { panel_->endComposition(); }
  void warmUp(platform::StepSequence& start) override { panel_->warmUp(start); }
  void setCurrentLandscape(bool landscape) override { panel_->setCurrentLandscape(landscape); }
  void initToEnglish() override { panel_->initToEnglish(); }
  void initToChinese() override { panel_->initToChinese(); }
  void switchToChinese() override { panel_->switchToChinese(); }
  void switchToEng() override { panel_->switchToEng(); }
  void goToNineEnglishState() override { panel_->goToNineEnglishState(); }
  int ceStatus() const override { return panel_->ceStatus(); }
  double candidateViewHeight() const override { return panel_->candidateViewHeight(); }

 private:
  std::shared_ptr<KL26KeyBoardView> panel_;
};

// ---- Tablet panel ------------------------------------------------------------------------------

TrackedRef<KLIPadKeyboardDelegate> tabletDelegate(const TrackedRef<KLKeyboardDelegate>& d) {
  // The tablet panel needs the tablet delegate interface; a controller that does not implement
  // KLIPadKeyboardDelegate, or an empty reference, leaves the tablet panel without a delegate
  // because dynamic_cast yields null.
  return dynamic_cast<KLIPadKeyboardDelegate*>(d.get());
}

class TabletPanel : public KLTabletPanel {
 public:
  // keyPanels_ is declared before panel_, so it is built first and can be handed to
  // KLIPadInputView::create; reordering the members would read the factory before it exists.
  TabletPanel(Rect frame, TrackedRef<KLKeyboardDelegate> delegate)
      : keyPanels_(KLIPadPanelFactory::standard()),
        panel_(KLIPadInputView::create(frame, tabletDelegate(delegate), keyPanels_)) {}
  std::shared_ptr<platform::View> view() override { return panel_; }
  void setDelegate(TrackedRef<KLKeyboardDelegate> d) override {
    panel_->setDelegate(tabletDelegate(d));
  }
  void setOkButtonTitle(const std::string& title) override { panel_->setOkButtonTitle(title); }
  void endComposition() override {
    // Only the sub-panel the tablet shows is ended; any state other than kNineKey, kNone included,
    // goes to the QWERTY panel.
    const auto& current = panel_->state() == KLIPadState::kNineKey ? panel_->nineKeyboardView()
                                                                   : panel_->qwertyKeyboardView();
    current->endComposition();
  }
  void warmUp(platform::StepSequence& start) override {
    // Warm-up makes the same choice, so only the visible sub-panel adds its loading steps to the
    // start sequence.
    const auto& current = panel_->state() == KLIPadState::kNineKey ? panel_->nineKeyboardView()
                                                                   : panel_->qwertyKeyboardView();
    current->warmUp(start);
  }
  void setState(KLIPadState state) override { panel_->setState(state); }
  KLIPadState state() const override { return panel_->state(); }
  void resetFrame(bool landscape) override { panel_->resetFrame(landscape); }
  void qwertyToEnglish() override { panel_->qwertyToEnglish(); }
  // Unlike qwertyToEnglish, the switch to Chinese is a step the key-panel factory runs on the
  // tablet's QWERTY view, not a call on the input view.
  void qwertySwitchToChinese() override {
    keyPanels_->qwertyStep(*panel_->qwertyKeyboardView(),
                           KLIPadPanelFactory::QwertyStep::kSwitchToChinese);
  }
  std::shared_ptr<platform::View> nineKeyView() override { return panel_->nineKeyboardView(); }
  std::shared_ptr<platform::View> qwertyView() override { return panel_->qwertyKeyboardView(); }

 private:
  std::shared_ptr<KLIPadPanelFactory> keyPanels_;
  std::shared_ptr<KLIPadInputView> panel_;
};

}  // namespace

// The lambdas capture nothing, so each call makes a fresh panel; the tablet lambda moves the
// delegate on to TabletPanel, which narrows it with tabletDelegate.
KLPanelFactory KLPanelFactory::standard() {
  KLPanelFactory f;
  f.nineKey = [](Rect frame) { return std::make_shared<NineKeyPanel>(frame); };
  f.qwerty = [](Rect frame) { return std::make_shared<QwertyPanel>(frame); };
  f.tablet = [](Rect frame, TrackedRef<KLKeyboardDelegate> delegate) {
    return std::make_shared<TabletPanel>(frame, std::move(delegate));
  };
  return f;
}

}  // namespace pavona
