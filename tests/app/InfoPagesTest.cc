/*
 * Tests the app's about, agreement, feedback and promotion pages on the shared app fixture. Some
 * tests swap in a bundle of their own, apply device profiles and orientations, host a page in a
 * shown window, lay it out and then check frames, loaded HTML or URLs, opened links or posted
 * notifications. The agreement tests drain the global dispatch queue before running the loop's
 * pending work, and only then read the web view. Static helpers for the version text, the feedback
 * address, the day check and the picture frame are checked directly against tables of cases.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/KLAbountViewController.h"
#include "app/KLContractViewController.h"
#include "app/KLFeedbackViewController.h"
#include "app/KLPromoteViewController.h"
#include "platform/Bundle.h"
#include "platform/HttpClient.h"
#include "platform/ImageView.h"
#include "platform/LogCapture.h"
#include "platform/NotificationCenter.h"
#include "platform/TouchDriver.h"
#include "platform/Window.h"
#include "tests/app/AppFixture.h"

namespace pavona {
namespace {

using namespace platform;

// A bundle folder of the test's own, with an info dictionary and optional files.
class OwnBundle {
 public:
  // The folder and Info.plist are written before the Bundle is made, so the new bundle reads the
  // test's file; the bundle that was main before is kept for the destructor.
  OwnBundle(const std::filesystem::path& dir, const std::string& infoPlist) : dir_(dir) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "Info.plist") << infoPlist;
    previous_ = Bundle::setMain(std::make_shared<Bundle>(dir));
  }
  ~OwnBundle() { Bundle::setMain(previous_); }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::shared_ptr<Bundle> previous_;
};

// Short version 2.0 and build 5, which VersionText expects joined as "Version 2.0(5)"; a bundle
// holding only this file has no agreement page.
const char* kInfo = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>CFBundleShortVersionString</key><string>2.0</string>
<key>CFBundleVersion</key><string>5</string>
</dict></plist>)";

using AboutPageTest = AppFixture;

TEST_F(AboutPageTest, VersionText) {
  OwnBundle bundle(home_.path() / "bundle", kInfo);
  EXPECT_EQ(KLAbountViewController::versionText(), "Version 2.0(5)");
}

// On both profiles, the underline is as wide as the measured domain text and one device pixel high
// (1 / scale, so 0.5 at scale 2). It is centred across the screen, and its top sits one pixel
// under the label, whose bottom is 22 points above the screen's bottom.
TEST_F(AboutPageTest, UnderlineIsOnePixelUnderTheDomain) {
  for (const auto& profile : {DeviceProfile::iPhone6(), DeviceProfile::iPhone6Plus()}) {
    SCOPED_TRACE(profile.name);
    Environment::apply(profile);
    auto page = std::make_shared<KLAbountViewController>();
    // Reading the view builds the page before its label and underline are fetched.
    page->view();
    auto label = page->webSiteLabel();
    auto line = page->underline();
    double w = TextMeasurer::shared()->measure(label->text(), label->font()).width;
    double px = 1 / profile.scale;
    EXPECT_DOUBLE_EQ(line->frame.width(), w);
    EXPECT_DOUBLE_EQ(line->frame.height(), px);
    EXPECT_DOUBLE_EQ(line->frame.x(), profile.portraitSize.width / 2 - w / 2);
    EXPECT_DOUBLE_EQ(line->frame.y(), label->frame().maxY() + px);
    EXPECT_DOUBLE_EQ(label->frame().maxY(), profile.portraitSize.height - 22);
  }
}

// Pushed on every device in both orientations, the icon, the version and the web site lie
// one under the other on the page; where the page is tall enough, at the tops 129 and 270.
TEST_F(AboutPageTest, IconVersionAndWebSiteNeverMeet) {
  for (const auto& profile : DeviceProfile::all()) {
    for (bool landscape : {false, true}) {
      SCOPED_TRACE(profile.name + (landscape ? " landscape" : ""));
      Environment::apply(profile);
      Environment::setOrientation(landscape ? Orientation::LandscapeLeft : Orientation::Portrait);
      auto page = std::make_shared<KLAbountViewController>();
      auto nav = std::make_shared<NavigationController>(page);
      // Hosting the page in a navigation controller inside a shown, laid-out window makes the
      // frames reflect the bars and the orientation.
      auto window = std::make_shared<Window>(Screen::main().bounds());
      window->setRootViewController(nav);
      window->makeKeyAndVisible();
      window->layoutIfNeeded();
      const Rect version = page->versionLabel()->frame();
      const Rect site = page->webSiteLabel()->frame();
      Rect icon;
      // The icon is the last image view among the page's direct subviews; if there is none, its
      // rect stays empty and the assertion below ends the test.
      for (const auto& sub : page->view().subviews()) {
        if (dynamic_cast<ImageView*>(sub.get()) != nullptr) icon = sub->frame();
      }
      ASSERT_GT(icon.height(), 0);
      EXPECT_GE(icon.y(), 0);
      EXPECT_LE(icon.maxY(), version.y());
      EXPECT_LT(version.maxY(), site.y());
      EXPECT_LE(site.maxY(), page->view().bounds().height());
      // The fixed tops are checked only on pages at least 350 points tall; shorter pages must only
      // keep the order and the bounds.
      if (page->view().bounds().height() >= 350) {
        EXPECT_EQ(icon.y(), 129);
        EXPECT_EQ(version.y(), 270);
      }
    }
  }
}

TEST_F(AboutPageTest, TappingTheDomainOpensTheWebSite) {
  auto page = std::make_shared<KLAbountViewController>();
  auto window = std::make_shared<Window>(Screen::main().bounds());
  window->setRootViewController(page);
  window->makeKeyAndVisible();
  TouchDriver(window).tap(*page->webSiteLabel());
  ASSERT_EQ(UrlOpener::openedURLs().size(), 1u);
  EXPECT_EQ(UrlOpener::openedURLs()[0].rfind("https://", 0), 0u);
}

using AgreementPageTest = AppFixture;

TEST_F(AgreementPageTest, LoadsTheBundlesPageOffTheMainThread) {
  auto page = std::make_shared<KLContractViewController>();
  page->view();
  EXPECT_EQ(page->title(), "服务协议");
  // The file is read on the global queue and the result is handed back to the loop, so both must
  // run before the web view holds the page.
  DispatchQueue::global()->waitUntilIdle();
  loop().runPending();
  EXPECT_NE(page->webView()->loadedHTML().find("<html"), std::string::npos);
}

TEST_F(AgreementPageTest, AMissingFileGivesABlankPageAndOneLogLine) {
  // This bundle holds only Info.plist, so the agreement file is missing.
  OwnBundle bundle(home_.path() / "bundle", kInfo);
  LogCapture log;
  // Two pages are loaded, so the log count below shows that the missing file is reported at most
  // once in all, not once per page.
  for (int i = 0; i < 2; ++i) {
    auto page = std::make_shared<KLContractViewController>();
    page->view();
    DispatchQueue::global()->waitUntilIdle();
    loop().runPending();
    EXPECT_EQ(page->webView()->loadedHTML(), "");
  }
  int lines = 0;
  for (auto& l : log.lines()) lines += l.find("agreement") != std::string::npos;
  EXPECT_LE(lines, 1);
}

using FeedbackPageTest = AppFixture;

TEST_F(FeedbackPageTest, FormAddressFromTheServerSetting) {
  struct Case {
    const char* base;  // null: the default
    const char* url;
  };
  // A loopback http base keeps its scheme and port. The http base for pavona.example comes out as
  // https, with its trailing slash not doubled, and a bare host gains https. Each address ends in
  // /v1/feedback/input.do.
  for (Case c : {Case{"http://127.0.0.1:8080", "http://127.0.0.1:8080/v1/feedback/input.do"},
                 Case{"http://pavona.example/", "https://pavona.example/v1/feedback/input.do"},
                 Case{"https://a.example", "https://a.example/v1/feedback/input.do"},
                 Case{"b.example", "https://b.example/v1/feedback/input.do"}}) {
    SCOPED_TRACE(c.base);
    HttpClient::setBaseURL(c.base);
    EXPECT_EQ(KLFeedbackViewController::feedbackURL(), c.url);
  }
}

// Only the form address is loaded at first. A form sent to the same host in other letter case may
// load, while a link to another host, a URL whose real host comes after "feedback.example@", and a
// javascript: URL are refused.
TEST_F(FeedbackPageTest, StaysOnTheFeedbackServer) {
  HttpClient::setBaseURL("https://feedback.example");
  auto page = std::make_shared<KLFeedbackViewController>();
  page->view();
  EXPECT_EQ(page->title(), "意见反馈");
  auto& web = *page->webView();
  EXPECT_EQ(web.loadedURLs(),
            std::vector<std::string>{"https://feedback.example/v1/feedback/input.do"});
  EXPECT_TRUE(
      page->shouldStartLoad(web, "https://FEEDBACK.example/thanks", NavigationType::FormSubmitted));
  EXPECT_FALSE(
      page->shouldStartLoad(web, "https://elsewhere.example/", NavigationType::LinkClicked));
  EXPECT_FALSE(page->shouldStartLoad(web, "https://feedback.example@elsewhere.example/",
                                     NavigationType::LinkClicked));
  EXPECT_FALSE(page->shouldStartLoad(web, "javascript:alert(1)", NavigationType::LinkClicked));
}

using PromotionPageTest = AppFixture;

// With no install time the answer is false; exactly 86400 seconds later it is false, and one
// second more is true, so strictly more than a day must pass.
TEST_F(PromotionPageTest, DayTest) {
  EXPECT_FALSE(KLPromoteViewController::dayTest(std::nullopt, 1e9));
  EXPECT_FALSE(KLPromoteViewController::dayTest(1000, 1000 + 86400));
  EXPECT_TRUE(KLPromoteViewController::dayTest(1000, 1000 + 86401));
}

// The picture shows whole and centred, as large as the page allows, on every device both ways:
// turned, its words stay above the fold; upright, no blank lower part.
TEST_F(PromotionPageTest, PictureFitsThePageWhole) {
  // A 375x320 picture in a 375x603 page keeps scale 1 and is centred at top (603 - 320) / 2 =
  // 141.5. In 480x288 it scales by 288 / 320 = 0.9 to 337.5 wide, at left (480 - 337.5) / 2 =
  // 71.25. An empty picture gives an empty rect.
  EXPECT_EQ(KLPromoteViewController::pictureFrame({375, 320}, {375, 603}),
            (Rect{0, 141.5, 375, 320}));
  EXPECT_EQ(KLPromoteViewController::pictureFrame({375, 320}, {480, 288}),
            (Rect{71.25, 0, 337.5, 288}));
  EXPECT_EQ(KLPromoteViewController::pictureFrame({0, 0}, {375, 603}), Rect{});
  for (const auto& profile : DeviceProfile::all()) {
    for (bool landscape : {false, true}) {
      SCOPED_TRACE(profile.name + (landscape ? " landscape" : ""));
      Environment::apply(profile);
      Environment::setOrientation(landscape ? Orientation::LandscapeLeft : Orientation::Portrait);
      auto page = std::make_shared<KLPromoteViewController>();
      auto nav = std::make_shared<NavigationController>(page);
      auto window = std::make_shared<Window>(Screen::main().bounds());
      window->setRootViewController(nav);
      window->makeKeyAndVisible();
      window->layoutIfNeeded();
      const ImageView* picture = nullptr;
      // The picture is searched for among the children of the page view's first subview, and the
      // last image view found wins.
      for (const auto& sub : page->view().subviews().front()->subviews())
        if (auto* image = dynamic_cast<ImageView*>(sub.get())) picture = image;
      ASSERT_NE(picture, nullptr);
      const Rect f = picture->frame(), b = page->view().bounds();
      // A small tolerance lets scaled, fractional frames match the bounds.
      constexpr double e = 1e-9;
      EXPECT_TRUE(f.x() >= -e && f.y() >= -e && f.maxX() <= b.width() + e &&
                  f.maxY() <= b.height() + e);
      // Touching the page in at least one dimension shows the picture is as large as the page
      // allows.
      EXPECT_TRUE(std::abs(f.width() - b.width()) < e || std::abs(f.height() - b.height()) < e);
    }
  }
}

TEST_F(PromotionPageTest, ClosingLaterThanADayAsksForTheRatingOnce) {
  // Closing takes a tap, which moves the clock on a little.
  struct Case {
    double elapsed;  // < 0: never installed
    size_t posts;
  };
  // -1 leaves no install time; 3600 and 86399 post nothing, while 86402 posts once, keeping clear
  // of the one-day limit even with the time the tap adds.
  for (Case c : {Case{-1, 0}, Case{3600, 0}, Case{86399, 0}, Case{86402, 1}}) {
    SCOPED_TRACE(c.elapsed);
    // The install time is cleared for each case, then set only for installed cases, elapsed
    // seconds before the fixture clock's wall time.
    own()->removeObjectForKey("installedTime");
    if (c.elapsed >= 0) own()->setDate(clock_->wallTime() - c.elapsed, "installedTime");
    size_t posts = 0;
    // Counts the "priceAlart" notifications posted during this case.
    auto token = NotificationCenter::defaultCenter().addObserver(
        "priceAlart", [&](const Notification&) { ++posts; });
    auto base = std::make_shared<ViewController>();
    auto window = std::make_shared<Window>(Screen::main().bounds());
    window->setRootViewController(base);
    window->makeKeyAndVisible();
    auto page = std::make_shared<KLPromoteViewController>();
    auto nav = std::make_shared<NavigationController>(page);
    // The page is presented without animation over a base controller, so closing it can be checked
    // by the base having nothing presented.
    base->presentViewController(nav, false);
    ASSERT_NE(page->navigationItem().rightButton, nullptr);
    TouchDriver(window).tap(*page->navigationItem().rightButton);
    EXPECT_EQ(base->presentedViewController(), nullptr);
    EXPECT_EQ(posts, c.posts);
  }
}

}  // namespace
}  // namespace pavona
