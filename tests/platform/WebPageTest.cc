#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <utility>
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
  nan.replace(nan.find("pavona-page-2") + 13, 8, std::string("\0\0\0\0\0\0\xf8\x7f", 8));
  EXPECT_FALSE(WebPage::decode(nan)) << "a width that is not a number";
  EXPECT_EQ(std::get<std::string>(WebPage::decodeReply(WebPage::encodeFailure("why"))), "why");
  EXPECT_TRUE(std::holds_alternative<std::string>(WebPage::decodeReply("garbage")));
}

// What a painter was asked, looks included, one line a call.
struct LookCalls : Painter {
  std::vector<std::string> log;
  static std::string colour(const Color& c) {
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) +
           "," + std::to_string(c.alpha);
  }
  static std::string font(const Font& f) {
    return f.name + " " + std::to_string(f.pointSize) + (f.bold ? " bold" : "");
  }
  void fillRect(const Rect& r, const Color& c, double radius) override {
    log.push_back("fill " + box(r) + colour(c) + " " + std::to_string(radius));
  }
  void strokeRect(const Rect& r, const Color& c, double width, double radius) override {
    log.push_back("stroke " + box(r) + colour(c) + " " + std::to_string(width) + " " +
                  std::to_string(radius));
  }
  void drawLine(Point, Point, const Color&, double) override { log.push_back("line"); }
  void fillEllipse(const Rect& r, const Color& c) override {
    log.push_back("ellipse " + box(r) + colour(c));
  }
  void drawImage(const Image&, const Rect&, double) override { log.push_back("image"); }
  void drawText(const AttributedString& text, const Rect& r, const TextStyle& style) override {
    std::string line = "text " + box(r) + font(style.font) + " " + colour(style.color) + " " +
                       std::to_string(static_cast<int>(style.alignment)) + " " +
                       std::to_string(static_cast<int>(style.lineBreak)) + " " +
                       std::to_string(style.numberOfLines) + (style.alignTop ? " top" : "");
    for (const TextRun& run : text.runs()) {
      line += " [" + run.text + (run.font ? " " + font(*run.font) : "") +
              (run.color ? " " + colour(*run.color) : "") + (run.underline ? " under" : "") + "]";
    }
    log.push_back(line);
  }
  static std::string box(const Rect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + "," + std::to_string(r.width()) +
           "," + std::to_string(r.height()) + " ";
  }
};

// Draws on two painters at once.
struct BothPainters : Painter {
  Painter& a;
  Painter& b;
  BothPainters(Painter& first, Painter& second) : a(first), b(second) {}
  void fillRect(const Rect& r, const Color& c, double radius) override {
    a.fillRect(r, c, radius);
    b.fillRect(r, c, radius);
  }
  void strokeRect(const Rect& r, const Color& c, double width, double radius) override {
    a.strokeRect(r, c, width, radius);
    b.strokeRect(r, c, width, radius);
  }
  void drawLine(Point, Point, const Color&, double) override {}
  void fillEllipse(const Rect& r, const Color& c) override {
    a.fillEllipse(r, c);
    b.fillEllipse(r, c);
  }
  void drawImage(const Image&, const Rect&, double) override {}
  void drawText(const AttributedString& text, const Rect& r, const TextStyle& style) override {
    a.drawText(text, r, style);
    b.drawText(text, r, style);
  }
};

// A page of thousands of words holds each look once: its reply grows by a word's box and text,
// not by a copy of its font and colours, and read back each drawing comes out in its own look,
// in the order painted.
TEST(WebPageTest, EachLookIsKeptOnceAndEveryDrawingComesBackInItsOwn) {
  WebPage page;
  constexpr int kWords = 3000;
  page.setSize(320, 480, kWords * 2.0 + 40);
  LookCalls given;
  WebPage::Recorder recorder(page);
  BothPainters painter(given, recorder);
  const TextStyle plain{
      Font::systemFont(16), Color::black(), TextAlignment::Left, LineBreakMode::Clip, 1, true};
  const TextStyle heading{Font::boldSystemFont(24),
                          Color::rgb255(26, 98, 198),
                          TextAlignment::Right,
                          LineBreakMode::WordWrap,
                          0,
                          false};
  for (int i = 0; i < kWords; ++i) {
    const double y = i * 2.0;
    AttributedString word;
    word.append({"词" + std::to_string(i % 10), std::nullopt, std::nullopt, i % 3 == 0});
    if (i % 7 == 0) word.append({"链接", Font::systemFont(12), Color::white(0.5, 0.5), true});
    painter.drawText(word, {8, y, 40, 18}, i % 5 == 0 ? heading : plain);
    if (i % 11 == 0) painter.fillRect({0, y, 320, 2}, Color::white(0.9), 3);
    if (i % 13 == 0) painter.strokeRect({0, y, 10, 10}, Color::redColor(), 1.5, 2);
    if (i % 17 == 0) painter.fillEllipse({0, y, 6, 6}, Color::black());
  }
  const std::string bytes = page.encode();
  EXPECT_LT(bytes.size(), kWords * 80u) << "a copy of each look in each drawing";
  const auto back = WebPage::decode(bytes);
  ASSERT_TRUE(back);
  LookCalls drawn;
  back->draw(drawn, {0, 0, 320, back->height()});
  EXPECT_EQ(drawn.log, given.log);
}

// Reply bytes written field by field, as the page process writes them, so that each check of
// the reader can be met with one wrong field: a page process that went wrong, or was made to,
// gets no further than the reader.
struct HandMadeReply {
  struct Drawing {
    int kind;
    std::uint32_t look;
    std::uint32_t runs;
    double y;
  };
  double red = 0.5;
  std::uint32_t shapeLooks = 1;
  std::string text = "链接ab";
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs = {{6, 0}, {2, 0}};  // size, look
  std::vector<Drawing> drawings = {{0, 0, 0, 0}, {3, 0, 2, 10}};

  std::string bytes() const {
    std::string out;
    auto u8 = [&](int v) { out += static_cast<char>(v); };
    auto u32 = [&](std::uint32_t v) {
      for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((v >> shift) & 0xff);
    };
    auto f64 = [&](double v) {
      char raw[sizeof v];
      std::memcpy(raw, &v, sizeof v);
      out.append(raw, sizeof raw);
    };
    auto text = [&](const std::string& v) {
      u32(static_cast<std::uint32_t>(v.size()));
      out += v;
    };
    auto colour = [&](double r) {
      for (double v : {r, 0.0, 0.0, 1.0}) f64(v);
    };
    text("pavona-page-2");
    for (double v : {320.0, 480.0, 1000.0}) f64(v);
    text("标题");
    u32(shapeLooks);
    colour(red);
    f64(0);
    f64(0);
    u32(1);  // a text style
    text(".SystemFont");
    f64(15);
    u8(0);
    colour(0);
    u8(0);
    u8(2);
    u32(1);
    u8(1);
    u32(1);  // a run look: nothing of its own
    u8(0);
    u8(0);
    u8(0);
    text(this->text);
    u32(static_cast<std::uint32_t>(runs.size()));
    for (const auto& [size, look] : runs) {
      u32(size);
      u32(look);
    }
    u32(static_cast<std::uint32_t>(drawings.size()));
    for (const Drawing& d : drawings) {
      u8(d.kind);
      for (double v : {0.0, d.y, 100.0, 20.0}) f64(v);
      u32(d.look);
      u32(d.runs);
    }
    u32(0);  // links
    return out;
  }
};

TEST(WebPageTest, TheReaderTakesOnlyAPageWhoseEveryPartIsInItsPlace) {
  {
    const auto page = WebPage::decode(HandMadeReply{}.bytes());
    ASSERT_TRUE(page) << "the reply as the page process writes it";
    Calls calls;
    page->draw(calls, {0, 0, 320, 480});
    EXPECT_EQ(calls.log, (std::vector<std::string>{"fill 0", "text 链接ab 10"}));
  }
  struct Case {
    const char* what;
    std::function<void(HandMadeReply&)> change;
  };
  const std::vector<Case> cases = {
      {"a colour past 1", [](HandMadeReply& r) { r.red = 1.5; }},
      {"a colour below 0", [](HandMadeReply& r) { r.red = -0.1; }},
      {"a box that is not a number",
       [](HandMadeReply& r) { r.drawings[0].y = std::numeric_limits<double>::quiet_NaN(); }},
      {"a kind of drawing there is not", [](HandMadeReply& r) { r.drawings[0].kind = 4; }},
      {"a run past the text", [](HandMadeReply& r) { r.runs[1].first = 3; }},
      {"text no run takes", [](HandMadeReply& r) { r.runs[1].first = 1; }},
      {"a run in a look there is not", [](HandMadeReply& r) { r.runs[0].second = 1; }},
      {"a shape in a look there is not", [](HandMadeReply& r) { r.drawings[0].look = 1; }},
      {"a text in a style there is not", [](HandMadeReply& r) { r.drawings[1].look = 1; }},
      {"a text with more runs than there are", [](HandMadeReply& r) { r.drawings[1].runs = 3; }},
      {"runs no text takes", [](HandMadeReply& r) { r.drawings[1].runs = 1; }},
      {"a shape with runs of text",
       [](HandMadeReply& r) {
         r.drawings[0].runs = 1;
         r.drawings[1].runs = 1;
       }},
      {"four billion looks", [](HandMadeReply& r) { r.shapeLooks = 0xffffffff; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HandMadeReply reply;
    c.change(reply);
    EXPECT_FALSE(WebPage::decode(reply.bytes()));
    EXPECT_TRUE(std::holds_alternative<std::string>(WebPage::decodeReply(reply.bytes())));
  }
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
