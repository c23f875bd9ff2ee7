/*
 * Shows the configured server's feedback form in a web view and keeps navigation on that server.
 * feedbackURL trims trailing slashes from the client's base URL, moves plain http to https unless
 * the host is loopback, and appends the form path; shouldStartLoad compares each request's host
 * with the form's host through hostOf.
 */
#include "app/KLFeedbackViewController.h"

#include <algorithm>
#include <cctype>

#include "platform/HttpClient.h"
#include "platform/Log.h"

namespace pavona {

using namespace platform;

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool isLoopback(const std::string& host) {
  // Drops a trailing port, e.g. "localhost:8080" gives "localhost"; a host with no colon is kept
  // whole.
  std::string name = host.substr(0, host.rfind(':'));
  return name == "127.0.0.1" || name == "localhost" || name == "[::1]";
}

}  // namespace

std::string KLFeedbackViewController::hostOf(const std::string& url) {
  std::string l = lower(url);
  size_t start = l.rfind("https://", 0) == 0 ? 8 : l.rfind("http://", 0) == 0 ? 7 : 0;
  if (start == 0) return {};
  size_t end = l.find_first_of("/?#", start);
  std::string host = l.substr(start, end == std::string::npos ? std::string::npos : end - start);
  // Credentials before '@' do not name the host.
  if (auto at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
  return host;
}

std::string KLFeedbackViewController::feedbackURL() {
  // Trailing slashes are trimmed so that appending the path yields exactly one slash.
  std::string base = HttpClient::baseURL();
  while (!base.empty() && base.back() == '/') base.pop_back();
  // The form carries what the user types: plain http only for a server on this machine.
  if (lower(base).rfind("http://", 0) == 0 && !isLoopback(hostOf(base)))
    base = "https://" + base.substr(7);
  return base + "/v1/feedback/input.do";
}

void KLFeedbackViewController::viewDidLoad() {
  AppPage::viewDidLoad();
  setTitle("意见反馈");
  web_ = std::make_shared<WebView>(view().bounds());
  web_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  web_->setDelegate(this);
  view().addSubview(web_);
  web_->loadRequest(feedbackURL());
}

bool KLFeedbackViewController::shouldStartLoad(WebView&, const std::string& url, NavigationType) {
  std::string host = hostOf(url);
  // A URL without http or https has an empty host and never matches, so such loads are refused.
  if (!host.empty() && host == hostOf(feedbackURL())) return true;
  Log::info("app", "feedback page stays on its server; not following a link elsewhere");
  return false;
}

}  // namespace pavona
