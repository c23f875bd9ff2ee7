#pragma once

#include <optional>
#include <string>

#include "platform/PlistValue.h"

namespace pavona {

/// A server reply: "code" and "msg" (read by no caller) and the payload, which is whatever
/// other member the reply holds: an object goes to dataDic, an array to dataArray.
struct KLEmojiModel {
  std::optional<std::string> code;
  std::optional<std::string> msg;
  std::optional<platform::PlistValue::Dictionary> dataDic;
  std::optional<platform::PlistValue::Array> dataArray;

  /// Filled from the reply's JSON value; none when it is not an object. Of several payload
  /// members of one kind, the last by name is kept; payloads that are neither objects nor
  /// arrays are ignored.
  static std::optional<KLEmojiModel> fromReply(const platform::PlistValue& reply);
  /// The same from the reply's text; none when it is not a JSON object, or when it nests
  /// deeper than kMaxDepth (refused as soon as that is seen).
  static std::optional<KLEmojiModel> fromText(std::string_view text);

  /// Levels a reply nests: the reply, its payload, the item array, an item, and some room
  /// for a "since" value that is itself a small structure.
  static constexpr int kMaxDepth = 8;
};

/// One item of an expression list, as the server sends it and as a list file stores it.
/// The texts are the members' descriptions: a number 17 and a text "17" are the same item.
struct KLEmojiItemModel {
  std::optional<std::string> eid;        // "id"
  std::optional<std::string> content;    // "content"; lines separated by backslash and n
  std::optional<std::string> lock;       // "lock": "unlocked" or anything else (locked)
  std::optional<std::string> status;     // "status": "delete" in a reply removes the item
  std::optional<std::string> tag;        // "tag": the item's group (text pictures)
  std::optional<std::string> timeStamp;  // "ctime": orders the items, as text

  static KLEmojiItemModel fromItem(const platform::PlistValue& item);
  bool isUnlocked() const { return lock == "unlocked"; }

  /// A value as text: strings as they are, integers in decimal, reals in their shortest
  /// form, booleans as 1 and 0; none for anything else (null, arrays, dictionaries...).
  static std::optional<std::string> describe(const platform::PlistValue& value);
};

}  // namespace pavona
