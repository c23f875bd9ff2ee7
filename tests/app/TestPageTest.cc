// The keyboard test page: the keyboard's own controller with its echo view and panels.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/KLMiaomiaomiaoViewController.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/host/KLKeyboardPanels.h"
#include "keyboard/host/KLNineKeyBoardView.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLSizeUtil.h"
#include "platform/DispatchQueue.h"
#include "platform/TextDocumentProxy.h"
#include "platform/TouchDriver.h"
#include "platform/ViewController.h"
#include "platform/Window.h"
#include "tests/app/AppFixture.h"

namespace pavona {
namespace {

using namespace platform;

// A nine-key panel of no keys: the test speaks for it to the controller, as the panel would.
class StandInPanel : public KLNineKeyPanel {
 public:
  explicit StandInPanel(Rect frame) : view_(std::make_shared<View>(frame)) {}
  std::shared_ptr<View> view() override { return view_; }
  void setDelegate(TrackedRef<KLKeyboardDelegate> d) override { delegate = d; }
  void setOkButtonTitle(const std::string&) override {}
  void endComposition() override {}
  void setLandscape(bool) override {}
  void setStatus(NineKeyStatus) override {}
  NineKeyStatus status() const override { return NineKeyStatus::kIdle; }
  KLCandidateCollectionViewType candidateCollectionViewType() const override {
    return KLCandidateCollectionViewType::kMainBar;
  }

  TrackedRef<KLKeyboardDelegate> delegate;

 private:
  std::shared_ptr<View> view_;
};

class TestPageTest : public AppFixture {
 protected:
  TestPageTest() {
    // The controller's data install and expression updates wait here and never run.
    background_->setManual(true);
    previousQueue_ = DispatchQueue::setGlobal(background_);
    KLDeviceUtil::resetForTesting();
  }
  ~TestPageTest() override {
    DispatchQueue::setGlobal(previousQueue_);
    KLSizeUtil::setHostState({});
    KLDeviceUtil::resetForTesting();
    KLResourceManager::setSharedManager(nullptr);
  }

  /// A page whose nine-key panel is `panel_`.
  std::shared_ptr<KLMiaomiaomiaoViewController> pageWithStandIn() {
    KLPanelFactory panels;
    panels.nineKey = [this](Rect frame) {
      panel_ = std::make_shared<StandInPanel>(frame);
      return panel_;
    };
    return std::make_shared<KLMiaomiaomiaoViewController>(std::move(panels));
  }
  /// The page pushed as the settings table pushes it, in a shown window, laid out. The data
  /// install would take its cover away when done; it never runs here, so the page drops it.
  std::pair<std::shared_ptr<Window>, std::shared_ptr<KLMiaomiaomiaoViewController>> pushedPage() {
    auto window = std::make_shared<Window>(Screen::main().bounds());
    auto nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    auto page = std::make_shared<KLMiaomiaomiaoViewController>();
    nav->pushViewController(page, false);
    page->cleanUp();
    window->layoutIfNeeded();
    return {window, page};
  }
  static void appear(ViewController& page) {
    page.beginAppearance(true, false);
    page.endAppearance(true, false);
  }
  static int textViews(View& view) {
    int n = 0;
    for (auto& v : view.subviews()) n += dynamic_cast<TextView*>(v.get()) != nullptr;
    return n;
  }

  std::shared_ptr<DispatchQueue> background_ =
      std::make_shared<DispatchQueue>("test-background", 1);
  std::shared_ptr<DispatchQueue> previousQueue_;
  std::shared_ptr<StandInPanel> panel_;
};

// What the panel commits goes through the keyboard controller into the host field and is
// echoed; delete removes whole characters from the echo, an emoji included.
TEST_F(TestPageTest, EchoesCommitsAndDeletesWholeCharacters) {
  auto page = pageWithStandIn();
  HostTextField host;
  page->attachHost(&host, {});
  appear(*page);
  ASSERT_NE(page->debugTextView(), nullptr);
  EXPECT_EQ(page->title(), "喵喵喵");
  EXPECT_EQ(page->debugTextView()->text(), "喵喵喵");
  ASSERT_NE(panel_, nullptr);
  ASSERT_EQ(panel_->delegate.get(), static_cast<KLKeyboardDelegate*>(page.get()));

  KLKeyboardDelegate& keyboard = *panel_->delegate.get();
  keyboard.twentySixKeyBoardClicked("你好");
  keyboard.twentySixKeyBoardClicked(std::nullopt);
  keyboard.twentySixKeyBoardClicked("😀");
  EXPECT_EQ(page->debugTextView()->text(), "喵喵喵你好😀");
  EXPECT_EQ(host.insertions(), (std::vector<std::string>{"你好", "😀"}));
  keyboard.twentySixclearTextAction();
  EXPECT_EQ(page->debugTextView()->text(), "喵喵喵你好");
  for (int i = 0; i < 6; ++i) keyboard.twentySixclearTextAction();
  EXPECT_EQ(page->debugTextView()->text(), "");
  EXPECT_EQ(host.deleteCount(), 7);
}

TEST_F(TestPageTest, DropLastCharacter) {
  struct Case {
    std::string in, out;
  };
  for (const Case& c : {Case{"", ""}, Case{"a", ""}, Case{"ab", "a"}, Case{"喵", ""},
                        Case{"a😀", "a"}, Case{"é", ""}}) {
    EXPECT_EQ(KLMiaomiaomiaoViewController::dropLastCharacter(c.in), c.out) << c.in;
  }
}

// The panels rest on the bottom of the page and the echo ends where the keyboard begins, also
// after the controller changed the keyboard's height for a panel that grew; the controller's
// height constraint never shrinks the page.
TEST_F(TestPageTest, PanelsRestOnTheBottomAfterAHeightChange) {
  auto page = pageWithStandIn();
  page->view().setFrame({0, 0, 375, 603});
  appear(*page);
  ASSERT_NE(panel_, nullptr);
  View& panel = *panel_->view();
  EXPECT_EQ(panel.superview(), &page->view());
  EXPECT_EQ(panel.frame(), (Rect{0, 323, 375, 280}));
  EXPECT_EQ(page->debugTextView()->frame(), (Rect{0, 64, 375, 259}));
  EXPECT_EQ(page->view().subviews().front(), page->debugTextView());

  // The controller gives the keyboard a new height.
  panel.setFrame({0, 0, 375, 325});
  page->setKeyBoardViewHeight(325);
  ASSERT_NE(page->heightConstraint(), nullptr);
  EXPECT_EQ(page->heightConstraint()->constant(), 325);
  EXPECT_EQ(panel.frame(), (Rect{0, 278, 375, 325}));
  EXPECT_EQ(page->debugTextView()->frame().maxY(), 278);
  page->view().layoutIfNeeded();
  EXPECT_EQ(page->view().frame(), (Rect{0, 0, 375, 603}));

  // Each appearance makes a new echo view and drops the old one.
  page->beginAppearance(true, false);
  EXPECT_EQ(textViews(page->view()), 1);
}

// Pushed as the settings table would push it, the page runs the keyboard's own nine-key panel
// under the echo, and a tap on its keys reaches the echo.
TEST_F(TestPageTest, TheKeyboardsOwnPanelTypesIntoTheEcho) {
  Environment::setFullAccess(false);
  auto [window, page] = pushedPage();

  ASSERT_NE(page->nineKeyboardViewIfCreated(), nullptr);
  auto* nine = dynamic_cast<KLNineKeyBoardView*>(page->nineKeyboardViewIfCreated()->view().get());
  ASSERT_NE(nine, nullptr);
  const Rect pageFrame = page->view().frame();
  EXPECT_EQ(pageFrame.height(), 603);
  EXPECT_EQ(nine->frame().maxY(), pageFrame.height());
  EXPECT_EQ(page->view().subviews().front(), page->debugTextView());
  // The echo starts right under the bars, with no band of empty page above it.
  EXPECT_EQ(page->debugTextView()->convertPointToView({0, 0}, nullptr).y, 64);
  EXPECT_EQ(page->debugTextView()->frame().maxY(), nine->frame().y());

  TouchDriver touch(window);
  touch.tap(*nine->viewWithTag(KLNineKeyBoardView::kSpaceTag));
  EXPECT_EQ(page->debugTextView()->text(), "喵喵喵 ");
  ASSERT_NE(nine->backspaceButton(), nullptr);
  touch.tap(*nine->backspaceButton());
  touch.tap(*nine->backspaceButton());
  EXPECT_EQ(page->debugTextView()->text(), "喵喵");
}

// Turned, the nine-key panel keeps its upright height while the keyboard is given the lower
// one: the shown part of the panel rests on the page's bottom, with the echo above it.
TEST_F(TestPageTest, TurnedTheKeyboardsShownPartRestsOnTheBottom) {
  Environment::apply(DeviceProfile::iPhone4s());
  Environment::setOrientation(Orientation::LandscapeLeft);
  Environment::setFullAccess(false);
  auto [window, page] = pushedPage();

  ASSERT_NE(page->nineKeyboardViewIfCreated(), nullptr);
  const View& nine = *page->nineKeyboardViewIfCreated()->view();
  ASSERT_NE(page->heightConstraint(), nullptr);
  const double keyboard = page->heightConstraint()->constant();
  EXPECT_EQ(keyboard, 201);
  // A turned phone hides its status bar under the compact navigation bar.
  EXPECT_EQ(page->view().convertPointToView({0, 0}, nullptr).y, 32);
  EXPECT_EQ(nine.frame().y(), page->view().frame().height() - keyboard);
  EXPECT_EQ(page->debugTextView()->frame().y(), 0);
  EXPECT_EQ(page->debugTextView()->frame().maxY(), nine.frame().y());
}

}  // namespace
}  // namespace pavona
