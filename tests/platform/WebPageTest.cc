#include <chrono>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "platform/TemporaryHome.h"
#include "platform/WebPage.h"
#include "platform/WebPageProcess.h"
#include "platform/WebPageRender.h"

namespace pavona::platform {
namespace {

std::string repeated(const std::string& part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

// What a painter was asked to draw, one line a call.
struct Calls : Painter {
  std::vector<std::string> log;
  void fillRect(const Rect& r, const Color&, double) override { add("fill", r); }
  void strokeRect(const Rect& r, const Color&, double, double) override { add("stroke", r); }
  void drawLine(Point, Point, const Color&, double) override { log.push_back("line"); }
  void fillEllipse(const Rect& r, const Color&) override { add("ellipse", r); }
  void drawImage(const Image&, const Rect&, double) override { log.push_back("image"); }
  void drawText(const AttributedString& text, const Rect& r, const TextStyle&) override {
    add("text " + text.string(), r);
  }
  void add(const std::string& what, const Rect& r) {
    log.push_back(what + " " + std::to_string(static_cast<int>(r.minY())));
  }
};

WebPage samplePage() {
  WebPage page;
  page.setSize(320, 480, 2000);
  page.setTitle("标题");
  WebPage::Recorder recorder(page);
  recorder.fillRect({0, 0, 320, 40}, Color::white(0.9), 4);
  AttributedString words;
  words.append({"链接", Font::boldSystemFont(15), Color::black(), true});
  recorder.drawText(words, {8, 10, 60, 20}, {Font::systemFont(15)});
  recorder.strokeRect({0, 1000, 10, 10}, Color::black(), 1, 2);
  recorder.fillEllipse({0, 1900, 6, 6}, Color::black());
  page.addLinkBox("#a", {8, 10, 60, 20});
  page.addLinkBox("#a", {8, 30, 20, 20});
  page.addLinkBox("#b", {0, 0, 320, 2000});
  return page;
}

// What the page process hands back draws the same, finds the same links and says the same
// title once read back; bytes cut anywhere, or changed to other bytes, read as no page.
TEST(WebPageTest, APageReadBackDrawsAndFindsLinksAsPainted) {
  const WebPage page = samplePage();
  const std::string bytes = page.encode();
  const auto back = WebPage::decode(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->title(), "标题");
  EXPECT_EQ(back->height(), 2000);
  Calls first, second;
  page.draw(first, {0, 0, 320, 480});
  back->draw(second, {0, 0, 320, 480});
  EXPECT_EQ(first.log, (std::vector<std::string>{"fill 0", "text 链接 10"}));
  EXPECT_EQ(second.log, first.log);
  Calls lower;
  back->draw(lower, {0, 900, 320, 480});
  EXPECT_EQ(lower.log, std::vector<std::string>{"stroke 1000"});
  // The later link wins where boxes overlap; outside every box there is none.
  EXPECT_EQ(back->linkAt({10, 12}), "#b");
  EXPECT_EQ(back->linkAt({10, 1500}), "#b");
  EXPECT_EQ(back->linkAt({400, 12}), std::nullopt);

  for (std::size_t cut = 0; cut < bytes.size(); cut += 7)
    EXPECT_FALSE(WebPage::decode(bytes.substr(0, cut))) << cut;
  EXPECT_FALSE(WebPage::decode(bytes + "x"));
  std::string nan = bytes;
  nan.replace(nan.find("pavona-page-1") + 13, 8, std::string("\0\0\0\0\0\0\xf8\x7f", 8));
  EXPECT_FALSE(WebPage::decode(nan)) << "a width that is not a number";
  EXPECT_EQ(std::get<std::string>(WebPage::decodeReply(WebPage::encodeFailure("why"))), "why");
  EXPECT_TRUE(std::holds_alternative<std::string>(WebPage::decodeReply("garbage")));
}

// Each screen of a page is drawn each time the view is painted: a page that draws too much
// within one screen is refused, the same drawings spread down a long page are not.
TEST(WebPageTest, APageThatDrawsTooMuchOnOneScreenIsRefused) {
  struct Case {
    const char* name;
    int count;
    double step;  // between drawings, down the page
    double size;  // of each square
    bool refused;
  };
  const std::vector<Case> cases = {
      {"words spread down the page", 40000, 20, 10, false},
      {"words on one screen", 9000, 0.05, 10, true},
      {"screen-sized boxes down the page", 200, 480, 480, false},
      {"screen-sized boxes on one screen", 30, 1, 480, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WebPage page;
    page.setSize(480, 480, c.count * c.step + c.size);
    WebPage::Recorder recorder(page);
    for (int i = 0; i < c.count; ++i)
      recorder.fillRect({0, i * c.step, c.size, c.size}, Color::black(), 0);
    EXPECT_EQ(page.refusal().has_value(), c.refused);
    EXPECT_EQ(WebPage::decode(page.encode()).has_value(), !c.refused);
  }
}

// The page process's work, in this process: an ordinary page comes back painted with its
// links; one over the page limits comes back as why not.
TEST(WebPageTest, ThePageProcessAnswersWithThePageOrWhyNot) {
  const std::string article = "<title>文章</title><h1>标题</h1>" +
                              repeated("<p>一段文字，<a href='#more'>更多</a>。</p>", 40) +
                              "<pre>if a &lt; b then c</pre>";
  const auto shown =
      WebPage::decodeReply(answerWebPageRequest(WebPage::Request{article, 320, 480}.encode()));
  ASSERT_TRUE(std::holds_alternative<WebPage>(shown)) << std::get<std::string>(shown);
  const WebPage& page = std::get<WebPage>(shown);
  EXPECT_EQ(page.title(), "文章");
  EXPECT_GT(page.height(), 480);
  bool found = false;
  for (double y = 0; y < page.height() && !found; y += 4) {
    for (double x = 0; x < 320 && !found; x += 4) found = page.linkAt({x, y}) == "#more";
  }
  EXPECT_TRUE(found);

  const auto refused = WebPage::decodeReply(
      answerWebPageRequest(WebPage::Request{repeated("<div>", 100000), 320, 480}.encode()));
  EXPECT_TRUE(std::holds_alternative<std::string>(refused));
  EXPECT_TRUE(std::holds_alternative<std::string>(
      WebPage::decodeReply(answerWebPageRequest("not a request"))));
}

// Whatever the process does, it is held to its bounds from outside, set before it is given
// the page: a process that finds them set answers with a page; one that computes for ever,
// says nothing or is missing fails, within the wall deadline.
TEST(WebPageTest, ThePageProcessIsHeldToItsBounds) {
  TemporaryHome home;
  const auto reply = home.path() / "reply";
  std::ofstream(reply, std::ios::binary) << samplePage().encode();
  const std::string bounded = "cat >/dev/null; [ \"$(ulimit -t)\" = 1 ] && [ \"$(ulimit -v)\" = " +
                              std::to_string(WebPageProcess::kMaxAddressSpace / 1024) +
                              " ] && cat '" + reply.string() + "'";
  struct Case {
    const char* name;
    std::vector<std::string> command;
    bool shown;
  };
  const std::vector<Case> cases = {
      {"finds its bounds set", {"/bin/sh", "-c", bounded}, true},
      {"computes for ever", {"/bin/sh", "-c", "while :; do :; done"}, false},
      {"answers nothing", {"/bin/true"}, false},
      {"is missing", {(home.path() / "pavona-page").string()}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto previous = WebPageProcess::setCommand(c.command);
    const auto result = WebPageProcess::render("<p>x</p>", 320, 480);
    WebPageProcess::setCommand(previous);
    EXPECT_EQ(std::holds_alternative<WebPage>(result), c.shown);
  }
}

// Pages that once took the engine seconds or all memory, each shown or refused by the page
// process within its bounds, and an ordinary page shown by it.
TEST(WebPageTest, CostlyPagesEndWithinTheProcessBounds) {
  std::string doubling = "<style>:root{--v0:x;";
  for (int i = 1; i < 30; ++i)
    doubling += "--v" + std::to_string(i) + ":var(--v" + std::to_string(i - 1) + ") var(--v" +
                std::to_string(i - 1) + ");";
  doubling += "}p{margin:var(--v29)}</style><p>x</p>";
  ASSERT_LT(doubling.size(), 1024u);
  const std::string errors = [] {
    std::string page;
    for (int i = 0; i < 12; ++i) page += std::string(7000, '<') + "<br>";
    return page;
  }();
  for (const std::string& html : {doubling, errors}) {
    const auto start = std::chrono::steady_clock::now();
    const auto result = WebPageProcess::render(html, 320, 480);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took.count(), WebPageProcess::kMaxSeconds + 1);
  }
  const auto ordinary = WebPageProcess::render("<h1>标题</h1><p>一段文字</p>", 320, 480);
  ASSERT_TRUE(std::holds_alternative<WebPage>(ordinary)) << std::get<std::string>(ordinary);
}

}  // namespace
}  // namespace pavona::platform
