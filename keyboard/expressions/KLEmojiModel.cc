/*
 * Turns server JSON into models. fromText bounds the reply's size and parse, then fromReply sorts
 * its members into code, msg and payload; fromItem reads one item, and idOf and describe give the
 * texts that lists compare ids and times by.
 */
#include "keyboard/expressions/KLEmojiModel.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "platform/Json.h"
#include "platform/Log.h"

namespace pavona {

using platform::PlistValue;

std::optional<KLEmojiModel> KLEmojiModel::fromReply(const PlistValue& reply) {
  const auto* object = reply.dictionary();
  if (object == nullptr) return std::nullopt;
  KLEmojiModel model;
  // Example: {"code": 0, "data": {...}} gives code "0" and dataDic from "data"; a member that is
  // text or number other than code and msg is ignored.
  for (const auto& [name, value] : *object) {
    if (name == "code") {
      model.code = KLEmojiItemModel::describe(value);
    } else if (name == "msg") {
      model.msg = KLEmojiItemModel::describe(value);
    } else if (const auto* dictionary = value.dictionary()) {
      model.dataDic = *dictionary;
    } else if (const auto* array = value.array()) {
      model.dataArray = *array;
    }
  }
  return model;
}

std::optional<KLEmojiModel> KLEmojiModel::fromText(std::string_view text) {
  // Checked before parsing, so an oversized reply costs no parse time.
  if (text.size() > kMaxReplyBytes) {
    platform::Log::warning("expressions", "a reply of " + std::to_string(text.size()) +
                                              " bytes is more than the lists hold; not read");
    return std::nullopt;
  }
  auto json = platform::Json::parse(text, kMaxDepth, kMaxReplyValues);
  if (!json) return std::nullopt;  // the reader said why
  auto model = fromReply(*json);
  if (!model) {
    platform::Log::warning("expressions", "a reply of " + std::to_string(text.size()) +
                                              " bytes is not a JSON object; not read");
  }
  return model;
}

KLEmojiItemModel KLEmojiItemModel::fromItem(const PlistValue& item) {
  KLEmojiItemModel model;
  model.eid = idOf(item["id"]);
  // Content, lock, status and tag count only as text; a number there reads as absent.
  model.content =
      item["content"].string() ? std::optional(*item["content"].string()) : std::nullopt;
  model.lock = item["lock"].string() ? std::optional(*item["lock"].string()) : std::nullopt;
  model.status = item["status"].string() ? std::optional(*item["status"].string()) : std::nullopt;
  model.tag = item["tag"].string() ? std::optional(*item["tag"].string()) : std::nullopt;
  // ctime goes through describe, so a numeric time becomes its decimal text.
  model.timeStamp = describe(item["ctime"]);
  return model;
}

bool KLEmojiItemModel::isAcceptableId(std::string_view eid) {
  if (eid.empty() || eid.size() > kMaxIdBytes) return false;
  // Each byte is checked, so any UTF-8 multibyte character fails; "ab-1" passes, "a/b" and a
  // 65-byte id do not.
  return std::all_of(eid.begin(), eid.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           c == '-';
  });
}

std::optional<std::string> KLEmojiItemModel::idOf(const PlistValue& value) {
  if (value.type() == PlistValue::Type::String) return *value.string();
  if (value.type() == PlistValue::Type::Integer) return std::to_string(value.asInteger());
  return std::nullopt;
}

std::optional<std::string> KLEmojiItemModel::describe(const PlistValue& value) {
  switch (value.type()) {
    case PlistValue::Type::String:
      return *value.string();
    case PlistValue::Type::Integer:
      return std::to_string(value.asInteger());
    case PlistValue::Type::Bool:
      return value.asBool() ? "1" : "0";
    // to_chars without a format gives the shortest text that reads back as the same double, e.g.
    // 1.5 as "1.5".
    case PlistValue::Type::Real: {
      char buffer[64];
      auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value.asReal());
      if (ec != std::errc()) return std::nullopt;
      return std::string(buffer, end);
    }
    default:
      return std::nullopt;
  }
}

}  // namespace pavona
