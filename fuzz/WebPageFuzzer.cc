// Feeds any bytes as a web page to the page process's entry point, in this process: read, laid
// out and painted at a width taken from the first byte; then reads its reply as the web view
// does, draws what shows of each screen and taps three places. Nothing may crash, hang, leak or
// grow without bound; a page whose work passes the page process's bounds would end that process
// and show nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "platform/AttributedString.h"
#include "platform/Log.h"
#include "platform/Painter.h"
#include "platform/WebPage.h"
#include "platform/WebPageRender.h"

namespace {

using namespace pavona::platform;

// Paints nowhere; the text it is given is still read.
class CountingPainter : public Painter {
 public:
  void fillRect(const Rect&, const Color&, double) override { ++drawings; }
  void strokeRect(const Rect&, const Color&, double, double) override { ++drawings; }
  void drawLine(Point, Point, const Color&, double) override { ++drawings; }
  void fillEllipse(const Rect&, const Color&) override { ++drawings; }
  void drawImage(const Image&, const Rect&, double) override { ++drawings; }
  void drawText(const AttributedString& text, const Rect&, const TextStyle&) override {
    drawings += text.string().size();
  }
  std::size_t drawings = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    Log::setMinimumLevel(LogLevel::Error);
    return true;
  }();
  (void)quiet;
  if (size == 0) return 0;
  const double width = data[0] % 2 ? 320 : 1024;
  WebPage::Request request{std::string(reinterpret_cast<const char*>(data) + 1, size - 1), width,
                           480};
  const auto reply = WebPage::decodeReply(answerWebPageRequest(request.encode()));
  if (const auto* page = std::get_if<WebPage>(&reply)) {
    CountingPainter painter;
    for (double top = 0; top < page->height() && top < 480 * 50; top += 480)
      page->draw(painter, {0, top, width, 480});
    for (double y : {20.0, 240.0, 460.0}) (void)page->linkAt({width / 2, y});
  }
  return 0;
}
