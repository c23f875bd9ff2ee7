/*
 * Maps the first-candidate button's showing state to a bold size and builds the pinyin text
 * through candidateBoldText with that size in black.
 */
#include "keyboard/candidates/KLPinyinLabel.h"

#include "keyboard/candidates/KLLabel.h"

namespace pavona {

double KLPinyinLabel::boldSize(KLFirstCandidateState state) {
  switch (state) {
    case KLFirstCandidateState::kNineKeyCollapsed:
      return 15;
    case KLFirstCandidateState::kNineKeyExpanded:
      return 20;
    case KLFirstCandidateState::kTabletExpanded:
    case KLFirstCandidateState::kTabletCollapsed:
      return 25;
  }
  // Reached only by a value outside the four enumerators, such as an integer cast to the enum.
  return 13;
}

std::optional<platform::AttributedString> KLPinyinLabel::setfixedPinyinString(
    const std::optional<std::string>& fixedPinyin, const std::optional<std::string>& fullPinyin,
    KLFirstCandidateState state) const {
  return candidateBoldText(fixedPinyin, fullPinyin, platform::Font::boldSystemFont(boldSize(state)),
                           platform::Color::black());
}

}  // namespace pavona
