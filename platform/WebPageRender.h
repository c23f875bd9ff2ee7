#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace pavona::platform {

/// The page process's work (pavona-page): the request (WebPage::Request's bytes) read, laid
/// out at its width by the HTML engine (HtmlDocument, within the page limits) and the band
/// around its screen painted into pixels at its scale, with the boxes of the links and the
/// words in the band and the page's title; the reply's bytes, a WebPage or why the page
/// cannot be shown.
std::string answerWebPageRequest(std::string_view request);
/// The same, handing the reply to `done` while the page is still held: a process that ends
/// there leaves the page's memory to the system instead of taking it apart element by element.
void answerWebPageRequest(std::string_view request,
                          const std::function<void(const std::string& reply)>& done);

}  // namespace pavona::platform
