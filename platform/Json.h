#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/PlistValue.h"

namespace pavona::platform {

/// JSON text <-> PlistValue, through nlohmann-json (kept out of this header).
/// Numbers without fraction become integers; null becomes a null value.
class Json {
 public:
  /// Nesting any file of ours stays well within.
  static constexpr int kMaxDepth = 512;

  /// std::nullopt (and one log line) on malformed text, and on text whose arrays and objects
  /// nest more than `maxDepth` deep or that holds more than `maxValues` values (objects,
  /// arrays and scalars; keys not counted): either is refused as soon as it is seen, so
  /// neither the time nor the memory of the parse grows with the rest of the text.
  static std::optional<PlistValue> parse(std::string_view text, int maxDepth = kMaxDepth,
                                         std::size_t maxValues = SIZE_MAX);
  /// Dates become seconds since 1970 (real), data becomes Base64 text.
  /// `indent` < 0 gives the compact form. Invalid UTF-8 in strings is replaced, not thrown.
  static std::string serialize(const PlistValue& value, int indent = -1);
};

}  // namespace pavona::platform
