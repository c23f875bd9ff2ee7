#pragma once
// Small helpers the nine-key panel's files share; not for other classes.

#include <optional>
#include <string>
#include <string_view>

#include "keyboard/data/KLCandidateList.h"
#include "keyboard/data/Separator.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLSizeUtil.h"
#include "platform/Screen.h"

namespace pavona::ninekey {

inline bool appOnIpad() { return KLSizeUtil::isIphoneAppOnIpad(); }
inline double onePixel() { return 1.0 / platform::Screen::main().scale(); }

/// A fresh shared list of plain strings.
template <class Strings>
KLCandidateListRef stringList(const Strings& strings) {
  auto list = std::make_shared<KLCandidateList>();
  for (const auto& s : strings) list->emplace_back(std::string(s));
  return list;
}

inline bool hasItems(const KLCandidateListRef& list) { return list && !list->empty(); }
inline bool nonEmpty(const std::optional<std::string>& s) { return s && !s->empty(); }

/// The digits a pinyin stands for: one per letter, the apostrophes left out.
inline size_t coveredDigits(const std::optional<std::string>& pinyin) {
  return pinyin ? Separator::trimmedCommaString(*pinyin).size() : 0;
}

/// The text without white space (ASCII and the ideographic space) at either end.
std::string trimmed(std::string_view text);

}  // namespace pavona::ninekey
