/*
 * Lazy view loading, appearance callbacks, full-screen presentation and a stack of pages under a
 * navigation bar. A ViewController builds its view once, through loadView and then viewDidLoad.
 * beginAppearance and endAppearance bracket every show or hide: present, dismiss, push and pop
 * call them around adding or removing a page's view. NavigationController keeps its container
 * holding only the top page's view and rebuilds the bar's title and buttons on each show. Bar
 * sizes come from barHeight, read when the view loads, when the bar is toggled and when the bar is
 * refreshed.
 */
#include "platform/ViewController.h"

#include "platform/Screen.h"

namespace pavona::platform {

// loading_ stops recursion: a loadView that asks for view() gets whatever view_ holds at that
// moment (null until it is set). When loadView sets nothing, a plain screen-sized view is made, so
// a loaded controller always has a view. viewDidLoad runs after loading_ is cleared, so it may use
// view().
std::shared_ptr<View> ViewController::viewPtr() {
  if (!view_ && !loading_) {
    loading_ = true;
    loadView();
    if (!view_) view_ = std::make_shared<View>(Screen::main().bounds());
    loading_ = false;
    viewDidLoad();
  }
  return view_;
}

void ViewController::loadView() {
  view_ = std::make_shared<View>(Screen::main().bounds());
  view_->setBackgroundColor(Color::whiteColor());
  view_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
}

void ViewController::beginAppearance(bool appearing, bool animated) {
  // The view is loaded before the will-callbacks, so they can reach it.
  viewPtr();
  if (appearing)
    viewWillAppear(animated);
  else
    viewWillDisappear(animated);
}

void ViewController::endAppearance(bool appearing, bool animated) {
  if (appearing) {
    // Relies on beginAppearance having loaded the view. Layout runs before viewDidAppear, so the
    // page sees its final frames.
    view_->layoutIfNeeded();
    viewDidAppear(animated);
  } else {
    viewDidDisappear(animated);
  }
}

void ViewController::presentViewController(std::shared_ptr<ViewController> page, bool animated,
                                           const std::function<void()>& completion) {
  // A page that already presents one ignores a second request. The new view goes on the root of
  // this page's tree, sized to the root's bounds, so it covers the whole tree.
  if (!page || presented_) return;
  presented_ = page;
  page->presenting_ = this;
  View* host = viewPtr()->root();
  auto pageView = page->viewPtr();
  pageView->setFrame(host->bounds());
  page->beginAppearance(true, animated);
  // With no changes, animate only records a 0.3 s animation; the view is added at once.
  if (animated) View::animate(0.3, {});
  host->addSubview(pageView);
  page->endAppearance(true, animated);
  if (completion) completion();
}

void ViewController::dismissViewController(bool animated, const std::function<void()>& completion) {
  if (!presented_) {
    // When nothing is presented, the request goes to the presenter, so a presented page can
    // dismiss itself. With neither link, nothing happens.
    if (presenting_) presenting_->dismissViewController(animated, completion);
    return;
  }
  auto page = presented_;
  page->beginAppearance(false, animated);
  if (animated) View::animate(0.3, {});
  page->view().removeFromSuperview();
  page->endAppearance(false, animated);
  page->presenting_ = nullptr;
  presented_.reset();
  if (completion) completion();
}

// A null root leaves the stack empty.
NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
  if (root) {
    root->navigationController_ = this;
    stack_.push_back(std::move(root));
  }
}

NavigationController::~NavigationController() {
  // Clears the pages' non-owning links, so pages that outlive this controller do not keep its
  // address.
  for (auto& p : stack_) p->navigationController_ = nullptr;
}

namespace {

// Height of the status bar above the navigation bar's own row.
double statusBarHeight() { return NavigationController::barHeight() > 32 ? 20 : 0; }
// Portrait: 64 total, a 20 status bar and a 44 row. A phone held sideways: 32 total, no status
// bar, a 32 row.
double barRowHeight() { return NavigationController::barHeight() - statusBarHeight(); }

}  // namespace

double NavigationController::barHeight() {
  const bool sideways = isLandscape(Screen::main().orientation());
  return sideways && !Device::current().isPad() ? 32 : 64;
}

// The title leaves 70 points on each side for the buttons. The bar is added after the container,
// so it lies above it. The back handler captures this.
void NavigationController::loadView() {
  ViewController::loadView();
  Rect b = view().bounds();
  const double barH = barHeight(), top = statusBarHeight(), row = barRowHeight();
  container_ = std::make_shared<View>(Rect{0, barH, b.width(), b.height() - barH});
  container_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  bar_ = std::make_shared<View>(Rect{0, 0, b.width(), barH});
  bar_->setBackgroundColor(Color::rgb255(247, 247, 247));
  bar_->setAutoresizingMask(AutoresizingFlexibleWidth);
  barTitle_ = std::make_shared<Label>(Rect{70, top, b.width() - 140, row});
  barTitle_->setTextAlignment(TextAlignment::Center);
  barTitle_->setFont(Font::boldSystemFont(17));
  back_ = Button::create(ButtonType::System, {0, top, 70, row});
  back_->addTarget(this, ControlEventTouchUpInside,
                   [this](Control&, const Event*) { popViewController(true); });
  bar_->addSubview(barTitle_);
  bar_->addSubview(back_);
  view().addSubview(container_);
  view().addSubview(bar_);
  if (auto top = topViewController()) show(*top);
}

void NavigationController::setNavigationBarHidden(bool hidden) {
  viewPtr();
  bar_->setHidden(hidden);
  Rect b = view().bounds();
  // A hidden bar gives its space to the container, and the top page is resized to match.
  double top = hidden ? 0 : barHeight();
  container_->setFrame({0, top, b.width(), b.height() - top});
  if (auto t = topViewController()) t->view().setFrame(container_->bounds());
}

void NavigationController::show(ViewController& page) {
  // Iterates over a copy, because removeFromSuperview changes the container's subview list.
  for (auto& v : std::vector<std::shared_ptr<View>>(container_->subviews()))
    v->removeFromSuperview();
  auto v = page.viewPtr();
  v->setFrame(container_->bounds());
  container_->addSubview(v);
  refreshBar();
}

void NavigationController::refreshBar() {
  if (!bar_) return;
  auto top = topViewController();
  // Bar items sit centred in the bar's row, under the status bar where there is one.
  const double rowTop = statusBarHeight(), row = barRowHeight();
  barTitle_->setText(top ? top->title() : std::string());
  // Drops the previous page's title view and bar buttons; the title and back button stay.
  for (auto& v : std::vector<std::shared_ptr<View>>(bar_->subviews())) {
    if (v != barTitle_ && v != back_) v->removeFromSuperview();
  }
  barTitle_->setHidden(top && top->navigationItem().titleView);
  if (top && top->navigationItem().titleView) {
    auto t = top->navigationItem().titleView;
    Size size = t->frame().size;
    // Centres the title view by its own size. Example: bar 320 wide, view 100 by 30, portrait: x =
    // 110, y = 20 + 7 = 27.
    t->setFrame({(bar_->bounds().width() - size.width) / 2, rowTop + (row - size.height) / 2,
                 size.width, size.height});
    bar_->addSubview(t);
  }
  if (stack_.size() > 1) {
    auto& prev = stack_[stack_.size() - 2]->navigationItem();
    // The system's own back title in the product's language, as a Chinese phone shows it.
    back_->setTitle(!prev.backButtonTitle.empty() ? prev.backButtonTitle
                    : !prev.title.empty()         ? prev.title
                                                  : "返回");
    back_->setHidden(false);
  } else {
    back_->setHidden(true);
  }
  // A left button takes the back button's place, 8 points from the edge.
  if (top && top->navigationItem().leftButton) {
    back_->setHidden(true);
    auto b = top->navigationItem().leftButton;
    b->setFrame(
        {8, rowTop + (row - b->frame().height()) / 2, b->frame().width(), b->frame().height()});
    bar_->addSubview(b);
  }
  if (top && top->navigationItem().rightButton) {
    auto b = top->navigationItem().rightButton;
    b->setFrame({bar_->bounds().width() - 8 - b->frame().width(),
                 rowTop + (row - b->frame().height()) / 2, b->frame().width(),
                 b->frame().height()});
    bar_->addSubview(b);
  }
}

void NavigationController::viewWillAppear(bool animated) {
  if (auto top = topViewController()) top->beginAppearance(true, animated);
}

void NavigationController::viewDidAppear(bool animated) {
  if (auto top = topViewController()) top->endAppearance(true, animated);
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> page, bool animated) {
  if (!page) return;
  auto old = topViewController();
  page->navigationController_ = this;
  // Before the view is loaded, a push only grows the stack; loadView shows the top page later, and
  // no appearance callbacks run.
  bool loaded = isViewLoaded();
  if (loaded && old) old->beginAppearance(false, animated);
  stack_.push_back(page);
  if (!loaded) return;
  page->beginAppearance(true, animated);
  if (animated) View::animate(0.35, {});
  show(*page);
  if (old) old->endAppearance(false, animated);
  page->endAppearance(true, animated);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
  // The root is never popped. The page's link is cleared, and the page is returned to keep it
  // alive for the caller.
  if (stack_.size() < 2) return nullptr;
  auto page = stack_.back();
  auto under = stack_[stack_.size() - 2];
  bool loaded = isViewLoaded();
  if (loaded) {
    page->beginAppearance(false, animated);
    under->beginAppearance(true, animated);
  }
  stack_.pop_back();
  page->navigationController_ = nullptr;
  if (loaded) {
    if (animated) View::animate(0.35, {});
    show(*under);
    page->endAppearance(false, animated);
    under->endAppearance(true, animated);
  }
  return page;
}

void NavigationController::popToRootViewController(bool animated) {
  while (stack_.size() > 1) popViewController(animated);
}

}  // namespace pavona::platform
