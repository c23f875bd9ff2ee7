#pragma once

#include <memory>
#include <string>

#include "platform/Button.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/View.h"

namespace pavona {

/// The pop-up a long press opens over a key: a dimmed veil over the whole panel and a small
/// card above the key with alternates, one of which the finger selects by sliding. Subclasses
/// fill and place the card for their panel. Main thread only.
class KLLongPressView : public platform::View {
 public:
  /// Sizes by screen class (736, 667, other).
  struct Metrics {
    double labelWidth;
    double labelHeight;
    double popUpHeight;  // 3 + label height + 4
  };
  static Metrics metrics();
  /// How far the finger may run past the outer edge of an end label and still select it.
  static constexpr double kEndSlack = 12;

  /// `frame` is the panel's bounds.
  explicit KLLongPressView(platform::Rect frame = {});

  /// A label at (x, 3), one label wide, unselected; not added anywhere.
  std::shared_ptr<platform::Label> newLabel(const std::string& text, double x) const;
  /// Selects the label under the finger (`point` in this view's coordinates, the panel's).
  void setGesturePoint(platform::Point point);
  void setLabelSelected(platform::Label& label);
  void setLabelUnselected(platform::Label& label);

  /// Takes the pop-up off the panel with nothing selected (a press that was cancelled).
  void dismiss();
  /// A card held through a turn closes, as the press it belongs to is cancelled.
  void traitCollectionDidChange() override { dismiss(); }

  platform::ImageView& popView() { return *popView_; }
  const platform::ImageView& popView() const { return *popView_; }
  const std::shared_ptr<platform::Button>& ownerButton() const { return ownerButton_; }
  virtual void setOwnerButton(std::shared_ptr<platform::Button> button) {
    ownerButton_ = std::move(button);
  }
  /// The finger's last position, in the card's coordinates.
  platform::Point gesturePoint() const { return gesturePoint_; }
  /// The selected label's text; "" when none is selected.
  const std::string& selectedWord() const { return selectedWord_; }

 protected:
  std::shared_ptr<platform::ImageView> popView_;
  std::shared_ptr<platform::Button> ownerButton_;
  platform::Point gesturePoint_;
  std::string selectedWord_;
};

}  // namespace pavona
