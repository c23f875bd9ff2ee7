#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace pavona::platform {

/// The page process's work (pavona-page), for one request alone: the request
/// (WebPage::Request's bytes) read, laid out at its width by the HTML engine (HtmlDocument, within
/// the page limits) and the band around its screen painted into pixels at its scale, with the boxes
/// of the links and the words in the band and the page's title; the reply's bytes, a WebPage or why
/// the page cannot be shown.
std::string answerWebPageRequest(std::string_view request);

/// The page process's page: read from the first request (the page's bytes), laid out once at
/// a width and viewport and kept so, every later band painted from that layout; a request of
/// another width or viewport lays it out again. Later requests carry no page.
class WebPageRenderer {
 public:
  WebPageRenderer();
  ~WebPageRenderer();
  WebPageRenderer(const WebPageRenderer&) = delete;
  WebPageRenderer& operator=(const WebPageRenderer&) = delete;
  /// The reply to `request` (WebPage::Request's bytes).
  std::string answer(std::string_view request);

 private:
  struct Held;
  std::unique_ptr<Held> held_;
};

}  // namespace pavona::platform
