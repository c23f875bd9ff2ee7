// The controller's faces of the keyboard's own panels: each forwards to the panel class.
#include "keyboard/host/KLKeyboardPanels.h"

#if __has_include("keyboard/host/KLNineKeyBoardView.h")
#include "keyboard/host/KLNineKeyBoardView.h"
#define PAVONA_HAVE_NINE_KEY_PANEL 1
#endif
#if __has_include("keyboard/host/KL26KeyBoardView.h")
#include "keyboard/host/KL26KeyBoardView.h"
#define PAVONA_HAVE_QWERTY_PANEL 1
#endif

namespace pavona {
namespace {

#ifdef PAVONA_HAVE_NINE_KEY_PANEL
class NineKeyPanel : public KLNineKeyPanel {
 public:
  explicit NineKeyPanel(platform::Rect frame)
      : panel_(std::make_shared<KLNineKeyBoardView>(frame)) {}
  std::shared_ptr<platform::View> view() override { return panel_; }
  void setDelegate(platform::TrackedRef<KLKeyboardDelegate> d) override { panel_->setDelegate(d); }
  void setOkButtonTitle(const std::string& title) override { panel_->setOkButtonTitle(title); }
  void setLandscape(bool landscape) override { panel_->setLandscape(landscape); }
  void setStatus(int status) override { panel_->setStatus(status); }
  int status() const override { return panel_->status(); }
  int candidateCollectionViewType() const override { return panel_->candidateCollectionViewType(); }

 private:
  std::shared_ptr<KLNineKeyBoardView> panel_;
};
#endif

#ifdef PAVONA_HAVE_QWERTY_PANEL
class QwertyPanel : public KLQwertyPanel {
 public:
  explicit QwertyPanel(platform::Rect frame) : panel_(std::make_shared<KL26KeyBoardView>(frame)) {}
  std::shared_ptr<platform::View> view() override { return panel_; }
  void setDelegate(platform::TrackedRef<KLKeyboardDelegate> d) override { panel_->setDelegate(d); }
  void setOkButtonTitle(const std::string& title) override { panel_->setOkButtonTitle(title); }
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
#endif

// A panel this build lacks: an empty area of the keyboard's colour.
template <typename Face>
class EmptyPanel : public Face {
 public:
  explicit EmptyPanel(platform::Rect frame) : view_(std::make_shared<platform::View>(frame)) {
    view_->setBackgroundColor(platform::Color::rgb255(227, 229, 232));
  }
  std::shared_ptr<platform::View> view() override { return view_; }
  void setDelegate(platform::TrackedRef<KLKeyboardDelegate>) override {}
  void setOkButtonTitle(const std::string&) override {}

 private:
  std::shared_ptr<platform::View> view_;
};

[[maybe_unused]] std::shared_ptr<KLNineKeyPanel> emptyNineKeyPanel(platform::Rect frame) {
  struct Panel : EmptyPanel<KLNineKeyPanel> {
    using EmptyPanel::EmptyPanel;
    void setLandscape(bool) override {}
    void setStatus(int) override {}
    int status() const override { return 0; }
    int candidateCollectionViewType() const override { return 0; }
  };
  return std::make_shared<Panel>(frame);
}

[[maybe_unused]] std::shared_ptr<KLQwertyPanel> emptyQwertyPanel(platform::Rect frame) {
  struct Panel : EmptyPanel<KLQwertyPanel> {
    using EmptyPanel::EmptyPanel;
    void setCurrentLandscape(bool) override {}
    void initToEnglish() override {}
    void initToChinese() override {}
    void switchToChinese() override {}
    void switchToEng() override {}
    void goToNineEnglishState() override {}
    int ceStatus() const override { return 1; }
    double candidateViewHeight() const override { return 40; }
  };
  return std::make_shared<Panel>(frame);
}

}  // namespace

KLPanelFactory KLPanelFactory::standard() {
  KLPanelFactory f;
#ifdef PAVONA_HAVE_NINE_KEY_PANEL
  f.nineKey = [](platform::Rect frame) { return std::make_shared<NineKeyPanel>(frame); };
#else
  f.nineKey = emptyNineKeyPanel;
#endif
#ifdef PAVONA_HAVE_QWERTY_PANEL
  f.qwerty = [](platform::Rect frame) { return std::make_shared<QwertyPanel>(frame); };
#else
  f.qwerty = emptyQwertyPanel;
#endif
  return f;
}

}  // namespace pavona
