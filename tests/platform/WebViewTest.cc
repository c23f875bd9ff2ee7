#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "UiFixture.h"
#include "platform/Bundle.h"
#include "platform/LogCapture.h"
#include "platform/PageThreadSupervisor.h"
#include "platform/Renderer.h"
#include "platform/Screen.h"
#include "platform/ScrollView.h"
#include "platform/TouchDriver.h"
#include "platform/UrlOpener.h"
#include "platform/WebPage.h"
#include "platform/WebPageProcess.h"
#include "platform/WebPageRender.h"
#include "platform/WebView.h"

namespace pavona::platform {
namespace {

struct Watcher : WebViewDelegate {
  std::vector<std::string> log;
  bool refuse = false;
  bool shouldStartLoad(WebView&, const std::string& url, NavigationType type) override {
    log.push_back((type == NavigationType::LinkClicked ? "link " : "ask ") + url);
    return !refuse;
  }
  void didFinishLoad(WebView&) override { log.push_back("finish"); }
  void didFailLoad(WebView&, const std::string&) override { log.push_back("fail"); }
};

class WebViewTest : public UiFixture {
 protected:
  WebViewTest() {
    root_->setBackgroundColor(Color::whiteColor());
    root_->addSubview(web_);
    web_->setDelegate(&watcher_);
  }

  // Runs the main loop until the page's band shows, or the load has failed.
  void settle() {
    loop().runPending();
    loop().runUntil(
        [this] { return !web_->isLoading() && (web_->page() || web_->failureMessage()); }, 30);
  }

  // Rows of the painted view (in points) that hold ink.
  std::vector<int> inkedRows() {
    Bitmap b = Renderer::render(*root_, 1);
    std::vector<int> rows;
    for (int y = 0; y < b.height; ++y) {
      for (int x = 0; x < b.width; ++x) {
        if (b.pixel(x, y) != 0xffffffffu) {
          rows.push_back(y);
          break;
        }
      }
    }
    return rows;
  }

  std::shared_ptr<View> root_ = std::make_shared<View>(Rect{0, 0, 320, 480});
  std::shared_ptr<WebView> web_ = std::make_shared<WebView>(Rect{0, 0, 320, 480});
  Watcher watcher_;
  TouchDriver driver_{root_};
};

constexpr const char* kPage = R"(<html><head><title>服务协议</title>
<style>body { margin: 0; font-size: 15px; } h1 { margin: 0; height: 40px; }</style></head>
<body><h1>青岚输入法</h1>
<p>欢迎使用青岚输入法。使用本输入法即表示您同意以下条款，这一段长得足以折成好几行文字。</p>
<ul><li>第一条</li><li>第二条</li></ul>
<p><a href="https://example.invalid/more" style="display: block; height: 60px">更多</a></p>
</body></html>)";

TEST_F(WebViewTest, HtmlStringShowsItsHeadingsParagraphsListsAndLinks) {
  web_->loadHTMLString(kPage);
  EXPECT_EQ(web_->page(), nullptr) << "shown once the load finishes";
  loop().runPending();
  EXPECT_TRUE(web_->isLoading()) << "the main thread does not wait for the page process";
  EXPECT_EQ(watcher_.log, std::vector<std::string>{"ask about:blank"});
  settle();
  ASSERT_NE(web_->page(), nullptr);
  EXPECT_EQ(web_->page()->title(), "服务协议");
  EXPECT_EQ(watcher_.log, (std::vector<std::string>{"ask about:blank", "finish"}));
  EXPECT_EQ(web_->failureMessage(), std::nullopt);

  // Heading, a paragraph wrapped to the width, two list items and the link: ink in many bands
  // from the top down, and none beyond the page's height.
  const double height = web_->page()->height();
  EXPECT_GT(height, 150);
  const std::vector<int> rows = inkedRows();
  ASSERT_FALSE(rows.empty());
  EXPECT_LT(rows.front(), 40) << "the heading at the top";
  EXPECT_LE(rows.back(), height);
  int bands = 1;
  for (size_t i = 1; i < rows.size(); ++i) bands += rows[i] > rows[i - 1] + 1 ? 1 : 0;
  EXPECT_GE(bands, 6);
}

TEST_F(WebViewTest, TapOnALinkReachesTheDelegateAsALinkClick) {
  web_->loadHTMLString(kPage);
  settle();
  ASSERT_NE(web_->page(), nullptr);
  const double height = web_->page()->height();
  watcher_.log.clear();

  // The link's block is 60 points high above the last paragraph's bottom margin (15 points);
  // a tap on the heading follows nothing.
  driver_.tap(Point{100, 20});
  EXPECT_TRUE(watcher_.log.empty());

  watcher_.refuse = true;
  driver_.tap(Point{100, height - 30 - 15});
  EXPECT_EQ(watcher_.log, std::vector<std::string>{"link https://example.invalid/more"});
  settle();
  EXPECT_NE(web_->page(), nullptr) << "a refused link leaves the page";

  // Allowed: the page is remote, and offline it fails with the failure look.
  watcher_.refuse = false;
  watcher_.log.clear();
  driver_.tap(Point{100, height - 30 - 15});
  settle();
  EXPECT_EQ(watcher_.log, (std::vector<std::string>{"link https://example.invalid/more", "fail"}));
  EXPECT_EQ(web_->page(), nullptr);
  ASSERT_TRUE(web_->failureMessage());
  EXPECT_NE(web_->failureMessage()->find("无法打开网页"), std::string::npos);
  EXPECT_GT(inkedRows().size(), 0u) << "the failure shows";
}

TEST_F(WebViewTest, FilePagesShowAndFollowRelativeLinksRemotePagesFail) {
  const auto dir = home_.path() / "bundle";
  std::filesystem::create_directories(dir);
  const auto previous = Bundle::setMain(std::make_shared<Bundle>(dir));
  std::ofstream(dir / "a.html") << R"(<body style="margin:0"><a href="b.html#top"
      style="display:block;height:100px">b</a></body>)";
  std::ofstream(dir / "b.html") << "<title>B</title><p>b</p>";
  web_->loadRequest("file://" + (dir / "a.html").string());
  settle();
  ASSERT_NE(web_->page(), nullptr);

  driver_.tap(Point{50, 50});
  settle();
  ASSERT_NE(web_->page(), nullptr);
  EXPECT_EQ(web_->page()->title(), "B");
  EXPECT_EQ(web_->currentURL(), "file://" + (dir / "b.html").string() + "#top");

  watcher_.log.clear();
  web_->loadRequest("https://example.invalid/v1/feedback/input.do");
  settle();
  EXPECT_EQ(watcher_.log,
            (std::vector<std::string>{"ask https://example.invalid/v1/feedback/input.do", "fail"}));
  EXPECT_TRUE(web_->failureMessage());

  // A later page takes the failure away.
  web_->loadRequest("file://" + (dir / "b.html").string());
  settle();
  EXPECT_EQ(web_->failureMessage(), std::nullopt);
  EXPECT_NE(web_->page(), nullptr);
  Bundle::setMain(previous);
}

// A link leads to a file only from a page of the bundle to another of its files: not from a
// page given as a string (a server's), nor from a file elsewhere, nor out of the bundle.
TEST_F(WebViewTest, LinksToFilesAreFollowedOnlyWithinTheBundle) {
  const auto dir = home_.path() / "bundle";
  std::filesystem::create_directories(dir);
  const auto previous = Bundle::setMain(std::make_shared<Bundle>(dir));
  const auto secret = home_.path() / "secret.html";
  std::ofstream(secret) << "<title>secret</title><p>x</p>";
  std::ofstream(dir / "inside.html") << "<title>inside</title><p>x</p>";
  auto linkTo = [](const std::string& url) {
    return R"(<body style="margin:0"><a href=")" + url +
           R"(" style="display:block;height:100px">x</a></body>)";
  };
  std::ofstream(dir / "out.html") << linkTo("../secret.html");
  std::ofstream(home_.path() / "elsewhere.html") << linkTo("bundle/inside.html");

  struct Case {
    const char* name;
    std::function<void()> load;
  };
  const std::vector<Case> cases = {
      {"a page given as a string",
       [&] { web_->loadHTMLString(linkTo("file://" + secret.string())); }},
      {"a bundle page linking out of the bundle",
       [&] { web_->loadRequest("file://" + (dir / "out.html").string()); }},
      {"a page outside the bundle",
       [&] { web_->loadRequest("file://" + (home_.path() / "elsewhere.html").string()); }},
  };
  web_->setDelegate(nullptr);  // no delegate to ask: the view alone decides
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.load();
    settle();
    ASSERT_NE(web_->page(), nullptr);
    const std::string shownURL = web_->currentURL();
    driver_.tap(Point{50, 50});
    loop().runPending();
    EXPECT_EQ(web_->currentURL(), shownURL);
    ASSERT_NE(web_->page(), nullptr);
    EXPECT_EQ(web_->page()->title(), "");
  }
  Bundle::setMain(previous);
}

TEST_F(WebViewTest, BrokenMarkupAndBytesShowWhatCanBeShown) {
  for (const std::string& html :
       {std::string("<p>unclosed <b>bold <ul><li>item"), std::string("\xff\xfe<p>\xc3(</p>"),
        std::string("<table><tr><td>一</td><td>二"), std::string(""), std::string(2000, '<')}) {
    web_->loadHTMLString(html);
    settle();
    EXPECT_NE(web_->page(), nullptr);
    EXPECT_FALSE(Renderer::render(*root_, 1).pixels.empty());
  }
}

// A page the engine cannot read or lay out within its limits is a failed load: the view shows
// the message and no page, and the next page shows again.
TEST_F(WebViewTest, APageThatCannotBeShownFailsToLoad) {
  std::string nestedRows = "<svg>";
  for (int row = 0; row < 18; ++row) nestedRows += "<tr>";
  for (const std::string& html : {std::string("<style>@media({"), nestedRows}) {
    SCOPED_TRACE(html);
    watcher_.log.clear();
    web_->loadHTMLString(html);
    settle();
    EXPECT_EQ(web_->page(), nullptr);
    EXPECT_EQ(web_->failureMessage(), "无法打开网页\n网页无法显示");
    EXPECT_EQ(watcher_.log, (std::vector<std::string>{"ask about:blank", "fail"}));
    web_->loadHTMLString(kPage);
    settle();
    EXPECT_NE(web_->page(), nullptr);
    EXPECT_EQ(web_->failureMessage(), std::nullopt);
  }
}

// Without its page process the view shows no page, only the line that it cannot be shown:
// it never reads or lays a page out itself.
TEST_F(WebViewTest, WithoutThePageProcessNoPageShows) {
  const auto previous = WebPageProcess::setCommand({(home_.path() / "no-such-program").string()});
  web_->loadHTMLString(kPage);
  settle();
  EXPECT_EQ(web_->page(), nullptr);
  EXPECT_EQ(web_->failureMessage(), "无法打开网页\n网页无法显示");
  EXPECT_EQ(watcher_.log, (std::vector<std::string>{"ask about:blank", "fail"}));
  WebPageProcess::setCommand(previous);
}

// A new size shows the placeholder until the page is painted at it; the page keeps its place.
TEST_F(WebViewTest, ANewSizeShowsThePlaceholderUntilThePageIsPaintedAgain) {
  web_->loadHTMLString(kPage);
  settle();
  ASSERT_NE(web_->page(), nullptr);
  const double height = web_->page()->height();
  watcher_.log.clear();
  root_->setFrame({0, 0, 480, 320});
  web_->setFrame({0, 0, 480, 320});
  EXPECT_EQ(web_->page(), nullptr);
  EXPECT_EQ(inkedRows(), std::vector<int>{}) << "nothing of the page while it is painted";
  EXPECT_EQ(web_->scrollView().contentSize().height, height) << "the page keeps its room";
  settle();
  ASSERT_NE(web_->page(), nullptr);
  EXPECT_EQ(web_->page()->width(), 480);
  EXPECT_EQ(web_->page()->pixels().width, static_cast<int>(480 * Screen::main().scale()));
  EXPECT_FALSE(inkedRows().empty());
  EXPECT_TRUE(watcher_.log.empty()) << "no second finish";
}

// Scrolling past the band painted asks for the band there, and shows it when it comes; the
// band is never more than two screens of pixels, however long the page.
TEST_F(WebViewTest, ScrollingPastTheBandAsksForTheBandThere) {
  std::string page = "<body style='margin:0'>";
  for (int i = 0; i < 40; ++i)
    page += "<div style='height:100px'><a href='#p" + std::to_string(i) + "'>段落" +
            std::to_string(i) + "</a></div>";
  web_->loadHTMLString(page);
  settle();
  ASSERT_NE(web_->page(), nullptr);
  EXPECT_EQ(web_->page()->height(), 4000);
  const double scale = Screen::main().scale();
  for (double y : {300.0, 2000.0, 3500.0, 0.0}) {
    SCOPED_TRACE(y);
    web_->scrollView().setContentOffset({0, y});
    loop().runUntil([this] { return web_->page()->covers(web_->scrollView().bounds()); }, 30);
    const WebPage& band = *web_->page();
    EXPECT_TRUE(band.covers(web_->scrollView().bounds()));
    EXPECT_LE(band.pixels().height, static_cast<int>(2 * 480 * scale));
    EXPECT_EQ(band.linkAt({10, y + 10}), "#p" + std::to_string(static_cast<int>(y) / 100));
  }
  EXPECT_FALSE(inkedRows().empty());
}

// A frame as the page process sends it: its size in four bytes, then itself.
std::string pageFrame(const std::string& bytes) {
  std::string size(4, '\0');
  for (int i = 0; i < 4; ++i) size[i] = static_cast<char>((bytes.size() >> (8 * i)) & 0xff);
  return size + bytes;
}

// A band the page process says it cannot paint leaves the page shown, with one line; the page
// is dropped only when its process fails (here: it answers what is no page).
TEST_F(WebViewTest, ABandThatCannotBePaintedLeavesThePageShown) {
  std::string page = "<body style='margin:0'>";
  for (int i = 0; i < 40; ++i)
    page += "<div style='height:100px'>段落" + std::to_string(i) + "</div>";
  const double scale = Screen::main().scale();
  const WebPage::Request first{page, 320, 480, scale, 0};
  const WebPage::Request later{{}, 320, 480, scale, 0};
  const std::string peak(8, '\0');
  const std::vector<std::string> replies = {answerWebPageRequest(first.encode()),
                                            WebPage::encodeFailure("the page cannot be painted"),
                                            "not a page"};
  std::string script;
  for (std::size_t i = 0; i < replies.size(); ++i) {
    const auto file = home_.path() / ("reply" + std::to_string(i));
    std::ofstream(file, std::ios::binary) << pageFrame(peak + replies[i]);
    script += "head -c " + std::to_string(pageFrame((i == 0 ? first : later).encode()).size()) +
              " >/dev/null; cat '" + file.string() + "'; ";
  }
  const auto previous = WebPageProcess::setCommand({"/bin/sh", "-c", script + "sleep 30"});
  web_->loadHTMLString(page);
  settle();
  ASSERT_NE(web_->page(), nullptr);
  struct Step {
    double y;
    const char* said;
    bool shown;
  };
  for (const Step& step : {Step{2000, "band not shown: the page cannot be painted", true},
                           Step{3000, "page not shown: the page process answered", false}}) {
    SCOPED_TRACE(step.y);
    LogCapture log(LogLevel::Warning);
    web_->scrollView().setContentOffset({0, step.y});
    loop().runUntil([&log] { return !log.lines().empty(); }, 30);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].find(step.said) != std::string::npos, true) << log.lines()[0];
    EXPECT_EQ(web_->page() != nullptr, step.shown);
    EXPECT_EQ(web_->failureMessage().has_value(), !step.shown);
  }
  WebPageProcess::setCommand(previous);
}

// Without a delegate to ask, a link leads only to an http(s) page or a file of the bundle: a
// page's other links are refused, each with one line, and nothing is handed to the system.
TEST_F(WebViewTest, WithoutADelegateOnlyWebAndBundleLinksAreFollowed) {
  web_->setDelegate(nullptr);
  const std::vector<std::string> refused = {
      "javascript:alert(1)", "data:text/html,<p>x",   "vbscript:x", "tel:10086",
      "sms:10086",           "pavonaKeyBoard://home", "about:blank"};
  const auto opened = UrlOpener::openedURLs().size();
  for (const std::string& href : refused) {
    SCOPED_TRACE(href);
    web_->loadHTMLString("<body style='margin:0'><a href='" + href +
                         "' style='display:block;height:100px'>x</a></body>");
    settle();
    ASSERT_NE(web_->page(), nullptr);
    LogCapture log(LogLevel::Warning);
    driver_.tap(Point{50, 50});
    loop().runPending();
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(web_->currentURL(), "about:blank");
    EXPECT_NE(web_->page(), nullptr);
  }
  EXPECT_EQ(UrlOpener::openedURLs().size(), opened);
  // An http link is followed (and fails offline).
  web_->loadHTMLString(
      "<body style='margin:0'><a href='https://example.invalid/' "
      "style='display:block;height:100px'>x</a></body>");
  settle();
  driver_.tap(Point{50, 50});
  settle();
  EXPECT_EQ(web_->currentURL(), "https://example.invalid/");
}

// A page process that was taken over gets nowhere: each way out it tries fails, and the view
// fails closed, saying so in one line with what the process said.
TEST_F(WebViewTest, APageProcessTakenOverGetsNowhere) {
  const auto secret = home_.path() / "secret";
  std::ofstream(secret) << "secret words";
  const auto written = home_.path() / "written";
  const auto marker = home_.path() / "marker";
  // A port on this machine that nothing may connect to.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const auto previous =
      WebPageProcess::setCommand({PAVONA_PAGE_ESCAPE_PROBE, secret.string(), written.string(),
                                  std::to_string(ntohs(address.sin_port)), marker.string()});
  LogCapture log(LogLevel::Warning);
  web_->loadHTMLString(kPage);
  settle();
  WebPageProcess::setCommand(previous);
  EXPECT_EQ(web_->page(), nullptr);
  EXPECT_EQ(web_->failureMessage(), "无法打开网页\n网页无法显示");
  EXPECT_EQ(watcher_.log, (std::vector<std::string>{"ask about:blank", "fail"}));
  const std::vector<std::string> lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  const std::string& said = lines[0];
  EXPECT_NE(said.find("page not shown"), std::string::npos);
  if (said.find("no path filter") != std::string::npos)
    GTEST_SKIP() << "a kernel without Landlock: pages are refused (" << said << ")";
  for (const char* denied :
       {"read=denied", "write=denied", "connect=denied", "unix=denied", "exec=denied",
        "setsid=denied", "fork=denied", "vfork=denied", "signal=denied", "owner=denied",
        "pipe=denied", "unshare=denied", "namespace=denied", "execmap=denied", "execprotect=denied",
        "affinity=denied", "robust=denied", "prctl=denied", "opath=denied"})
    EXPECT_NE(said.find(denied), std::string::npos) << denied << " in " << said;
  for (const char* kept :
       {"fonts=ok", "thread=ok", "descriptors=0", "variables=2", "folder=/ ", "files=64", "size=0"})
    EXPECT_NE(said.find(kept), std::string::npos) << kept << " in " << said;
  // Threads started from eight threads at once, as many as each can: held to the bound, with
  // room left for what a page needs.
  const std::size_t threads = said.find("threads=");
  ASSERT_NE(threads, std::string::npos) << said;
  const int most = std::atoi(said.c_str() + threads + 8);
  EXPECT_LE(most, PageThreadSupervisor::kMaxThreads) << said;
  EXPECT_GE(most, PageThreadSupervisor::kMaxThreads / 2) << said;
  // So are threads started as a library starts them, each with memory of its own, next to a
  // long page's memory: the bound on threads is met before the one on memory.
  const std::size_t plain = said.find("plain=");
  ASSERT_NE(plain, std::string::npos) << said;
  const int mostPlain = std::atoi(said.c_str() + plain + 6);
  EXPECT_LE(mostPlain, PageThreadSupervisor::kMaxThreads) << said;
  EXPECT_GE(mostPlain, PageThreadSupervisor::kMaxThreads / 2) << said;
  EXPECT_EQ(said.find("secret words"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(written));
  pollfd watch{listener, POLLIN, 0};
  EXPECT_EQ(::poll(&watch, 1, 0), 0) << "a connection came";
  ::close(listener);
  // What it started, had it started anything, would have written by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_FALSE(std::filesystem::exists(marker));
}

// On a kernel without Landlock, or without handing a call to another process to answer (their
// calls made to fail), or with no one to hand its threads to, the page process reads no page:
// the probe finds no sandbox, and the page process itself says why in its reply; either way the
// view fails closed with one line that names what is missing.
TEST_F(WebViewTest, WithoutAPathFilterOrAThreadBoundNoPageIsRead) {
  const std::string secret = (home_.path() / "secret").string();
  struct Case {
    std::vector<std::string> command;
    const char* why;
  };
  const char* noLandlock = "the kernel has no path filter (Landlock)";
  const char* noBound = "the kernel cannot bound its threads (no user notification)";
  const std::vector<Case> cases = {
      {{PAVONA_PAGE_ESCAPE_PROBE, "--without-landlock", secret, secret, "1", secret}, noLandlock},
      {{PAVONA_PAGE_ESCAPE_PROBE, "--without-landlock", "--run", WebPageProcess::path()},
       noLandlock},
      {{PAVONA_PAGE_ESCAPE_PROBE, "--without-notification", secret, secret, "1", secret}, noBound},
      {{PAVONA_PAGE_ESCAPE_PROBE, "--without-notification", "--run", WebPageProcess::path()},
       noBound},
      // Nobody to hand its threads to: the socket for them closed before it starts.
      {{"/bin/sh", "-c", "exec 3>&- '" + WebPageProcess::path() + "'"},
       "nothing bounds its threads (no supervisor)"},
  };
  for (const auto& [command, why] : cases) {
    SCOPED_TRACE(command[1] + " " + command.back());
    const auto previous = WebPageProcess::setCommand(command);
    LogCapture log(LogLevel::Warning);
    watcher_.log.clear();
    web_->loadHTMLString(kPage);
    settle();
    WebPageProcess::setCommand(previous);
    EXPECT_EQ(web_->page(), nullptr);
    EXPECT_EQ(web_->failureMessage(), "无法打开网页\n网页无法显示");
    EXPECT_EQ(watcher_.log, (std::vector<std::string>{"ask about:blank", "fail"}));
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(why), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("secret"), std::string::npos) << lines[0];
  }
}

}  // namespace
}  // namespace pavona::platform
