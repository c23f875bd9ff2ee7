#pragma once

#include <optional>
#include <string_view>

#include "platform/PlistValue.h"

namespace pavona::platform {

/// Reads a binary property list ("bplist00") straight into PlistValues, without building the
/// library's node tree first: big files (word lists) read several times faster and with far
/// fewer short-lived allocations. Damaged input gives std::nullopt, never a crash.
class BinaryPlistReader {
 public:
  static std::optional<PlistValue> read(std::string_view bytes);
};

}  // namespace pavona::platform
