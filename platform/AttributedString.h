#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/Font.h"

namespace pavona::platform {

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
  bool operator==(const AttributedString&) const = default;

 private:
  std::vector<TextRun> runs_;
};

}  // namespace pavona::platform

namespace pavona::platform {

enum class TextAlignment { Left, Center, Right };
/// How a label shortens text that does not fit.
enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

}  // namespace pavona::platform
