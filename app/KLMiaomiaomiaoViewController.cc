#include "app/KLMiaomiaomiaoViewController.h"

#include <algorithm>

#include "keyboard/ui/UIView+Additions.h"
#include "platform/Utf.h"

namespace pavona {

using namespace platform;
namespace V = UIViewAdditions;

double KLMiaomiaomiaoViewController::echoTop() {
  // The echo starts below the status and navigation bars. A page that already starts below
  // them (as pushed pages do here) needs less of the offset, or a band of empty page would
  // sit between the bar and the echo.
  const double pageTop = view().convertPointToView({0, 0}, nullptr).y;
  return std::max(0.0, NavigationController::barHeight() - pageTop);
}

double KLMiaomiaomiaoViewController::keyboardHeight() {
  // The height the controller gives the keyboard, as the system would give its input view; a
  // panel may be taller than that (the nine-key panel keeps its upright height when turned),
  // and only that part shows.
  if (heightConstraint()) return heightConstraint()->constant();
  double height = 0;
  for (KLPanel* panel : panels()) {
    if (panel && panel->view()->superview() == &view()) height = V::height(*panel->view());
  }
  return height;
}

std::array<KLPanel*, 3> KLMiaomiaomiaoViewController::panels() const {
  // Only the panels the controller has made; asking for the others would make them.
  return {nineKeyboardViewIfCreated(), qwertyKeyboardViewIfCreated(), iPadKeyboardViewIfCreated()};
}

std::string KLMiaomiaomiaoViewController::dropLastCharacter(const std::string& text) {
  size_t last = 0;  // where the last code point starts
  for (size_t at = 0; at < text.size();) {
    last = at;
    platform::Utf::next(text, at);
  }
  return text.substr(0, last);
}

void KLMiaomiaomiaoViewController::viewDidLoad() { KeyboardViewController::viewDidLoad(); }

void KLMiaomiaomiaoViewController::viewWillAppear(bool animated) {
  KeyboardViewController::viewWillAppear(animated);
  setTitle("喵喵喵");
  addDebugTextView();
  reloadTop();
}

void KLMiaomiaomiaoViewController::viewDidAppear(bool animated) {
  KeyboardViewController::viewDidAppear(animated);
  reloadTop();
}

void KLMiaomiaomiaoViewController::addDebugTextView() {
  if (debugTextView_) debugTextView_->removeFromSuperview();
  const double top = echoTop();
  debugTextView_ =
      std::make_shared<TextView>(Rect{0, top, V::width(view()), V::height(view()) - top});
  view().addSubview(debugTextView_);
  debugTextView_->setText("喵喵喵");
  debugTextView_->setTextDelegate(this);
  debugTextView_->setFont(Font::systemFont(20));
}

void KLMiaomiaomiaoViewController::reloadTop() {
  // The keyboard rests on the bottom of the page and the echo ends where it begins: what the
  // panels commit shows above them, never under them.
  const double keyboardTop = V::height(view()) - keyboardHeight();
  if (debugTextView_) {
    const double top = echoTop();
    V::setTop(*debugTextView_, top);
    V::setHeight(*debugTextView_, std::max(0.0, keyboardTop - top));
  }
  for (KLPanel* panel : panels()) {
    if (panel) V::setTop(*panel->view(), keyboardTop);
  }
  if (debugTextView_) view().sendSubviewToBack(debugTextView_.get());
}

void KLMiaomiaomiaoViewController::twentySixKeyBoardClicked(
    const std::optional<std::string>& text) {
  KeyboardViewController::twentySixKeyBoardClicked(text);
  if (!debugTextView_ || !text) return;
  debugTextView_->setText(debugTextView_->text() + *text);
}

void KLMiaomiaomiaoViewController::twentySixclearTextAction() {
  KeyboardViewController::twentySixclearTextAction();
  if (debugTextView_ && !debugTextView_->text().empty())
    debugTextView_->setText(dropLastCharacter(debugTextView_->text()));
}

void KLMiaomiaomiaoViewController::setKeyBoardViewHeight(double height) {
  KeyboardViewController::setKeyBoardViewHeight(height);
  reloadTop();
}

}  // namespace pavona
