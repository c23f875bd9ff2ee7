/*
 * Implements a scrolling text view that draws its text top-aligned and word-wrapped, and routes
 * keyboard edits through an embedded HostTextField.
 */
#include "platform/TextView.h"

#include "platform/Painter.h"

namespace pavona::platform {

TextView::TextView(Rect frame) : ScrollView(frame) { setBackgroundColor(Color::whiteColor()); }

void TextView::insertText(const std::string& text) {
  if (!editable_) return;
  // Reloading the editor puts its cursor at the end, so typing always appends to or deletes from
  // the end of text_.
  editor_.setText(text_);
  editor_.insertText(text);
  text_ = editor_.text();
  if (textDelegate_) textDelegate_->textViewDidChange(*this);
}

void TextView::deleteBackward() {
  // Empty text returns before the delegate is told about any change.
  if (!editable_ || text_.empty()) return;
  editor_.setText(text_);
  editor_.deleteBackward();
  text_ = editor_.text();
  if (textDelegate_) textDelegate_->textViewDidChange(*this);
}

std::optional<std::string> TextView::documentContextBeforeInput() const {
  if (text_.empty()) return std::nullopt;
  return text_;
}

void TextView::draw(Painter& painter) const {
  Rect b = bounds();
  TextStyle style{font_, textColor_, TextAlignment::Left, LineBreakMode::WordWrap, 0};
  style.alignTop = true;
  painter.drawText(AttributedString(text_), b.insetBy(5, 8), style);
}

}  // namespace pavona::platform
