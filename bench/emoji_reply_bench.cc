// Prints what replies of the expression servers cost the keyboard to read: for replies of
// every shape at growing sizes up to the body cap, and far past it, the time and peak memory
// of KLEmojiModel::fromText, and whether the reply was read or refused.
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench/ChildMeasure.h"
#include "keyboard/expressions/KLEmojiModel.h"
#include "platform/Log.h"

int main() {
  using pavona::KLEmojiModel;
  pavona::platform::Log::setMinimumLevel(pavona::platform::LogLevel::Error);
  struct Shape {
    const char* what;
    std::string part;
  };
  const std::vector<Shape> shapes = {
      {"numbers", "1234567,"},
      {"empty objects", "{},"},
      {"empty arrays", "[],"},
      {"strings", R"("abcdefgh",)"},
      {"real-looking items",
       R"({"id":12345,"content":"5L2g5aW9IHdvcmxk","lock":"unlocked","ctime":1700000000,"tag":"热门","status":"new"},)"},
      {"nested arrays", "["},
  };
  std::vector<std::size_t> sizes;
  for (std::size_t bytes = 4096; bytes < KLEmojiModel::kMaxReplyBytes; bytes *= 4)
    sizes.push_back(bytes);
  sizes.push_back(KLEmojiModel::kMaxReplyBytes);
  sizes.push_back(32u << 20);  // what the transport lets through
  std::printf("%-20s %10s %10s %10s %8s  %s\n", "reply", "bytes", "ms", "cpu ms", "peak MB",
              "read");
  for (const Shape& shape : shapes) {
    for (std::size_t bytes : sizes) {
      const auto figures = pavona::bench::measureInChild([&] {
        const std::string head = R"({"code":0,"data":{"emoji":[)", tail = "0]}}";
        std::string text = head;
        while (text.size() + shape.part.size() + tail.size() <= bytes) text += shape.part;
        text += tail;
        return std::function<int()>(
            [text = std::move(text)] { return KLEmojiModel::fromText(text).has_value() ? 1 : 0; });
      });
      std::printf("%-20s %10zu %10.1f %10.1f %8ld  %s\n", shape.what, bytes, figures.milliseconds,
                  figures.cpuMilliseconds, figures.peakMegabytes,
                  figures.result < 0 ? "failed"
                  : figures.result   ? "yes"
                                     : "refused");
    }
  }
}
