// Feeds any bytes as a web page to the page process's entry point, in this process: read, laid
// out and painted into pixels with the real painter at a width and scale taken from the first
// byte; then reads its reply as the web view does, copies the band onto a screen with the real
// painter and taps three places. Nothing may crash, hang, leak or grow without bound; a page
// whose work passes the page process's bounds would end that process and show nothing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "platform/Log.h"
#include "platform/Renderer.h"
#include "platform/View.h"
#include "platform/WebPage.h"
#include "platform/WebPageRender.h"

namespace {

using namespace pavona::platform;

// Shows a band of a page as the web view's page view does.
class BandView final : public View {
 public:
  BandView(const WebPage& page, Rect frame) : View(frame), page_(&page) {}
  void draw(Painter& painter) const override { page_->draw(painter, bounds()); }

 private:
  const WebPage* page_;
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
  const double scale = data[0] % 4 < 2 ? 1 : 2;
  const double top = (data[0] >> 2) * 120.0;
  WebPage::Request request{std::string(reinterpret_cast<const char*>(data) + 1, size - 1), width,
                           480, scale, top};
  const auto reply = WebPage::decodeReply(answerWebPageRequest(request.encode()), request);
  if (const auto* page = std::get_if<WebPage>(&reply)) {
    BandView view(*page, {0, 0, width, 480});
    view.setBounds({0, page->top(), width, 480});
    (void)Renderer::render(view, scale);
    for (double y : {20.0, 240.0, 460.0}) (void)page->linkAt({width / 2, page->top() + y});
  }
  return 0;
}
