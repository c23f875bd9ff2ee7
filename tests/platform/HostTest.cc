/*
 * Tests that drive a small keyboard through KeyboardHostHarness, plus the navigation, alert and
 * web view parts of the platform layer. The harness builds the keyboard from a factory, and start
 * runs its lifecycle hooks. Taps then reach the keyboard's buttons through the driver, and the
 * host text field applies each edit and logs it. The remaining tests check a navigation stack with
 * presentation and alerts, and a web view that asks its delegate before loading and reports on the
 * run loop.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/Alert.h"
#include "platform/Button.h"
#include "platform/KeyboardHostHarness.h"
#include "platform/UrlOpener.h"
#include "platform/ViewController.h"
#include "platform/WebView.h"

namespace pavona::platform {
namespace {

// A tiny keyboard: "a", delete, globe and dismiss keys; 200 points high in portrait and
// 150 in landscape through a height constraint; opens its application through a web view.
class TinyKeyboard : public InputViewController {
 public:
  // Each lifecycle hook appends here in order, and the tests compare exact sequences, so a new
  // push changes their expectations.
  std::vector<std::string> calls;
  std::shared_ptr<Button> a, del, globe, hide;
  std::shared_ptr<WebView> web = std::make_shared<WebView>();

  void viewDidLoad() override {
    calls.push_back("load");
    int x = 0;
    // Keys are 60 points wide and 70 apart at y 10: a at x 0, delete at 70, globe at 140, dismiss
    // at 210.
    for (auto* key : {&a, &del, &globe, &hide}) {
      *key = Button::create(ButtonType::Custom, {double(x), 10, 60, 40});
      view().addSubview(*key);
      x += 70;
    }
    a->addTarget(this, ControlEventTouchUpInside,
                 [this](Control&, const Event*) { textDocumentProxy()->insertText("a"); });
    // Delete acts on ControlEventTouchDown, while the other three keys act on
    // ControlEventTouchUpInside.
    del->addTarget(this, ControlEventTouchDown,
                   [this](Control&, const Event*) { textDocumentProxy()->deleteBackward(); });
    globe->addTarget(this, ControlEventTouchUpInside,
                     [this](Control&, const Event*) { advanceToNextInputMode(); });
    hide->addTarget(this, ControlEventTouchUpInside,
                    [this](Control&, const Event*) { dismissKeyboard(); });
  }
  void viewWillAppear(bool) override { calls.push_back("willAppear"); }
  void viewDidAppear(bool) override {
    calls.push_back("didAppear w=" + std::to_string(int(view().bounds().width())));
    // The test sees this as an input view frame of 375 by 200 right after start.
    setHeight(200);
  }
  int supportedInterfaceOrientations() override {
    calls.push_back("orientations");
    // After the host rotates to LandscapeRight this sets 150, giving a frame of 667 by 150, and
    // leaves "orientations" as the last call.
    setHeight(isLandscape(Environment::orientation()) ? 150 : 200);
    return 30;
  }
  void setHeight(double h) {
    // Removing the previous constraint first keeps one height constraint on the view; without it,
    // the 200 and 150 constraints would both remain.
    if (height_) view().removeConstraint(height_.get());
    height_ = LayoutConstraint::make(viewPtr(), LayoutAttribute::Height, LayoutRelation::Equal,
                                     nullptr, LayoutAttribute::NotAnAttribute, 0, h);
    height_->setPriority(999);
    View::animate(0.15, [&] { view().addConstraint(height_); });
  }

 private:
  LayoutConstraintPtr height_;
};

using HostTest = UiFixture;

TEST_F(HostTest, HarnessShowsTheKeyboardAndLogsWhatItTypes) {
  std::shared_ptr<TinyKeyboard> kb;
  // The factory also stores the keyboard in kb, so the test can reach the instance the harness
  // builds.
  KeyboardHostHarness host([&] { return kb = std::make_shared<TinyKeyboard>(); },
                           DeviceProfile::iPhone6());
  // The field starts with two characters, so a third delete reaches text that the keyboard never
  // typed.
  host.textField().setText("你好");
  host.start();
  EXPECT_EQ(kb->calls, (std::vector<std::string>{"load", "willAppear", "didAppear w=375"}));
  EXPECT_EQ(host.inputView().frame(), (Rect{0, 0, 375, 200}));

  host.driver().tap(*kb->a);
  host.driver().tap(*kb->a);
  host.driver().tap(*kb->del);
  host.driver().tap(*kb->del);
  EXPECT_EQ(host.textField().text(), "你好");
  using E = HostTextField::Edit;
  // Two inserts and two deletes leave "你好"; each delete logs the text it removed.
  EXPECT_EQ(host.textField().log(), (std::vector<E>{{E::Kind::Insert, "a"},
                                                    {E::Kind::Insert, "a"},
                                                    {E::Kind::Delete, "a"},
                                                    {E::Kind::Delete, "a"}}));
  host.driver().wait(1);
  host.driver().tap(*kb->del);
  // The field is back to "你好", so this delete removes and logs "好".
  EXPECT_EQ(host.textField().log().back(), (E{E::Kind::Delete, "好"}));

  host.driver().tap(*kb->globe);
  host.driver().tap(*kb->hide);
  EXPECT_EQ(host.nextKeyboardCount(), 1);
  EXPECT_EQ(host.dismissCount(), 1);

  host.rotate(Orientation::LandscapeRight);
  EXPECT_EQ(host.inputView().frame(), (Rect{0, 0, 667, 150}));
  EXPECT_EQ(kb->calls.back(), "orientations");

  EXPECT_TRUE(host.writePng(home_.path() / "keyboard.png"));
  EXPECT_TRUE(std::filesystem::exists(home_.path() / "keyboard.png"));

  // A load of the keyboard's own scheme is expected to reach the harness's list of opened URLs.
  kb->web->loadRequest("pavonaKeyBoard://home");
  EXPECT_EQ(host.openedURLs(), (std::vector<std::string>{"pavonaKeyBoard://home"}));
}

TEST_F(HostTest, PhoneAppOnTabletGetsTheTabletWidthAndDeleteTakesWholeEmoji) {
  KeyboardHostHarness host([] { return std::make_shared<TinyKeyboard>(); },
                           DeviceProfile::iPhoneAppOnIpad());
  host.start();
  // The input view takes the tablet width of 768, while Screen::main reports 320.
  EXPECT_EQ(host.inputView().bounds().width(), 768);
  EXPECT_EQ(Screen::main().bounds().width(), 320);
  host.textField().setText("a👍🏽");
  // The emoji and its skin-tone modifier go in one delete, leaving "a".
  host.textField().deleteBackward();
  EXPECT_EQ(host.textField().text(), "a");
  host.textField().deleteBackward();
  // The first delete removes "a" and the second finds an empty field, logging a delete of "".
  host.textField().deleteBackward();
  EXPECT_EQ(host.textField().text(), "");
  EXPECT_EQ(host.textField().log().back().text, "");
}

// A delete key held on an empty field repeats for as long as it is held: the field's log, and so
// the memory it takes, stays the same size however many deletes find nothing.
TEST_F(HostTest, DeletesThatFindNothingShareOneLogEntry) {
  HostTextField field;
  field.insertText("ab");
  for (int i = 0; i < 100000; ++i) field.deleteBackward();
  using E = HostTextField::Edit;
  // Trace: "ab" is inserted, deletes log "b" then "a", and the other 99998 deletes share one entry
  // that carries a count of 99998. deleteCount still counts all 100000.
  EXPECT_EQ(field.log(), (std::vector<E>{{E::Kind::Insert, "ab"},
                                         {E::Kind::Delete, "b"},
                                         {E::Kind::Delete, "a"},
                                         {E::Kind::Delete, "", 99998}}));
  EXPECT_EQ(field.deleteCount(), 100000);
  // The insert ends the run of empty deletes. Logging c's insert and delete, then a new empty
  // delete with count 1, brings the log to 7 entries.
  field.insertText("c");
  field.deleteBackward();
  field.deleteBackward();
  EXPECT_EQ(field.log().size(), 7u);
  EXPECT_EQ(field.log().back(), (E{E::Kind::Delete, "", 1}));
}

TEST_F(HostTest, NavigationStackPresentationAndAlerts) {
  struct Page : ViewController {
    explicit Page(std::string name, std::vector<std::string>* log) : log_(log) {
      setTitle(std::move(name));
    }
    void viewDidAppear(bool) override { log_->push_back(title() + " appeared"); }
    void viewDidDisappear(bool) override { log_->push_back(title() + " gone"); }
    std::vector<std::string>* log_;
  };
  std::vector<std::string> log;
  auto settings = std::make_shared<Page>("设置", &log);
  settings->navigationItem().backButtonTitle = "返回";
  auto nav = std::make_shared<NavigationController>(settings);
  nav->view().setFrame(Screen::main().bounds());
  // The begin and end pair puts the root page on screen, which logs "设置 appeared".
  nav->beginAppearance(true, false);
  nav->endAppearance(true, false);
  nav->pushViewController(std::make_shared<Page>("关于", &log), true);
  EXPECT_EQ(nav->titleLabel().text(), "关于");
  // The back button shows the title set on the page below, not the pushed page's title.
  EXPECT_EQ(nav->backButton().currentTitle(), "返回");
  EXPECT_EQ(nav->topViewController()->navigationController(), nav.get());

  TouchDriver driver(nav->viewPtr());
  // Tapping back pops "关于", logging its disappearance and then "设置" reappearing; with one page
  // left, the back button is hidden.
  driver.tap(nav->backButton());
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_TRUE(nav->backButton().isHidden());
  EXPECT_EQ(log, (std::vector<std::string>{"设置 appeared", "设置 gone", "关于 appeared",
                                           "关于 gone", "设置 appeared"}));

  auto sheet = std::make_shared<Page>("分享", &log);
  settings->presentViewController(sheet, true);
  EXPECT_EQ(settings->presentedViewController(), sheet);
  // The presented page's view goes on the navigation view's root, and dismissal detaches it again.
  EXPECT_EQ(sheet->view().superview(), nav->view().root());
  sheet->dismissViewController(true);
  EXPECT_EQ(settings->presentedViewController(), nullptr);
  EXPECT_EQ(sheet->view().superview(), nullptr);

  // Alert keeps static lists of shown and visible alerts; resetting them makes the counts below
  // start at zero.
  Alert::reset();
  int answer = -1;
  auto alert =
      std::make_shared<Alert>("导入联系人", "是否导入?", std::vector<std::string>{"取消", "确定"},
                              [&](int i) { answer = i; });
  alert->show();
  ASSERT_EQ(Alert::visibleAlerts().size(), 1u);
  // Tapping button 1 passes index 1 to the callback and removes the alert from the visible list,
  // while shownAlerts keeps it.
  Alert::visibleAlerts()[0]->tapButton(1);
  EXPECT_EQ(answer, 1);
  EXPECT_TRUE(Alert::visibleAlerts().empty());
  EXPECT_EQ(Alert::shownAlerts().size(), 1u);
}

TEST_F(HostTest, WebViewAsksItsDelegateAndFinishesOnTheRunLoop) {
  struct Watcher : WebViewDelegate {
    std::vector<std::string> log;
    bool shouldStartLoad(WebView&, const std::string& url, NavigationType) override {
      log.push_back("ask " + url);
      return url.find("blocked") == std::string::npos;
    }
    void didStartLoad(WebView&) override { log.push_back("start"); }
    void didFinishLoad(WebView&) override { log.push_back("finish"); }
    void didFailLoad(WebView&, const std::string&) override { log.push_back("fail"); }
  };
  Watcher w;
  WebView web;
  web.setDelegate(&w);
  web.loadRequest("http://example.invalid/v1/feedback/input.do");
  web.loadRequest("http://blocked.invalid/");
  web.loadRequest("file:///no/such/agreement.html");
  // The blocked URL is refused by the delegate, so it logs only its question and is left out of
  // loadedURLs. The file URL starts and then fails once the pending work runs.
  loop().runPending();
  EXPECT_EQ(w.log,
            (std::vector<std::string>{"ask http://example.invalid/v1/feedback/input.do", "start",
                                      "ask http://blocked.invalid/",
                                      "ask file:///no/such/agreement.html", "start", "fail"}));
  EXPECT_EQ(web.loadedURLs().size(), 2u);
}

}  // namespace
}  // namespace pavona::platform
