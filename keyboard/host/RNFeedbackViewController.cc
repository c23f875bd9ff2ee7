#include "keyboard/host/RNFeedbackViewController.h"

#include <algorithm>
#include <cctype>

#include "platform/HttpClient.h"
#include "platform/Screen.h"

namespace pavona {
namespace {

// The form's path below the server base address.
constexpr const char* kFeedbackPath = "/v1/feedback/input.do";

// "scheme://host:port" of a URL, lower-cased; empty when it has no authority.
std::string origin(const std::string& url) {
  const auto scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  const auto end = url.find_first_of("/?#", scheme + 3);
  std::string out = url.substr(0, end == std::string::npos ? url.size() : end);
  // Credentials before the host would make "https://base@elsewhere" look like the base.
  if (out.find('@') != std::string::npos) return {};
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

std::string RNFeedbackViewController::feedbackURL() {
  return platform::HttpClient::baseURL() + kFeedbackPath;
}

RNFeedbackViewController::RNFeedbackViewController(platform::Rect frame)
    : KLInfoPage(frame, "意见反馈") {
  // Below the status bar until the page is first placed.
  placeTitleBar(20);
  web_ = std::make_shared<platform::WebView>(
      platform::Rect{0, 64, frame.width(), frame.height() - 44});
  web_->setScalesPageToFit(true);
  web_->setBackgroundColor(platform::Color::clear());
  web_->setAutoresizingMask(platform::AutoresizingFlexibleWidth |
                            platform::AutoresizingFlexibleHeight);
  web_->setDelegate(this);
  addSubview(web_);
  web_->loadRequest(feedbackURL());

  // The device's turn, not the keyboard's own notice (which only the keypad posts).
  orientation_ = platform::NotificationCenter::defaultCenter().addObserver(
      platform::Environment::kOrientationDidChangeNotification,
      [this](const platform::Notification&) { resetFrame(); });
}

void RNFeedbackViewController::setFrame(const platform::Rect& frame) {
  KLInfoPage::setFrame(frame);
  if (web_) web_->setFrame({0, titleBarTop() + 44, frame.width(), frame.height() - 44});
}

void RNFeedbackViewController::resetFrame() {
  const platform::Rect bar = titleBar().frame();
  titleBar().setFrame({bar.x(), bar.y(), bounds().width(), 44});
}

bool RNFeedbackViewController::shouldStartLoad(platform::WebView&, const std::string& url,
                                               platform::NavigationType) {
  const std::string home = origin(feedbackURL());
  return !home.empty() && origin(url) == home;
}

}  // namespace pavona
