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

}  // namespace
}  // namespace pavona::platform
