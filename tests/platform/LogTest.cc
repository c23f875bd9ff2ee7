#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/LogCapture.h"

namespace pavona::platform {
namespace {

TEST(LogTest, CaptureRespectsMinimumLevelAndRestores) {
  std::vector<std::string> lines;
  auto previous = Log::setSink([&](LogLevel, std::string_view area, std::string_view line) {
    lines.push_back(std::string(area) + ":" + std::string(line));
  });
  Log::setMinimumLevel(LogLevel::Info);
  Log::debug("test", "hidden");
  Log::info("test", "shown");
  Log::error("engine", "dict_pinyin load faild!");
  Log::setSink(previous);
  EXPECT_EQ(lines, (std::vector<std::string>{"test:shown", "engine:dict_pinyin load faild!"}));
}

TEST(LogTest, CaptureCollectsDebugLinesAndRestoresLevel) {
  Log::setMinimumLevel(LogLevel::Warning);
  {
    LogCapture capture;
    Log::debug("engine", "typed ni'hao");
    Log::error("http", "request failed");
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"engine: typed ni'hao", "http: request failed"}));
    EXPECT_TRUE(capture.contains("request failed"));
    EXPECT_FALSE(capture.contains("nothing"));
  }
  EXPECT_EQ(Log::minimumLevel(), LogLevel::Warning);
  Log::setMinimumLevel(LogLevel::Info);
}

// Text a server sent can neither forge a log line nor steer the terminal that shows it.
TEST(LogTest, ForeignTextIsEscapedIntoOneLine) {
  struct Case {
    std::string text;
    std::string logged;
  };
  const std::vector<Case> cases = {
      {"17", "17"},
      {"表情 😀", "表情 😀"},
      {"1\n[warning] expressions: forged", "1\\n[warning] expressions: forged"},
      {"a\rb\tc", "a\\rb\\tc"},
      {"\x1b[2J\x07", "\\x1b[2J\\x07"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"back\\slash", "back\\\\slash"},
      {"\x7f", "\\x7f"},
      {"\xc2\x85next", "\\u0085next"},  // a control character of the upper half
      // Separators, direction overrides and noncharacters show as code points.
      {"a\u2028b\u2029c", "a\\u2028b\\u2029c"},
      {"\u202egnp.exe\u2066", "\\u202egnp.exe\\u2066"},
      {"\xef\xbf\xbe\xef\xbf\xbf\xef\xb7\x90", "\\ufffe\\uffff\\ufdd0"},
      {"\xf0\x9f\xbf\xbf", "\\U0001ffff"},
      // Invisible format characters too: a mark of direction, a zero-width space, a tag.
      {"1\u200e\u200b\ufeff\U000E0031", "1\\u200e\\u200b\\ufeff\\U000e0031"},
      {"\xff\xc3(bad", "\\xff\\xc3(bad"},  // bytes that are not UTF-8
      {"cut\xe4\xb8", "cut\\xe4\\xb8"},    // a character cut short
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    EXPECT_EQ(Log::escape(c.text), c.logged);
  }
  EXPECT_EQ(Log::escape(std::string(500, 'a'), 10), std::string(10, 'a') + "...");
  EXPECT_EQ(Log::escape("\n\n\n", 4), "\\n\\n...");
}

// A line that holds a path or a message from outside with a newline or an escape in it stays
// one line on stderr; a line made of escaped pieces is printed as it is, its backslashes too.
TEST(LogTest, EveryLinePrintedIsOneLine) {
  struct Case {
    std::string line;
    std::string printed;
  };
  const std::vector<Case> cases = {
      {"usr_dict.dat has a damaged header", "usr_dict.dat has a damaged header"},
      {"a link to a file not followed: " + Log::escape("file:///x\n"),
       "a link to a file not followed: file:///x\\n"},
      {"cannot keep /home/a\nb\x1b[2J aside", "cannot keep /home/a\\nb\\x1b[2J aside"},
      {"ni\xffhao\u2028", "ni\\xffhao\\u2028"},
  };
  const Log::Sink previous = Log::setSink({});
  const LogLevel level = Log::minimumLevel();
  Log::setMinimumLevel(LogLevel::Debug);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printed);
    testing::internal::CaptureStderr();
    Log::debug("files", c.line);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[debug] files: " + c.printed + "\n");
  }
  Log::setMinimumLevel(level);
  Log::setSink(previous);
}

}  // namespace
}  // namespace pavona::platform
