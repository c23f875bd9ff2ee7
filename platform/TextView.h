#pragma once

#include <string>

#include "platform/Font.h"
#include "platform/ScrollView.h"
#include "platform/TextDocumentProxy.h"

namespace pavona::platform {

class TextView;

class TextViewDelegate : public virtual Trackable {
 public:
  virtual ~TextViewDelegate() = default;
  virtual void textViewDidChange(TextView&) {}
};

/// Scrolling multi-line text. It can also take a keyboard's typing (it is a text document
/// proxy with the cursor at the end), so a page can echo what a keyboard commits.
class TextView : public ScrollView, public TextDocumentProxy {
 public:
  explicit TextView(Rect frame = {});

  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }
  const Font& font() const { return font_; }
  void setFont(Font f) { font_ = std::move(f); }
  Color textColor() const { return textColor_; }
  void setTextColor(Color c) { textColor_ = c; }
  bool isEditable() const { return editable_; }
  void setEditable(bool e) { editable_ = e; }
  TextViewDelegate* textDelegate() const { return textDelegate_.get(); }
  void setTextDelegate(TrackedRef<TextViewDelegate> d) { textDelegate_ = std::move(d); }

  // Typing (ignored while not editable).
  void insertText(const std::string& text) override;
  void deleteBackward() override;
  std::optional<std::string> documentContextBeforeInput() const override;
  std::optional<std::string> documentContextAfterInput() const override { return std::nullopt; }
  bool hasText() const override { return !text_.empty(); }
  ReturnKeyType returnKeyType() const override { return ReturnKeyType::Default; }
  KeyboardAppearance keyboardAppearance() const override { return KeyboardAppearance::Default; }

  void draw(Painter& painter) const override;

 private:
  std::string text_;
  Font font_ = Font::systemFont(12);
  Color textColor_ = Color::black();
  bool editable_ = true;
  TrackedRef<TextViewDelegate> textDelegate_;
  HostTextField editor_;
};

}  // namespace pavona::platform
