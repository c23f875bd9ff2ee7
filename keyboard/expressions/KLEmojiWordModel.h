#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/PlistValue.h"

namespace pavona {

/// One foreground or background choice of the emoji-word page, read from a list item.
/// Members other than these are ignored.
struct KLEmojiWordModel {
  std::int64_t Id = 0;
  std::optional<std::string> content;  // the emoji; none when the item has no text for it
  std::optional<std::string> lock;     // exactly "locked" covers the choice
  std::optional<std::string> status;
  std::optional<std::string> tag;
  platform::PlistValue ctime;  // kept as given: a number stays a number

  static KLEmojiWordModel fromDictionary(const platform::PlistValue& item);
  bool isLocked() const { return lock && *lock == "locked"; }
  /// The creation time as a 64-bit integer ("20" and 20 alike; anything else 0).
  std::int64_t ctimeValue() const;
  /// The models newest first; equal times keep their order.
  static std::vector<KLEmojiWordModel> sortedNewestFirst(std::vector<KLEmojiWordModel> models);
};

}  // namespace pavona
