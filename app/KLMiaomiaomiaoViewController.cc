#include "app/KLMiaomiaomiaoViewController.h"

#include <algorithm>
#include <initializer_list>

#include "keyboard/ui/UIView+Additions.h"

namespace pavona {

using namespace platform;
namespace V = UIViewAdditions;

namespace {

// The echo starts below the status and navigation bars, which together are 64 points high.
constexpr double kTop = 64;

}  // namespace

double KLMiaomiaomiaoViewController::echoTop() {
  // A page that already starts below the bars (as pushed pages do here) needs less of the
  // offset, or a band of empty page would sit between the bar and the echo.
  const double pageTop = view().convertPointToView({0, 0}, nullptr).y;
  return std::max(0.0, kTop - pageTop);
}

std::string KLMiaomiaomiaoViewController::dropLastCharacter(const std::string& text) {
  if (text.empty()) return text;
  size_t end = text.size() - 1;
  // Back over continuation bytes to the lead byte of the last code point.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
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
  const double H = V::height(view());
  if (debugTextView_) {
    const double top = echoTop();
    V::setTop(*debugTextView_, top);
    V::setHeight(*debugTextView_, H - top);
  }
  // Only the panels the controller has made; asking for the others would make them.
  for (KLPanel* panel :
       std::initializer_list<KLPanel*>{nineKeyboardViewIfCreated(), qwertyKeyboardViewIfCreated(),
                                       iPadKeyboardViewIfCreated()}) {
    if (panel) V::setTop(*panel->view(), H - V::height(*panel->view()));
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
