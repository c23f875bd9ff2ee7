#pragma once
// The composing-pinyin line of the first-candidate button.

#include <optional>
#include <string>

#include "platform/AttributedString.h"
#include "platform/Label.h"

namespace pavona {

class KLPinyinLabel : public platform::Label {
 public:
  using Label::Label;

  /// The composed pinyin with the fixed part in bold black, sized by the first-candidate
  /// button's showing state: 15, 20, 25, 25 for states 0 to 3, else 13. Nil and containment
  /// rules as KLLabel::setfixedHanzi.
  std::optional<platform::AttributedString> setfixedPinyinString(
      const std::optional<std::string>& fixedPinyin, const std::optional<std::string>& fullPinyin,
      int state) const;

  static double boldSize(int state);
};

}  // namespace pavona
