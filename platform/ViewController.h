#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Button.h"
#include "platform/Tracked.h"
#include "platform/View.h"

namespace pavona::platform {

class NavigationController;

/// What a page shows in the navigation bar.
struct NavigationItem {
  std::string title;
  /// Title of the back button that leads back to this page (its title when empty).
  std::string backButtonTitle;
  std::shared_ptr<Button> leftButton;
  std::shared_ptr<Button> rightButton;
  /// Shown in the middle of the bar instead of the title when set.
  std::shared_ptr<View> titleView;
};

/// A page: owns its view (made on first use by loadView, then viewDidLoad), hears when it
/// appears and disappears, and can present another page over itself. Orientation masks are
/// the phone's: 2 portrait, 4 upside down, 8 and 16 the landscapes, 30 all. Main thread only.
class ViewController : public std::enable_shared_from_this<ViewController>,
                       public virtual Trackable {
 public:
  ViewController() = default;
  virtual ~ViewController() = default;
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  /// The view, loaded on first use.
  View& view() { return *viewPtr(); }
  std::shared_ptr<View> viewPtr();
  bool isViewLoaded() const { return view_ != nullptr; }
  void setView(std::shared_ptr<View> view) { view_ = std::move(view); }

  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}
  virtual void updateViewConstraints() {}
  virtual void didReceiveMemoryWarning() {}
  virtual int supportedInterfaceOrientations() { return 30; }

  /// Runs the appearance callbacks in order (what the system does when the page shows).
  void beginAppearance(bool appearing, bool animated);
  void endAppearance(bool appearing, bool animated);

  const std::string& title() const { return navigationItem_.title; }
  void setTitle(std::string t) { navigationItem_.title = std::move(t); }
  NavigationItem& navigationItem() { return navigationItem_; }
  NavigationController* navigationController() const { return navigationController_; }

  /// Shows `page` over this one (full screen, on top of this page's root view).
  void presentViewController(std::shared_ptr<ViewController> page, bool animated,
                             const std::function<void()>& completion = {});
  /// Takes away the page this one presented (or, when it presented none, this page itself).
  void dismissViewController(bool animated, const std::function<void()>& completion = {});
  std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
  ViewController* presentingViewController() const { return presenting_; }

 private:
  friend class NavigationController;
  std::shared_ptr<View> view_;
  bool loading_ = false;
  NavigationItem navigationItem_;
  NavigationController* navigationController_ = nullptr;
  std::shared_ptr<ViewController> presented_;
  ViewController* presenting_ = nullptr;
};

/// A stack of pages under a navigation bar (title, back button leading to the previous page,
/// the top page's own bar buttons).
class NavigationController : public ViewController {
 public:
  explicit NavigationController(std::shared_ptr<ViewController> root);
  ~NavigationController() override;

  /// Status bar and navigation bar together: 64 points; a phone held sideways hides its
  /// status bar and draws the compact bar, 32 points.
  static double barHeight();

  void pushViewController(std::shared_ptr<ViewController> page, bool animated);
  /// The page taken off; null when only the root is left.
  std::shared_ptr<ViewController> popViewController(bool animated);
  void popToRootViewController(bool animated);
  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
  std::shared_ptr<ViewController> topViewController() const {
    return stack_.empty() ? nullptr : stack_.back();
  }
  View& navigationBar() { return *bar_; }
  Label& titleLabel() { return *barTitle_; }
  /// Leads back; hidden on the root page.
  Button& backButton() { return *back_; }
  bool isNavigationBarHidden() const { return bar_->isHidden(); }
  void setNavigationBarHidden(bool hidden);

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

 private:
  void show(ViewController& page);
  void refreshBar();

  std::vector<std::shared_ptr<ViewController>> stack_;
  std::shared_ptr<View> bar_;
  std::shared_ptr<Label> barTitle_;
  std::shared_ptr<Button> back_;
  std::shared_ptr<View> container_;
};

}  // namespace pavona::platform
