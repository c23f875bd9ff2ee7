#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/Font.h"

namespace pavona::platform {

enum class TextAlignment { Left, Center, Right };
/// How a label shortens text that does not fit.
enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

/// Attributes over the whole text: extra points between lines and between characters, and an
/// alignment that replaces the label's.
struct ParagraphStyle {
  double lineSpacing = 0;
  double kerning = 0;
  std::optional<TextAlignment> alignment;
  bool operator==(const ParagraphStyle&) const = default;
};

/// Text in runs; each run may set its own font, colour and underline. A run without a font
/// or colour takes the label's.
struct TextRun {
  std::string text;
  std::optional<Font> font;
  std::optional<Color> color;
  bool underline = false;
  bool operator==(const TextRun&) const = default;
};

class AttributedString {
 public:
  AttributedString() = default;
  explicit AttributedString(std::string text) { runs_.push_back({std::move(text), {}, {}, false}); }

  AttributedString& append(TextRun run) {
    runs_.push_back(std::move(run));
    return *this;
  }
  const std::vector<TextRun>& runs() const { return runs_; }
  /// All runs' text joined.
  std::string string() const {
    std::string s;
    for (const auto& r : runs_) s += r.text;
    return s;
  }
  bool empty() const { return string().empty(); }
  const ParagraphStyle& paragraphStyle() const { return paragraph_; }
  AttributedString& setParagraphStyle(ParagraphStyle style) {
    paragraph_ = style;
    return *this;
  }
  bool operator==(const AttributedString&) const = default;

 private:
  std::vector<TextRun> runs_;
  ParagraphStyle paragraph_;
};

}  // namespace pavona::platform
