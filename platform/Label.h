#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/AttributedString.h"
#include "platform/Font.h"
#include "platform/View.h"

namespace pavona::platform {

class TextMeasurer;

/// Text in a rectangle. Clear background and no interaction by default (touches fall to the
/// view behind). Attributed text, when set, is what is shown; `text()` then reads its string.
class Label : public View {
 public:
  explicit Label(Rect frame = {});

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const std::optional<AttributedString>& attributedText() const { return attributed_; }
  void setAttributedText(std::optional<AttributedString> text);
  const Font& font() const { return font_; }
  void setFont(Font font) { font_ = std::move(font); }
  Color textColor() const { return textColor_; }
  void setTextColor(Color c) { textColor_ = c; }
  std::optional<Color> highlightedTextColor() const { return highlightedTextColor_; }
  void setHighlightedTextColor(std::optional<Color> c) { highlightedTextColor_ = c; }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool h) { highlighted_ = h; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e) { enabled_ = e; }
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment a) { alignment_ = a; }
  LineBreakMode lineBreakMode() const { return lineBreak_; }
  void setLineBreakMode(LineBreakMode m) { lineBreak_ = m; }
  int numberOfLines() const { return lines_; }
  void setNumberOfLines(int n) { lines_ = n; }
  bool adjustsFontSizeToFitWidth() const { return adjusts_; }
  void setAdjustsFontSizeToFitWidth(bool a) { adjusts_ = a; }
  double minimumScaleFactor() const { return minimumScaleFactor_; }
  void setMinimumScaleFactor(double f) { minimumScaleFactor_ = f; }

  /// The colour the text is drawn in now (highlighted colour while highlighted).
  Color currentTextColor() const;
  /// What is shown: the attributed text, or the plain text in the label's font and colour;
  /// when the label shrinks to fit, runs with a font of their own shrink with it.
  AttributedString displayedText() const;
  /// The font the text is drawn in: when the label shrinks to fit, the largest size down to
  /// the minimum scale factor at which one line (all its runs) fits the width (measured by
  /// TextMeasurer).
  Font displayedFont() const;

  Size sizeThatFits(Size size) const override;
  void draw(Painter& painter) const override;

 private:
  // The text as set, and the factor that shrinks it to fit (1 when it fits or may not shrink).
  AttributedString givenText() const;
  double fitScale() const;

  // A fit is worked out once for what it depends on: drawing asks for both the font and the
  // text, a layout asks again, and every step down measures the whole text anew.
  struct Fit {
    AttributedString text;
    Font font;
    double width = 0;
    double minimumScale = 0;
    std::shared_ptr<const TextMeasurer> measurer;
    double scale = 1;
  };

  std::string text_;
  std::optional<AttributedString> attributed_;
  mutable std::optional<Fit> fit_;
  Font font_ = Font::systemFont(17);
  Color textColor_ = Color::black();
  std::optional<Color> highlightedTextColor_;
  bool highlighted_ = false;
  bool enabled_ = true;
  TextAlignment alignment_ = TextAlignment::Left;
  LineBreakMode lineBreak_ = LineBreakMode::TruncateTail;
  int lines_ = 1;
  bool adjusts_ = false;
  double minimumScaleFactor_ = 0;
};

}  // namespace pavona::platform
