#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/View.h"
#include "platform/WebPage.h"

namespace pavona::platform {

class Label;
class ScrollView;
class WebPageSession;
class WebPageView;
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

/// A web page in a view. Offline: nothing is fetched from a server. An HTML string or a file:
/// page is laid out and painted into pixels by an HTML engine in the page process, at the
/// view's size and the screen's scale, a band around what shows at a time (WebPage), and shows
/// as it was painted there. The page is laid out once, in a page process kept while it shows
/// (WebPageSession), and each band is painted from that layout. The main thread never waits for
/// it: a load, a new size or a turn shows nothing of the page (its placeholder) until the band
/// comes, and scrolling past the band asks for the band there, showing the old one meanwhile;
/// a band that cannot be painted leaves what shows, with one line said, while a page process
/// that fails drops the page. It scrolls, and a tap on a link asks the delegate (a link click) and
/// follows it. Loads are recorded; an HTML string and a file: page that exists finish once its
/// first band shows (a newer load stops an older one), while an http(s) page and a missing file
/// fail on the next run of the main loop and the view shows that the page cannot be opened; so does
/// a page the page process cannot show within its bounds (see WebPageProcess), or without one. A
/// link leads to a file: page only from a page of the main bundle to another. about: pages are
/// blank; any other scheme is handed to the system (UrlOpener), which opens the application that
/// answers it, when the delegate allows it; without a delegate only http(s) and the bundle's files
/// are followed. The delegate is not owned (null once it has gone).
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
  /// The band of the page shown; null while blank, loading, being painted again at a new size
  /// or failed.
  const WebPage* page() const { return shown_.get(); }
  /// The message shown for the last failed load; nullopt while none shows.
  std::optional<std::string> failureMessage() const;
  ScrollView& scrollView() { return *scroll_; }

  void setFrame(const Rect& frame) override;

 private:
  friend class WebPageView;
  friend class WebPageScroller;
  void start(const std::string& url, NavigationType type);
  void finish(bool ok, const std::string& error, std::optional<std::string> html);
  void showPage();
  // Asks for the band around what shows when the one shown does not hold it.
  void askForBand();
  void applyBand(std::variant<WebPage, std::string> painted);
  void followLink(const std::string& href);

  TrackedRef<WebViewDelegate> delegate_;
  bool scalesPageToFit_ = false;
  bool loading_ = false;
  bool fromString_ = false;  // the page shown comes from loadHTMLString
  bool fromBundle_ = false;  // the page shown is a file of the main bundle
  std::string current_;
  std::string html_;
  std::vector<std::string> loads_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  // The page loaded, laid out in its page process for as long as it shows.
  std::shared_ptr<WebPageSession> session_;
  std::unique_ptr<WebPage> shown_;
  double pageHeight_ = 0;  // of the last band, kept while the next is painted
  // The band being painted (gone: no longer wanted) and where its screen lies.
  std::shared_ptr<int> asking_;
  Rect askedScreen_;
  double askedScale_ = 0;
  std::shared_ptr<ScrollView> scroll_;
  std::shared_ptr<WebPageView> pageView_;
  std::shared_ptr<Label> failure_;
};

}  // namespace pavona::platform
