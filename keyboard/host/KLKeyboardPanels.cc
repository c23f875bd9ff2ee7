// The controller's faces of the keyboard's own panels: each forwards to its panel class.
// Until the QWERTY panel joins the build, an empty area stands where it goes.
#include "keyboard/host/KLKeyboardPanels.h"

#include "keyboard/host/KLBoardButton.h"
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
  explicit NineKeyPanel(Rect frame) : panel_(std::make_shared<KLNineKeyBoardView>(frame)) {}
  std::shared_ptr<platform::View> view() override { return panel_; }
  void setDelegate(TrackedRef<KLKeyboardDelegate> d) override { panel_->setDelegate(d); }
  void setOkButtonTitle(const std::string& title) override { panel_->setOkButtonTitle(title); }
  void setLandscape(bool landscape) override { panel_->setLandscape(landscape); }
  void setStatus(int status) override { panel_->setStatus(status); }
  int status() const override { return panel_->status(); }
  int candidateCollectionViewType() const override { return panel_->candidateCollectionViewType(); }

 private:
  std::shared_ptr<KLNineKeyBoardView> panel_;
};

// ---- QWERTY panel (not in the build yet) ------------------------------------------------------

// An empty key area of the keyboard's colour.
class EmptyKeyPanel : public KLKeyboardBaseView {
 public:
  explicit EmptyKeyPanel(Rect frame) : KLKeyboardBaseView(frame) {
    setBackgroundColor(platform::Color::rgb255(227, 229, 232));
  }
  void showTime(const std::string&) override {}
  void showMail(const std::optional<std::string>&) override {}
  void setOkButtonTitle(const std::string&) override {}
};

class QwertyPanel : public KLQwertyPanel {
 public:
  explicit QwertyPanel(Rect frame) : panel_(std::make_shared<EmptyKeyPanel>(frame)) {}
  std::shared_ptr<platform::View> view() override { return panel_; }
  void setDelegate(TrackedRef<KLKeyboardDelegate> d) override { panel_->setDelegate(d); }
  void setOkButtonTitle(const std::string& title) override { panel_->setOkButtonTitle(title); }
  void setCurrentLandscape(bool) override {}
  void initToEnglish() override {}
  void initToChinese() override {}
  void switchToChinese() override {}
  void switchToEng() override {}
  void goToNineEnglishState() override {}
  int ceStatus() const override { return 1; }
  double candidateViewHeight() const override { return 40; }

 private:
  std::shared_ptr<EmptyKeyPanel> panel_;
};

// ---- Tablet panel ------------------------------------------------------------------------------

// How the tablet panel makes and drives its own two key panels.
class TabletKeyPanels : public KLIPadPanelFactory {
 public:
  std::shared_ptr<KLKeyboardBaseView> makeNineKeyPanel(Rect frame) override {
    return std::make_shared<KLNineKeyBoardView>(frame);
  }
  std::shared_ptr<KLKeyboardBaseView> makeQwertyPanel(Rect frame) override {
    return std::make_shared<EmptyKeyPanel>(frame);
  }
  void setNineKeyLandscape(KLKeyboardBaseView& panel, bool landscape) override {
    if (auto* nine = dynamic_cast<KLNineKeyBoardView*>(&panel)) nine->setLandscape(landscape);
  }
  void resetQwertyLayout(KLKeyboardBaseView&, bool) override {}
  void qwertyStep(KLKeyboardBaseView&, QwertyStep) override {}
  TrackedRef<KLBoardButton> nineKeyOkButton(KLKeyboardBaseView& panel) override {
    auto* nine = dynamic_cast<KLNineKeyBoardView*>(&panel);
    return nine ? TrackedRef<KLBoardButton>(nine->okButton()) : TrackedRef<KLBoardButton>();
  }
};

TrackedRef<KLIPadKeyboardDelegate> tabletDelegate(const TrackedRef<KLKeyboardDelegate>& d) {
  return dynamic_cast<KLIPadKeyboardDelegate*>(d.get());
}

class TabletPanel : public KLTabletPanel {
 public:
  TabletPanel(Rect frame, TrackedRef<KLKeyboardDelegate> delegate)
      : keyPanels_(std::make_shared<TabletKeyPanels>()),
        panel_(KLIPadInputView::create(frame, tabletDelegate(delegate), keyPanels_)) {}
  std::shared_ptr<platform::View> view() override { return panel_; }
  void setDelegate(TrackedRef<KLKeyboardDelegate> d) override {
    panel_->setDelegate(tabletDelegate(d));
  }
  void setOkButtonTitle(const std::string& title) override { panel_->setOkButtonTitle(title); }
  void setState(int state) override { panel_->setState(state); }
  int state() const override { return panel_->state(); }
  void resetFrame(bool landscape) override { panel_->resetFrame(landscape); }
  void qwertyToEnglish() override { panel_->qwertyToEnglish(); }
  void qwertySwitchToChinese() override {
    keyPanels_->qwertyStep(*panel_->qwertyKeyboardView(),
                           KLIPadPanelFactory::QwertyStep::kSwitchToChinese);
  }
  std::shared_ptr<platform::View> nineKeyView() override { return panel_->nineKeyboardView(); }
  std::shared_ptr<platform::View> qwertyView() override { return panel_->qwertyKeyboardView(); }

 private:
  std::shared_ptr<TabletKeyPanels> keyPanels_;
  std::shared_ptr<KLIPadInputView> panel_;
};

}  // namespace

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
