// The controller's faces of the keyboard's own panels. Until the key panels join the build,
// the keyboard shows an empty area where they go.
#include "keyboard/host/KLKeyboardPanels.h"

namespace pavona {
namespace {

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

std::shared_ptr<KLNineKeyPanel> emptyNineKeyPanel(platform::Rect frame) {
  struct Panel : EmptyPanel<KLNineKeyPanel> {
    using EmptyPanel::EmptyPanel;
    void setLandscape(bool) override {}
    void setStatus(int) override {}
    int status() const override { return 0; }
    int candidateCollectionViewType() const override { return 0; }
  };
  return std::make_shared<Panel>(frame);
}

std::shared_ptr<KLQwertyPanel> emptyQwertyPanel(platform::Rect frame) {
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
  f.nineKey = emptyNineKeyPanel;
  f.qwerty = emptyQwertyPanel;
  return f;
}

}  // namespace pavona
