#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Painter.h"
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

// Where pixels were copied to.
struct PixelCalls : Painter {
  std::vector<Rect> copied;
  const Bitmap* last = nullptr;
  void fillRect(const Rect&, const Color&, double) override {}
  void strokeRect(const Rect&, const Color&, double, double) override {}
  void drawLine(Point, Point, const Color&, double) override {}
  void fillEllipse(const Rect&, const Color&) override {}
  void drawImage(const Image&, const Rect&, double) override {}
  void drawText(const AttributedString&, const Rect&, const TextStyle&) override {}
  void drawPixels(const Bitmap& pixels, const Rect& rect) override {
    copied.push_back(rect);
    last = &pixels;
  }
};

const WebPage::Request kAsked{"", 32, 24, 2, 0};

// A band as the page process makes it for kAsked: two screens of pixels from the top.
WebPage sampleBand(int rows = 96) {
  WebPage page;
  page.setSize(32, 24, 2, 200);
  Bitmap pixels{64, rows, {}};
  pixels.pixels.assign(64u * rows, 0xffffffffu);
  for (int x = 0; x < 64; ++x) pixels.pixels[static_cast<std::size_t>(5) * 64 + x] = 0xff000000u;
  page.setBand(0, std::move(pixels));
  page.setTitle("标题");
  page.addLinkBox("#a", {0, 2, 32, 10});
  page.addLinkBox("#b", {0, 8, 32, 10});
  page.addLinkBox("#far", {0, 150, 32, 10});  // below the band: left out
  page.addWord({2, 2, 20, 10}, "链接");
  return page;
}

// The band comes back as painted: its pixels, the links and words within it and the title;
// it is copied where it lies on the page, and only where it shows.
TEST(WebPageTest, ABandReadBackCopiesItsPixelsAndFindsItsLinks) {
  const std::string bytes = sampleBand().encode(kAsked.maxReply());
  ASSERT_FALSE(bytes.empty());
  auto read = WebPage::decodeReply(bytes, kAsked);
  ASSERT_TRUE(std::holds_alternative<WebPage>(read)) << std::get<std::string>(read);
  const WebPage& back = std::get<WebPage>(read);
  EXPECT_EQ(back.title(), "标题");
  EXPECT_EQ(back.height(), 200);
  EXPECT_EQ(back.bottom(), 48);
  EXPECT_EQ(back.pixels().pixel(3, 5), 0xff000000u);
  EXPECT_EQ(back.pixels().pixel(3, 6), 0xffffffffu);
  EXPECT_EQ(back.linkAt({10, 9}), "#b") << "the later link wins where boxes overlap";
  EXPECT_EQ(back.linkAt({10, 3}), "#a");
  EXPECT_EQ(back.linkAt({10, 155}), std::nullopt);
  ASSERT_EQ(back.words().size(), 1u);
  EXPECT_EQ(back.words()[0].text, "链接");
  EXPECT_TRUE(back.covers({0, 10, 32, 24}));
  EXPECT_FALSE(back.covers({0, 30, 32, 24}));

  // Only the rows that show are copied, unpacked from the band as they are.
  PixelCalls shown;
  back.draw(shown, {0, 0, 32, 24});
  back.draw(shown, {0, 100, 32, 24});
  ASSERT_EQ(shown.copied.size(), 1u);
  EXPECT_EQ(shown.copied[0], (Rect{0, 0, 32, 24}));
  ASSERT_EQ(shown.last->height, 48);
  EXPECT_EQ(shown.last->pixel(3, 5), 0xff000000u);
  back.draw(shown, {0, 2.5, 32, 10});
  ASSERT_EQ(shown.copied.size(), 2u);
  EXPECT_EQ(shown.copied[1], (Rect{0, 2.5, 32, 10}));
  EXPECT_EQ(shown.last->pixel(3, 0), 0xff000000u) << "the band's sixth row first";
  EXPECT_EQ(shown.last->pixel(3, 1), 0xffffffffu);

  EXPECT_EQ(std::get<std::string>(WebPage::decodeReply(WebPage::encodeFailure("why"), kAsked)),
            "why");
  for (std::size_t cut = 0; cut < bytes.size(); cut += 11)
    EXPECT_TRUE(std::holds_alternative<std::string>(
        WebPage::decodeReply(std::string_view(bytes).substr(0, cut), kAsked)))
        << cut;
  EXPECT_TRUE(std::holds_alternative<std::string>(WebPage::decodeReply(bytes + "x", kAsked)));
}

// What the keyboard takes from a page process is what a screen needs, whatever the process
// hands back: a band of another size or scale than asked, taller than two screens, or pixels
// that unpack to more or less than they say, is no page.
TEST(WebPageTest, TheReaderTakesOnlyTheBandAskedFor) {
  struct Case {
    const char* what;
    WebPage::Request asked;
    int rows;
    bool read;
  };
  WebPage::Request wider = kAsked, scaled = kAsked, shorter = kAsked;
  wider.width = 40;
  scaled.scale = 3;
  shorter.viewport = 20;
  const std::vector<Case> cases = {
      {"the band asked for", kAsked, 96, true},
      {"one screen of it", kAsked, 48, true},
      {"asked wider", wider, 96, false},
      {"asked at another scale", scaled, 96, false},
      {"more than two screens down", shorter, 96, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = sampleBand(c.rows).encode(1u << 20);
    EXPECT_EQ(std::holds_alternative<WebPage>(WebPage::decodeReply(bytes, c.asked)), c.read);
  }
  // Pixels that say fewer rows than they unpack to.
  std::string bytes = sampleBand().encode(1u << 20);
  const std::string title = std::string("\x06\0\0\0", 4) + "标题";
  const std::size_t rows = bytes.find(title) + title.size() + 4;
  bytes[rows] = 95;
  EXPECT_TRUE(std::holds_alternative<std::string>(WebPage::decodeReply(bytes, kAsked)));
  // A request too large for a screen's pixels is refused before any process starts.
  WebPage::Request huge = kAsked;
  huge.width = 100000;
  huge.viewport = 100000;
  EXPECT_FALSE(huge.sound());
  EXPECT_TRUE(std::holds_alternative<std::string>(WebPageProcess::render(huge)));
}

// Pixels travel as runs of one pixel and stretches as they are: every pattern comes back as
// it went (runs too short to pay, runs at the ends, no runs at all) within a screen's raw
// size, and pixels drawn anew over a band that went before.
TEST(WebPageTest, PixelsOfEveryPatternComeBackAsTheyWent) {
  constexpr std::size_t kCount = 64u * 96;
  struct Pattern {
    const char* what;
    std::function<std::uint32_t(std::size_t)> pixel;
  };
  const std::vector<Pattern> patterns = {
      {"one colour", [](std::size_t) { return 0xffffffffu; }},
      {"clear", [](std::size_t) { return 0u; }},
      {"every pixel its own",
       [](std::size_t i) { return static_cast<std::uint32_t>(i * 2654435761u); }},
      {"pairs", [](std::size_t i) { return static_cast<std::uint32_t>(i / 2); }},
      {"threes", [](std::size_t i) { return static_cast<std::uint32_t>(i / 3); }},
      {"runs of three and one",
       [](std::size_t i) { return i % 4 == 3 ? static_cast<std::uint32_t>(i) : 7u; }},
      {"a run at each end",
       [](std::size_t i) {
         return i < 10 || i + 10 >= kCount ? 5u : static_cast<std::uint32_t>(i);
       }},
      {"top bit set",
       [](std::size_t i) {
         return i % 5 < 3 ? 0x80000003u : 0x80000000u + static_cast<std::uint32_t>(i);
       }},
  };
  for (const Pattern& pattern : patterns) {
    SCOPED_TRACE(pattern.what);
    WebPage page;
    page.setSize(32, 24, 2, 200);
    Bitmap pixels{64, 96, {}};
    pixels.pixels.resize(kCount);
    for (std::size_t i = 0; i < kCount; ++i) pixels.pixels[i] = pattern.pixel(i);
    const Bitmap sent = pixels;
    page.setBand(0, std::move(pixels));
    const std::string bytes = page.encode(kAsked.maxReply());
    ASSERT_FALSE(bytes.empty()) << "within a screen's raw pixels and the room around them";
    auto read = WebPage::decodeReply(bytes, kAsked);
    ASSERT_TRUE(std::holds_alternative<WebPage>(read)) << std::get<std::string>(read);
    EXPECT_TRUE(std::get<WebPage>(read).pixels().pixels == sent.pixels);
  }
}

// A title is cut to its bound at a character's start; a reply over its bound is not written.
TEST(WebPageTest, TitleAndReplyAreCutToTheirBounds) {
  WebPage page = sampleBand();
  page.setTitle(repeated("标", 200));
  EXPECT_EQ(page.title(), repeated("标", WebPage::kMaxTitle / 3));
  EXPECT_TRUE(page.encode(100).empty());
}

// The page process's work, in this process: an ordinary page comes back as a band of pixels
// around the screen asked for, with its links, words and title; one over the page limits comes
// back as why not.
TEST(WebPageTest, ThePageProcessAnswersWithABandOrWhyNot) {
  const std::string article = "<title>文章</title><h1>标题</h1>" +
                              repeated("<p>一段文字，<a href='#more'>更多</a>。</p>", 60) +
                              "<pre>if a &lt; b then c</pre>";
  struct Case {
    double top;
    double bandTop;
  };
  for (const Case& c : {Case{0, 0}, Case{1000, 760}}) {
    SCOPED_TRACE(c.top);
    const WebPage::Request request{article, 320, 480, 2, c.top};
    const auto shown = WebPage::decodeReply(answerWebPageRequest(request.encode()), request);
    ASSERT_TRUE(std::holds_alternative<WebPage>(shown)) << std::get<std::string>(shown);
    const WebPage& page = std::get<WebPage>(shown);
    EXPECT_EQ(page.title(), "文章");
    EXPECT_GT(page.height(), 2000);
    EXPECT_EQ(page.top(), c.bandTop);
    EXPECT_EQ(page.pixels().width, 640);
    EXPECT_EQ(page.pixels().height, 1920) << "two screens";
    EXPECT_TRUE(page.covers({0, c.top, 320, 480}));
    bool found = false, inked = false;
    for (double y = page.top(); y < page.bottom() && !found; y += 4) {
      for (double x = 0; x < 320 && !found; x += 4) found = page.linkAt({x, y}) == "#more";
    }
    for (std::uint32_t pixel : page.pixels().pixels) inked = inked || pixel != 0;
    EXPECT_TRUE(found);
    EXPECT_TRUE(inked);
    EXPECT_FALSE(page.words().empty());
  }
  const WebPage::Request tooDeep{repeated("<div>", 100000), 320, 480, 2, 0};
  EXPECT_TRUE(std::holds_alternative<std::string>(
      WebPage::decodeReply(answerWebPageRequest(tooDeep.encode()), tooDeep)));
  EXPECT_TRUE(std::holds_alternative<std::string>(
      WebPage::decodeReply(answerWebPageRequest("not a request"), tooDeep)));
  // A small page laid out taller than any page may be is refused as that, its height named.
  const WebPage::Request tall{"<body style='margin:0'><div style='height:200000000px'>x</div>", 320,
                              480, 2, 0};
  const auto refused = WebPage::decodeReply(answerWebPageRequest(tall.encode()), tall);
  ASSERT_TRUE(std::holds_alternative<std::string>(refused));
  EXPECT_EQ(std::get<std::string>(refused),
            "the page is 200000000 points tall, past the 100000000 a page may be");
}

// A page's title and words reach the screen and the terminal without control characters: each
// becomes a space, whether the band was made here or read from a reply a process wrote.
TEST(WebPageTest, TitlesAndWordsKeepNoControlCharacters) {
  WebPage made = sampleBand();
  made.setTitle(
      "a\nb\x1b[2J\x07"
      "c\x7f"
      "d\xc2\x85"
      "e");
  made.addWord({2, 2, 20, 10}, "词\r\n语");
  EXPECT_EQ(made.title(), "a b [2J c d e");
  EXPECT_EQ(made.words().back().text, "词  语");
  const WebPage::Request request{"<p>x</p>", 32, 24, 2, 0};
  std::string bytes = made.encode(request.maxReply());
  // As a process taken over would write them: controls put back into the reply.
  for (const std::string shown : {"a b [2J", "词  语"}) {
    const std::size_t at = bytes.find(shown);
    ASSERT_NE(at, std::string::npos);
    bytes[at + shown.find(' ')] = '\x1b';
  }
  const auto read = WebPage::decodeReply(bytes, request);
  ASSERT_TRUE(std::holds_alternative<WebPage>(read)) << std::get<std::string>(read);
  EXPECT_EQ(std::get<WebPage>(read).title(), "a b [2J c d e");
  EXPECT_EQ(std::get<WebPage>(read).words().back().text, "词  语");
}

// Whatever a page holds, its band is as large as the screen asks: glyphs a thousand points
// high, each of its own size, or screens of translucent boxes give a band of the same pixels.
TEST(WebPageTest, ABandIsAsLargeAsTheScreenWhateverThePageHolds) {
  std::string sizes;
  for (int i = 0; i < 200; ++i)
    sizes += "<span style='font-size:" + std::to_string(40 + i * 5) + "px'>汉</span>";
  const std::vector<std::string> pages = {
      "<div style='font-size:1000px;line-height:0'>" + repeated("汉", 20) + "</div>",
      sizes,
      repeated("<div style='position:absolute;top:0;left:0;width:100%;height:100%;"
               "background:rgba(0,0,0,0.01)'></div>",
               500),
  };
  for (const std::string& html : pages) {
    const WebPage::Request request{html, 320, 480, 2, 0};
    const std::string reply = answerWebPageRequest(request.encode());
    EXPECT_LE(reply.size(), request.maxReply());
    const auto shown = WebPage::decodeReply(reply, request);
    if (const auto* page = std::get_if<WebPage>(&shown)) {
      EXPECT_EQ(page->pixels().width, 640);
      EXPECT_LE(page->pixels().height, 1920);
    }
  }
}

// A frame as the page process and its reader send them: its size in four bytes, then itself.
std::string framed(const std::string& bytes) {
  std::string size(4, '\0');
  for (int i = 0; i < 4; ++i) size[i] = static_cast<char>((bytes.size() >> (8 * i)) & 0xff);
  return size + bytes;
}

// One page process serves every band of its page: the page goes with the first request alone,
// it is laid out once and again only at another size; a band the process says it cannot paint
// fails alone, while a process that answers what is not a page fails the page for good.
TEST(WebPageTest, OnePageProcessServesEveryBandOfItsPage) {
  std::string page = "<body style='margin:0'>";
  for (int i = 0; i < 60; ++i)
    page += "<div style='height:100px'>段落" + std::to_string(i) + "</div>";
  WebPageSession session(page);
  for (const double top : {0.0, 1000.0, 5000.0, 300.0}) {
    SCOPED_TRACE(top);
    const auto band = session.band({{}, 320, 480, 2, top});
    ASSERT_TRUE(std::holds_alternative<WebPage>(band)) << std::get<std::string>(band);
    EXPECT_EQ(std::get<WebPage>(band).height(), 6000);
    EXPECT_TRUE(std::get<WebPage>(band).covers({0, top, 320, 480}));
  }
  const auto turned = session.band({{}, 480, 320, 2, 0});
  ASSERT_TRUE(std::holds_alternative<WebPage>(turned)) << std::get<std::string>(turned);
  EXPECT_EQ(std::get<WebPage>(turned).width(), 480);
  EXPECT_FALSE(session.failed());

  // A process that answers a band, then why it cannot paint the next, then what is no page.
  TemporaryHome home;
  const WebPage::Request request{"<p>x</p>", 32, 24, 2, 0};
  const WebPage::Request later{{}, 32, 24, 2, 0};
  const std::string peak(8, '\0');
  struct Answer {
    std::string reply;
    std::string why;  // empty: a band
    bool failed;
  };
  const std::vector<Answer> answers = {
      {sampleBand().encode(request.maxReply()), "", false},
      {WebPage::encodeFailure("the page cannot be painted"), "the page cannot be painted", false},
      {"not a page", WebPage::kNotAPage, true},
  };
  std::string script;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const auto file = home.path() / ("answer" + std::to_string(i));
    std::ofstream(file, std::ios::binary) << framed(peak + answers[i].reply);
    script += "head -c " + std::to_string(framed((i == 0 ? request : later).encode()).size()) +
              " >/dev/null; cat '" + file.string() + "'; ";
  }
  const auto previous = WebPageProcess::setCommand({"/bin/sh", "-c", script + "sleep 30"});
  WebPageSession scripted(request.html);
  for (const Answer& answer : answers) {
    SCOPED_TRACE(answer.why);
    const auto band = scripted.band(request);
    if (answer.why.empty()) {
      EXPECT_TRUE(std::holds_alternative<WebPage>(band)) << std::get<std::string>(band);
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(band));
      EXPECT_EQ(std::get<std::string>(band), answer.why);
    }
    EXPECT_EQ(scripted.failed(), answer.failed);
  }
  // Failed for good: no process is asked again.
  const auto after = scripted.band(request);
  ASSERT_TRUE(std::holds_alternative<std::string>(after));
  EXPECT_EQ(std::get<std::string>(after), WebPage::kNotAPage);
  WebPageProcess::setCommand(previous);
}

// Whatever the process does, it is held to its bounds from outside, set before it is given
// the page: a process that finds them set answers with a page; one that computes for ever,
// says nothing, aborts, floods its standard error or is missing fails, within the wall
// deadline, with one line that says why (what it said last within it).
TEST(WebPageTest, ThePageProcessIsHeldToItsBounds) {
  TemporaryHome home;
  const auto reply = home.path() / "reply";
  const WebPage::Request request{"<p>x</p>", 32, 24, 2, 0};
  // One reply framed as the page process frames it: the peak memory, then the band.
  std::ofstream(reply, std::ios::binary)
      << framed(std::string(8, '\0') + sampleBand().encode(request.maxReply()));
  const std::string bounded =
      "/bin/dd bs=1 count=4 >/dev/null 2>&1; [ \"$(ulimit -t)\" = " +
      std::to_string(static_cast<int>(WebPageProcess::kMaxLifeProcessorSeconds)) +
      " ] && [ \"$(ulimit -v)\" = " + std::to_string(WebPageProcess::kMaxAddressSpace / 1024) +
      " ] && [ \"$(ulimit -n)\" = " + std::to_string(WebPageProcess::kMaxOpenFiles) +
      " ] && [ \"$(ulimit -f)\" = 0 ] && " + "[ \"$(pwd)\" = / ] && /bin/cat '" + reply.string() +
      "'";
  struct Case {
    const char* name;
    std::vector<std::string> command;
    bool shown;
    std::string why = {};
  };
  const std::vector<Case> cases = {
      {"finds its bounds set", {"/bin/sh", "-c", bounded}, true},
      {"computes for ever",
       {"/bin/sh", "-c", "while :; do :; done"},
       false,
       "the page takes too long to show (past its processor bound)"},
      {"answers nothing", {"/bin/true"}, false, "the page process ended without a page"},
      {"aborts saying why after a blank line",
       {"/bin/sh", "-c", "echo >&2; echo 'out of memory' >&2; echo more >&2; kill -ABRT $$"},
       false,
       "the page process aborted; it said: out of memory"},
      {"floods its standard error",
       {"/bin/sh", "-c", "trap '' PIPE; while :; do echo flood >&2; done"},
       false,
       "the page takes too long to show (past its processor bound); it said: flood"},
      {"is missing", {(home.path() / "pavona-page").string()}, false, "the page process cannot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto previous = WebPageProcess::setCommand(c.command);
    const auto result = WebPageProcess::render(request);
    WebPageProcess::setCommand(previous);
    ASSERT_EQ(std::holds_alternative<WebPage>(result), c.shown)
        << (c.shown ? std::get<std::string>(result) : "");
    if (!c.shown) {
      EXPECT_EQ(std::get<std::string>(result).rfind(c.why, 0), 0u) << std::get<std::string>(result);
    }
  }
  const auto ordinary = WebPageProcess::render({"<h1>标题</h1><p>一段文字</p>", 320, 480, 2, 0});
  ASSERT_TRUE(std::holds_alternative<WebPage>(ordinary)) << std::get<std::string>(ordinary);
  EXPECT_GT(WebPageProcess::lastFigures().peakMegabytes, 0) << "its own peak, said in its reply";
}

}  // namespace
}  // namespace pavona::platform
