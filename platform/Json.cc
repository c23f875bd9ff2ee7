#include "platform/Json.h"

#include <nlohmann/json.hpp>

#include "platform/Base64.h"
#include "platform/Log.h"

namespace pavona::platform {
namespace {

using nlohmann::json;

// Deeper nesting than any real file is cut off rather than risking the stack.
constexpr int kMaxDepth = 512;

PlistValue fromJson(const json& j, int depth = 0) {
  if (depth > kMaxDepth) return {};
  switch (j.type()) {
    case json::value_t::boolean:
      return PlistValue(j.get<bool>());
    case json::value_t::number_integer:
      return PlistValue(j.get<long long>());
    case json::value_t::number_unsigned:
      return PlistValue(static_cast<long long>(j.get<unsigned long long>()));
    case json::value_t::number_float:
      return PlistValue(j.get<double>());
    case json::value_t::string:
      return PlistValue(j.get<std::string>());
    case json::value_t::array: {
      PlistValue::Array items;
      items.reserve(j.size());
      for (const json& item : j) items.push_back(fromJson(item, depth + 1));
      return PlistValue(std::move(items));
    }
    case json::value_t::object: {
      PlistValue::Dictionary dict;
      for (const auto& [key, item] : j.items())
        dict.insert_or_assign(key, fromJson(item, depth + 1));
      return PlistValue(std::move(dict));
    }
    default:
      return {};
  }
}

json toJson(const PlistValue& v, int depth = 0) {
  if (depth > kMaxDepth) return nullptr;
  using T = PlistValue::Type;
  switch (v.type()) {
    case T::Null:
      return nullptr;
    case T::Bool:
      return v.asBool();
    case T::Integer:
      return v.asInteger();
    case T::Real:
      return v.asReal();
    case T::String:
      return *v.string();
    case T::Date:
      return v.date()->secondsSince1970;
    case T::Data: {
      const auto& d = *v.data();
      return Base64::encode(std::string_view(reinterpret_cast<const char*>(d.data()), d.size()));
    }
    case T::Array: {
      json a = json::array();
      for (const PlistValue& item : *v.array()) a.push_back(toJson(item, depth + 1));
      return a;
    }
    case T::Dictionary: {
      json o = json::object();
      for (const auto& [key, item] : *v.dictionary()) o[key] = toJson(item, depth + 1);
      return o;
    }
  }
  return nullptr;
}

}  // namespace

std::optional<PlistValue> Json::parse(std::string_view text) {
  json j = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) {
    Log::warning("json", "malformed JSON text");
    return std::nullopt;
  }
  return fromJson(j);
}

std::string Json::serialize(const PlistValue& value, int indent) {
  return toJson(value).dump(indent, ' ', false, json::error_handler_t::replace);
}

}  // namespace pavona::platform
