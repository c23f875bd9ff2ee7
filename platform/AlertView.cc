/*
 * Builds the picture of an alert: a view the size of the screen, dimmed, holding a centred white
 * box. The box has wrapped title and message labels above a row or a column of buttons. Heights
 * come from TextMeasurer, so the layout depends only on the text and the fonts. Each button
 * reports its index in the given list, not its place on screen. forAlert connects the taps back to
 * an Alert through a weak pointer, so the picture does not keep the alert alive.
 */
#include "platform/AlertView.h"

#include <algorithm>
#include <cmath>

#include "platform/Alert.h"
#include "platform/Button.h"
#include "platform/Label.h"
#include "platform/Screen.h"
#include "platform/TextMeasurer.h"

namespace pavona::platform {
namespace {

constexpr double kBoxWidth = 270;
constexpr double kButtonHeight = 44;
constexpr double kTextInset = 16;

// Height of `text` wrapped to `width` in the deterministic measurer, at least one line.
double wrappedHeight(const std::string& text, const Font& font, double width) {
  // Empty text takes no height, which also leaves out its label and the 4-point gap.
  if (text.empty()) return 0;
  Size one = TextMeasurer::shared()->measure(text, font);
  // Example: text 500 points wide in a width of 238 gives ceil(2.1) = 3 lines, then 4 with the
  // extra line. Text 200 points wide stays at 1 line.
  double lines = std::max(1.0, std::ceil(one.width / width));
  // Painted text breaks lines at punctuation too: leave room for one more.
  if (lines > 1) lines += 1;
  return lines * one.height;
}

}  // namespace

AlertView::AlertView(Rect screen, std::string title, std::string message,
                     std::vector<std::string> buttons, int cancelIndex,
                     std::function<void(int)> onButton)
    : View(screen), title_(std::move(title)) {
  setBackgroundColor(Color::black().withAlpha(0.4));
  const double onePixel = Screen::main().onePixel();
  // 238 points: the box width less the inset on each side.
  const double textWidth = kBoxWidth - 2 * kTextInset;
  const Font titleFont = Font::boldSystemFont(17), messageFont = Font::systemFont(13);
  double titleH = wrappedHeight(title_, titleFont, textWidth);
  double messageH = wrappedHeight(message, messageFont, textWidth);
  // 20 points of padding above and below the text, with 4 points between title and message only
  // when both are present.
  double textH = 20 + titleH + (titleH > 0 && messageH > 0 ? 4 : 0) + messageH + 20;

  // Order on screen: two buttons side by side as given; more go one per row, cancel last.
  std::vector<int> order;
  // With exactly two buttons the cancel index does not change the order.
  for (int i = 0; i < static_cast<int>(buttons.size()); ++i)
    if (buttons.size() == 2 || i != cancelIndex) order.push_back(i);
  // Otherwise the cancel button goes last, and only when its index is in range.
  if (buttons.size() != 2 && cancelIndex >= 0 && cancelIndex < static_cast<int>(buttons.size()))
    order.push_back(cancelIndex);
  const bool sideBySide = buttons.size() == 2;
  // Example: three buttons stack to 132 points, while two buttons share one 44-point row.
  double buttonsH = sideBySide ? kButtonHeight : kButtonHeight * static_cast<double>(order.size());

  double boxH = textH + buttonsH;
  box_ = std::make_shared<View>(
      Rect{(screen.width() - kBoxWidth) / 2, (screen.height() - boxH) / 2, kBoxWidth, boxH});
  // A turn resizes the screen: the dimming covers it and the box stays in its middle.
  setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  box_->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin |
                            AutoresizingFlexibleTopMargin | AutoresizingFlexibleBottomMargin);
  box_->setBackgroundColor(Color::white(0.97));
  box_->layer().cornerRadius = 13;
  box_->setClipsToBounds(true);
  addSubview(box_);

  double y = 20;
  if (titleH > 0) {
    auto label = std::make_shared<Label>(Rect{kTextInset, y, textWidth, titleH});
    label->setText(title_);
    label->setFont(titleFont);
    label->setNumberOfLines(0);
    label->setTextAlignment(TextAlignment::Center);
    box_->addSubview(label);
    y += titleH + 4;
  }
  if (messageH > 0) {
    auto label = std::make_shared<Label>(Rect{kTextInset, y, textWidth, messageH});
    label->setText(std::move(message));
    label->setFont(messageFont);
    label->setNumberOfLines(0);
    label->setTextAlignment(TextAlignment::Center);
    box_->addSubview(label);
  }

  // Shared, so every button's closure calls the same callback without copying it.
  auto onTap = std::make_shared<std::function<void(int)>>(std::move(onButton));
  for (size_t k = 0; k < order.size(); ++k) {
    int index = order[k];
    // Side by side, k = 0 sits at x 0 and k = 1 at x 135. Stacked, row k sits k * 44 points below
    // the text.
    Rect frame = sideBySide ? Rect{k * kBoxWidth / 2, textH, kBoxWidth / 2, kButtonHeight}
                            : Rect{0, textH + k * kButtonHeight, kBoxWidth, kButtonHeight};
    auto line = std::make_shared<Layer>();
    // A hairline along the top edge of each button separates it from what lies above.
    line->frame = {frame.x(), frame.y(), frame.width(), onePixel};
    line->backgroundColor = Color::rgb255(200, 199, 204);
    box_->layer().addSublayer(line);
    // The vertical divider between the two side-by-side buttons.
    if (sideBySide && k == 1) {
      auto split = std::make_shared<Layer>();
      split->frame = {frame.x(), frame.y(), onePixel, kButtonHeight};
      split->backgroundColor = Color::rgb255(200, 199, 204);
      box_->layer().addSublayer(split);
    }
    auto button = Button::create(ButtonType::System, frame);
    button->setTitle(buttons[static_cast<size_t>(index)]);
    button->setTitleColor(Color::systemBlue());
    // The cancel button gets the bold font in either layout.
    button->titleLabel().setFont(index == cancelIndex ? Font::boldSystemFont(17)
                                                      : Font::systemFont(17));
    button->addTarget(nullptr, ControlEventTouchUpInside, [onTap, index](Control&, const Event*) {
      if (*onTap) (*onTap)(index);
    });
    box_->addSubview(button);
  }
}

std::shared_ptr<AlertView> AlertView::forAlert(const std::shared_ptr<Alert>& alert, Rect screen) {
  std::weak_ptr<Alert> weak = alert;
  // Passes 0 as the cancel index. So when there are not exactly two buttons, button 0 moves to the
  // bottom and is bold.
  auto view = std::make_shared<AlertView>(screen, alert->title(), alert->message(),
                                          alert->buttons(), 0, [weak](int index) {
                                            if (auto a = weak.lock()) a->tapButton(index);
                                          });
  view->setAlert(alert.get());
  return view;
}

}  // namespace pavona::platform
