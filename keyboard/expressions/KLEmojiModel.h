#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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
  /// The same from the reply's text; none when it is not a JSON object, when it is longer
  /// than kMaxReplyBytes (refused before it is read), or when it nests deeper than kMaxDepth
  /// or holds more than kMaxReplyValues values (refused as soon as that is seen). A refused
  /// reply is said in one warning line (by the JSON reader when it cannot read it).
  static std::optional<KLEmojiModel> fromText(std::string_view text);

  /// Levels a reply nests: the reply, its payload, the item array, an item, and some room
  /// for a "since" value that is itself a small structure.
  static constexpr int kMaxDepth = 8;
  /// What the lists can take from one reply with room to spare: a list merges at most 200
  /// items per group (1,200 for the six groups of text pictures), each a few hundred bytes
  /// of Base64 text and half a dozen members. A reply far beyond would only be cut after it
  /// was read, at the cost of time and memory the keyboard does not have.
  static constexpr std::size_t kMaxReplyBytes = 512 * 1024;
  static constexpr std::size_t kMaxReplyValues = 32 * 1024;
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
  /// An id a list may store: 1 to kMaxIdBytes letters of A-Z and a-z, digits, '_' and '-'.
  /// Nothing else: ids are names of files and keys of lists, named in log lines, and
  /// anything wider lets two ids read alike though they differ, or read as a path.
  static bool isAcceptableId(std::string_view eid);
  /// The id an item's "id" member gives: a text as it is, an integer in decimal; none for
  /// anything else (true, a real, an array...).
  static std::optional<std::string> idOf(const platform::PlistValue& value);
  /// Ids are short numbers: twenty digits hold any 64-bit one, and 64 bytes leave room for a
  /// UUID or a hex digest, while an id is stored twice in its list and named in log lines.
  static constexpr std::size_t kMaxIdBytes = 64;
  bool isUnlocked() const { return lock == "unlocked"; }

  /// A value as text: strings as they are, integers in decimal, reals in their shortest
  /// form, booleans as 1 and 0; none for anything else (null, arrays, dictionaries...).
  static std::optional<std::string> describe(const platform::PlistValue& value);
};

}  // namespace pavona
