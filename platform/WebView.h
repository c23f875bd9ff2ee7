#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/View.h"

namespace pavona::platform {

class WebView;

enum class NavigationType {
  LinkClicked,
  FormSubmitted,
  BackForward,
  Reload,
  FormResubmitted,
  Other
};

/// Every method optional.
class WebViewDelegate : public virtual Trackable {
 public:
  virtual ~WebViewDelegate() = default;
  virtual bool shouldStartLoad(WebView&, const std::string& /*url*/, NavigationType) {
    return true;
  }
  virtual void didStartLoad(WebView&) {}
  virtual void didFinishLoad(WebView&) {}
  virtual void didFailLoad(WebView&, const std::string& /*error*/) {}
};

/// A web page in a view. Headless: nothing is fetched or drawn. Loads are recorded; http(s)
/// and about: loads finish on the next run of the main loop (a newer load stops an older one),
/// file: loads finish when the file exists and fail otherwise, and any other scheme is handed to
/// the system (UrlOpener), which opens the application that answers it. The delegate is not owned
/// (null once it has gone).
class WebView : public View {
 public:
  explicit WebView(Rect frame = {});
  ~WebView() override;

  WebViewDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(TrackedRef<WebViewDelegate> d) { delegate_ = std::move(d); }
  bool scalesPageToFit() const { return scalesPageToFit_; }
  void setScalesPageToFit(bool s) { scalesPageToFit_ = s; }

  void loadRequest(const std::string& url);
  void loadHTMLString(const std::string& html, const std::string& baseUrl = {});
  void reload();
  void stopLoading();
  bool isLoading() const { return loading_; }
  /// The page shown (or being loaded); empty before the first load.
  const std::string& currentURL() const { return current_; }
  /// Every URL the view was asked to load that its delegate allowed, in order.
  const std::vector<std::string>& loadedURLs() const { return loads_; }
  const std::string& loadedHTML() const { return html_; }

 private:
  void start(const std::string& url, NavigationType type);

  TrackedRef<WebViewDelegate> delegate_;
  bool scalesPageToFit_ = false;
  bool loading_ = false;
  std::string current_;
  std::string html_;
  std::vector<std::string> loads_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace pavona::platform
