#include "keyboard/candidates/KLPinyinLabel.h"

#include "keyboard/candidates/KLLabel.h"

namespace pavona {

double KLPinyinLabel::boldSize(int state) {
  switch (state) {
    case 0:
      return 15;
    case 1:
      return 20;
    case 2:
    case 3:
      return 25;
    default:
      return 13;
  }
}

std::optional<platform::AttributedString> KLPinyinLabel::setfixedPinyinString(
    const std::optional<std::string>& fixedPinyin, const std::optional<std::string>& fullPinyin,
    int state) const {
  return candidateBoldText(fixedPinyin, fullPinyin, platform::Font::boldSystemFont(boldSize(state)),
                           platform::Color::black());
}

}  // namespace pavona
