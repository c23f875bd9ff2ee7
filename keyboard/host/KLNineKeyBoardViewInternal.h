#pragma once
// Small helpers the nine-key panel's files share; not for other classes.

#include <string>
#include <string_view>

#include "keyboard/data/KLCandidateList.h"
#include "keyboard/ui/KLSizeUtil.h"
#include "platform/Screen.h"

namespace pavona::ninekey {

inline bool tabletIdiom() { return platform::Device::current().isPad(); }
inline bool appOnIpad() { return KLSizeUtil::isIphoneAppOnIpad(); }
/// The main screen's bounds height is `h` (within the layouts' epsilon).
inline bool screenHeight(double h) {
  return platform::nearlyEqual(platform::Screen::main().bounds().height(), h);
}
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
