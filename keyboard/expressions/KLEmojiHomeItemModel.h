#pragma once

#include <string>

#include "platform/PlistValue.h"

namespace pavona {

/// One system emoji: the text a tap inserts and its caption. A list item carries exactly
/// the members "icon" and "title".
struct KLEmojiHomeItemModel {
  std::string icon;
  std::string title;

  /// Filled from an item dictionary; members that are missing or not text read empty.
  static KLEmojiHomeItemModel fromItem(const platform::PlistValue& item) {
    return {item["icon"].asString(), item["title"].asString()};
  }
  platform::PlistValue toItem() const {
    return platform::PlistValue::Dictionary{{"icon", icon}, {"title", title}};
  }
  /// An empty cell that keeps the last row clear of the floating keys.
  bool isFiller() const { return icon.empty(); }
  bool operator==(const KLEmojiHomeItemModel&) const = default;
};

}  // namespace pavona
