#include "platform/WebPageRender.h"

#include <algorithm>
#include <cmath>

#include "platform/HtmlDocument.h"
#include "platform/WebPage.h"

namespace pavona::platform {

void answerWebPageRequest(std::string_view bytes,
                          const std::function<void(const std::string& reply)>& done) {
  const auto request = WebPage::Request::decode(bytes);
  if (!request) return done(WebPage::encodeFailure("the request to the page process is malformed"));
  HtmlDocument document(request->html);
  const double height = document.layout(request->width, request->viewport);
  WebPage page;
  page.setSize(request->width, request->viewport, height);
  if (!document.failed()) {
    WebPage::Recorder recorder(page);
    // The whole page at once: the view then draws again what shows of it.
    document.draw(recorder, {0, 0, request->width, std::max(height, request->viewport)});
  }
  if (document.failed()) return done(WebPage::encodeFailure(document.failure()));
  document.linkBoxes(
      [&page](const std::string& href, const Rect& box) { page.addLinkBox(href, box); });
  page.setTitle(document.title());
  if (auto refused = page.refusal()) return done(WebPage::encodeFailure(*refused));
  done(page.encode());
}

std::string answerWebPageRequest(std::string_view bytes) {
  std::string reply;
  answerWebPageRequest(bytes, [&reply](const std::string& answer) { reply = answer; });
  return reply;
}

}  // namespace pavona::platform
