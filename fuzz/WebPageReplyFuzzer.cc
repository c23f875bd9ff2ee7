// Feeds any bytes as a page process's reply to the keyboard's reader of it, as a page process
// taken over could write them: read against a request for a small screen, and a band read is
// copied onto a screen with the real painter and tapped. Nothing may crash, hang, leak or take
// more than the screen's pixels.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "platform/Log.h"
#include "platform/Renderer.h"
#include "platform/View.h"
#include "platform/WebPage.h"

namespace {

using namespace pavona::platform;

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
  const WebPage::Request asked{"", 64, 48, 2, 0};
  const auto reply =
      WebPage::decodeReply(std::string_view(reinterpret_cast<const char*>(data), size), asked);
  if (const auto* page = std::get_if<WebPage>(&reply)) {
    BandView view(*page, {0, 0, 64, 48});
    view.setBounds({0, page->top(), 64, 48});
    (void)Renderer::render(view, 2);
    for (double y : {1.0, 24.0, 47.0}) (void)page->linkAt({32, page->top() + y});
  }
  return 0;
}
