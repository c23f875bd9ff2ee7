#include "platform/WebView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "platform/GestureRecognizer.h"
#include "platform/Label.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/ScrollView.h"
#include "platform/UrlOpener.h"
#include "platform/WebPage.h"
#include "platform/WebPageProcess.h"

namespace pavona::platform {
namespace {

std::string schemeOf(const std::string& url) {
  auto colon = url.find(':');
  if (colon == std::string::npos) return {};
  std::string s = url.substr(0, colon);
  for (char c : s) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
  }
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string withoutFragment(const std::string& url) { return url.substr(0, url.find('#')); }

// The scale a view `size` is painted at: the screen's, less for a view too large for the
// pixels a band may hold.
double paintScale(Size size) {
  const double scale = Screen::main().scale();
  const double pixels = size.width * size.height * scale * scale;
  if (!(pixels > WebPage::kMaxScreenPixels)) return scale;
  return scale * std::sqrt(WebPage::kMaxScreenPixels / pixels) * 0.999;
}

// The file a file: URL names.
std::string filePath(const std::string& url) {
  std::string path = url.substr(5);
  if (path.rfind("//", 0) == 0) path = path.substr(2);
  return withoutFragment(path.substr(0, path.find('?')));
}

// Whether the file a file: URL names lies in the main bundle's folder.
bool inBundle(const std::string& url) {
  std::error_code error;
  const auto file = std::filesystem::weakly_canonical(filePath(url), error);
  if (error) return false;
  const auto folder = std::filesystem::weakly_canonical(Bundle::main()->resourcePath(), error);
  if (error || folder.empty()) return false;
  const auto relative = file.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

// What a page that read or laid out badly reports as its load's error.
constexpr const char* kUnshownPage = "the page cannot be shown";

// The message the view shows for a load that failed with `error`.
std::string failureText(const std::string& error) {
  if (error.rfind("offline", 0) == 0) return "无法打开网页\n网络未连接";
  if (error == kUnshownPage) return "无法打开网页\n网页无法显示";
  return "无法打开网页\n找不到该网页";
}

// `href` as written in a page at `base`, made absolute.
std::string resolve(const std::string& base, const std::string& href) {
  if (!schemeOf(href).empty()) return href;
  if (href.empty() || href[0] == '#') return withoutFragment(base) + href;
  const std::string page = withoutFragment(base.substr(0, base.find('?')));
  const auto authority = page.find("://");
  if (href[0] == '/') {
    if (href.rfind("//", 0) == 0) return schemeOf(page) + ":" + href;
    if (authority == std::string::npos) return schemeOf(page) + ":" + href;
    const auto path = page.find('/', authority + 3);
    return page.substr(0, path) + href;
  }
  const auto slash = page.rfind('/');
  if (slash == std::string::npos || (authority != std::string::npos && slash < authority + 3))
    return page + "/" + href;
  return page.substr(0, slash + 1) + href;
}

}  // namespace

/// The web view's scroll view: scrolling asks for the band of the page that comes to show.
class WebPageScroller : public ScrollView {
 public:
  WebPageScroller(WebView& web, Rect frame) : ScrollView(frame), web_(&web) {}
  void contentOffsetDidChange() override {
    if (WebView* web = web_.get()) web->askForBand();
  }

 private:
  TrackedRef<WebView> web_;
};

/// The laid-out page inside the web view's scroll view; a tap on it follows a link.
class WebPageView : public View {
 public:
  explicit WebPageView(WebView& web) : web_(&web) {}

  void draw(Painter& painter) const override {
    WebView* web = web_.get();
    if (!web || !web->shown_) return;
    const View* scroller = superview();
    web->shown_->draw(painter, scroller ? scroller->bounds() : bounds());
  }

 private:
  TrackedRef<WebView> web_;
};

WebView::WebView(Rect frame) : View(frame) {
  scroll_ = std::make_shared<WebPageScroller>(*this, Rect{0, 0, frame.width(), frame.height()});
  scroll_->setShowsHorizontalScrollIndicator(false);
  addSubview(scroll_);
  pageView_ = std::make_shared<WebPageView>(*this);
  pageView_->setOpaque(false);
  scroll_->addSubview(pageView_);
  pageView_->addGestureRecognizer(
      std::make_shared<TapGestureRecognizer>(this, [this](GestureRecognizer& tap) {
        if (!shown_) return;
        if (auto href = shown_->linkAt(tap.locationInView(pageView_.get()))) followLink(*href);
      }));
  failure_ = std::make_shared<Label>();
  failure_->setNumberOfLines(0);
  failure_->setTextAlignment(TextAlignment::Center);
  failure_->setTextColor(Color::white(0.45));
  failure_->setFont(Font::systemFont(16));
  failure_->setHidden(true);
  addSubview(failure_);
}

WebView::~WebView() {
  if (session_) session_->close();
}

void WebView::setFrame(const Rect& frame) {
  View::setFrame(frame);
  showPage();
}

std::optional<std::string> WebView::failureMessage() const {
  if (failure_->isHidden()) return std::nullopt;
  return failure_->text();
}

void WebView::loadRequest(const std::string& url) {
  fromString_ = false;
  start(url, NavigationType::Other);
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseUrl) {
  html_ = html;
  fromString_ = true;
  start(baseUrl.empty() ? "about:blank" : baseUrl, NavigationType::Other);
}

void WebView::reload() {
  if (!current_.empty()) start(current_, NavigationType::Reload);
}

void WebView::stopLoading() {
  loading_ = false;
  alive_ = std::make_shared<int>(0);  // pending completions die with the old token
  asking_.reset();
}

void WebView::followLink(const std::string& href) {
  const std::string url = resolve(current_, href);
  if (url.find('#') != std::string::npos && withoutFragment(url) == withoutFragment(current_)) {
    // A place on the page shown: asked and recorded, the page stays.
    if (delegate_ && !delegate_->shouldStartLoad(*this, url, NavigationType::LinkClicked)) return;
    loads_.push_back(url);
    return;
  }
  const std::string scheme = schemeOf(url);
  if (scheme == "file" && !(fromBundle_ && inBundle(url))) {
    Log::info("web", "a link to a file not followed: " + Log::escape(url));
    return;
  }
  // Handed to the system only when a delegate allows it: a page's javascript:, data:, tel:
  // or custom link does not reach another application on its own.
  if (!delegate_ && scheme != "http" && scheme != "https" && scheme != "file") {
    Log::warning("web", "a link to " + Log::escape(scheme.empty() ? url.substr(0, 16) : scheme) +
                            ": not followed without a delegate");
    return;
  }
  fromString_ = false;
  start(url, NavigationType::LinkClicked);
}

void WebView::start(const std::string& url, NavigationType type) {
  if (delegate_ && !delegate_->shouldStartLoad(*this, url, type)) return;
  loads_.push_back(url);
  std::string scheme = schemeOf(url);
  if (scheme != "http" && scheme != "https" && scheme != "file" && scheme != "about") {
    // Another application's URL: the system hands it over; the page stays as it was.
    UrlOpener::openURL(url);
    return;
  }
  current_ = url;
  fromBundle_ = !fromString_ && scheme == "file" && inBundle(url);
  loading_ = true;
  alive_ = std::make_shared<int>(0);  // a new load stops the one before it
  if (delegate_) delegate_->didStartLoad(*this);
  bool ok = true;
  std::string error;
  std::optional<std::string> html;
  if (fromString_) {
    html = html_;
  } else if (scheme == "file") {
    const std::string path = filePath(url);
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) html = FileManager::contentsAtPath(path);
    ok = html.has_value();
    if (!ok) error = "file not found: " + path;
  } else if (scheme == "http" || scheme == "https") {
    ok = false;
    error = "offline: the page is not fetched";
  }
  std::weak_ptr<int> alive = alive_;
  RunLoop::main()->post(
      [this, alive, ok, error, html] {
        if (alive.expired() || !loading_) return;
        finish(ok, error, html);
      },
      this);
}

void WebView::finish(bool ok, const std::string& error, std::optional<std::string> html) {
  shown_.reset();
  asking_.reset();
  askedScreen_ = {};
  askedScale_ = 0;
  pageHeight_ = 0;
  const bool hasPage = ok && html;
  if (session_) session_->close();
  session_ = hasPage ? std::make_shared<WebPageSession>(std::move(*html)) : nullptr;
  failure_->setText(ok ? "" : failureText(error));
  scroll_->setContentOffset({0, 0});
  // A page finishes once its first band shows (applyBand), or fails there.
  loading_ = hasPage;
  showPage();
  if (hasPage || !delegate_) return;
  if (ok)
    delegate_->didFinishLoad(*this);
  else
    delegate_->didFailLoad(*this, error);
}

void WebView::showPage() {
  if (!scroll_) return;  // still being built
  const Rect b = bounds();
  scroll_->setFrame({0, 0, b.width(), b.height()});
  // At another size or scale the band shown is no longer the page: the placeholder shows until
  // the page is painted again.
  if (shown_ && (shown_->width() != b.width() || shown_->viewport() != b.height() ||
                 shown_->scale() != paintScale(b.size)))
    shown_.reset();
  const double height = shown_ ? shown_->height() : pageHeight_;
  pageView_->setFrame({0, 0, b.width(), std::max(height, b.height())});
  scroll_->setContentSize({b.width(), height});
  scroll_->setContentOffset(scroll_->clampedOffset(scroll_->contentOffset()));
  failure_->setFrame({16, 0, std::max(0.0, b.width() - 32), b.height()});
  failure_->setHidden(failure_->text().empty() || b.isEmpty());
  askForBand();
}

void WebView::askForBand() {
  if (!session_ || !scroll_) return;
  const Rect screen = scroll_->bounds();
  if (screen.isEmpty()) return;
  const double scale = paintScale(screen.size);
  if (shown_ && shown_->covers(screen)) return;
  // Asked for already: the band on its way holds it, or the one that came is all there is.
  const bool sameSize = askedScale_ == scale && askedScreen_.size == screen.size;
  if (sameSize &&
      (askedScreen_.origin == screen.origin ||
       (asking_ && std::abs(askedScreen_.minY() - screen.minY()) < screen.height() / 2)))
    return;
  asking_ = std::make_shared<int>(0);  // the band asked for before is no longer wanted
  askedScreen_ = screen;
  askedScale_ = scale;
  // Scrolled on from the band shown, the next band leans the way the page moved: it holds the
  // screen and the one after it that way, so that scrolling a screen at a time asks for a band
  // every other screen (a band starts half a screen above the top it is asked for).
  double top = screen.minY();
  if (shown_ && sameSize && screen.minY() > shown_->top()) top += screen.height() / 2;
  if (shown_ && sameSize && screen.minY() < shown_->top()) top -= screen.height() / 2;
  WebPage::Request request{{}, screen.width(), screen.height(), scale, std::max(0.0, top)};
  std::weak_ptr<int> wanted = asking_;
  session_->bandLater(
      std::move(request), this, [wanted] { return !wanted.expired(); },
      [this](WebPageProcess::Result painted) { applyBand(std::move(painted)); });
}

void WebView::applyBand(std::variant<WebPage, std::string> painted) {
  asking_.reset();
  const bool reporting = loading_;
  loading_ = false;
  if (auto* page = std::get_if<WebPage>(&painted)) {
    shown_ = std::make_unique<WebPage>(std::move(*page));
    pageHeight_ = shown_->height();
    showPage();
    if (reporting && delegate_) delegate_->didFinishLoad(*this);
    return;
  }
  const std::string& why = std::get<std::string>(painted);
  if (shown_ && session_ && !session_->failed()) {
    // A band its page process could not paint: what shows stays, and that screen is not
    // asked for again until the view scrolls or changes size.
    Log::warning("web", "band not shown: " + why);
    return;
  }
  Log::warning("web", "page not shown: " + why);
  shown_.reset();
  if (session_) session_->close();
  session_.reset();
  pageHeight_ = 0;
  failure_->setText(failureText(kUnshownPage));
  showPage();
  if (reporting && delegate_) delegate_->didFailLoad(*this, kUnshownPage);
}

}  // namespace pavona::platform
