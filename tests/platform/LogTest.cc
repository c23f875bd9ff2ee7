#include "platform/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace pavona::platform
