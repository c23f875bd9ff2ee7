#pragma once
// Small helpers the nine-key panel's files share; not for other classes.

#include <string>
#include <string_view>

#include "keyboard/data/KLCandidateList.h"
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

/// The text without white space (ASCII and the ideographic space) at either end.
std::string trimmed(std::string_view text);

}  // namespace pavona::ninekey
