#pragma once

#include <string>
#include <string_view>

namespace pavona::platform {

/// The page process's work (pavona-page): the request (WebPage::Request's bytes) read, laid
/// out at its width and painted whole by the HTML engine (HtmlDocument, within the page
/// limits), with the boxes of its links and its title; the reply's bytes, a WebPage or why
/// the page cannot be shown.
std::string answerWebPageRequest(std::string_view request);

}  // namespace pavona::platform
