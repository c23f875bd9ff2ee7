#pragma once
// The composing-pinyin line of the first-candidate button.

#include <optional>
#include <string>

#include "keyboard/candidates/KLFirstCandidateState.h"
#include "platform/AttributedString.h"
#include "platform/Label.h"

namespace pavona {

class KLPinyinLabel : public platform::Label {
 public:
  using Label::Label;

  /// The composed pinyin with the fixed part in bold black, sized by the first-candidate
  /// button's showing state: 15 collapsed and 20 expanded on the nine-key panel, 25 on the
  /// tablet, 13 for any other value. Nil and containment rules as KLLabel::setfixedHanzi.
  std::optional<platform::AttributedString> setfixedPinyinString(
      const std::optional<std::string>& fixedPinyin, const std::optional<std::string>& fullPinyin,
      KLFirstCandidateState state) const;

  static double boldSize(KLFirstCandidateState state);
};

}  // namespace pavona
