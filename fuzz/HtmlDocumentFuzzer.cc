// Feeds any bytes to the kit's HTML document as a page: parsed, laid out at two widths,
// painted and tapped. Nothing may crash, hang, leak or grow without bound.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/AttributedString.h"
#include "platform/HtmlDocument.h"
#include "platform/Log.h"
#include "platform/Painter.h"

namespace {

// Paints nowhere; the text it is given is still read.
class FuzzPainter : public pavona::platform::Painter {
 public:
  void fillRect(const pavona::platform::Rect&, const pavona::platform::Color&, double) override {}
  void strokeRect(const pavona::platform::Rect&, const pavona::platform::Color&, double,
                  double) override {}
  void drawLine(pavona::platform::Point, pavona::platform::Point, const pavona::platform::Color&,
                double) override {}
  void fillEllipse(const pavona::platform::Rect&, const pavona::platform::Color&) override {}
  void drawImage(const pavona::platform::Image&, const pavona::platform::Rect&, double) override {}
  void drawText(const pavona::platform::AttributedString& text, const pavona::platform::Rect&,
                const pavona::platform::TextStyle&) override {
    characters += text.string().size();
  }
  std::size_t characters = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    pavona::platform::Log::setMinimumLevel(pavona::platform::LogLevel::Error);
    return true;
  }();
  (void)quiet;
  pavona::platform::HtmlDocument page(std::string(reinterpret_cast<const char*>(data), size));
  for (double width : {320.0, 1024.0}) {
    const double height = page.layout(width, 480);
    FuzzPainter painter;
    page.draw(painter, {0, 0, width, height});
  }
  (void)page.linkAt({20, 20});
  (void)page.title();
  return 0;
}
