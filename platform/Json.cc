/*
 * Converts JSON text to PlistValue and back through nlohmann-json. Parsing streams tokens into
 * PlistBuilder's handlers, which keep a stack of open arrays and objects. Each scalar or container
 * takes one unit from a value budget, and each container must fit under the depth limit. Any
 * handler that returns false stops sax_parse at once, and parse() then reads the builder's flags
 * to pick the log message. Serializing walks the value recursively into an nlohmann tree and
 * prints it.
 */
#include "platform/Json.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Base64.h"
#include "platform/Log.h"

namespace pavona::platform {
namespace {

using nlohmann::json;

// Builds the value while the text is read, so that a text nested deeper or holding more
// values than allowed is refused at the first one too many: neither its time nor its memory
// grows with the rest.
class PlistBuilder {
 public:
  PlistBuilder(int maxDepth, std::size_t maxValues) : maxDepth_(maxDepth), valuesLeft_(maxValues) {}

  // These handlers are the callbacks json::sax_parse expects; returning false stops the parse.
  bool null() { return put(PlistValue()); }
  bool boolean(bool value) { return put(PlistValue(value)); }
  bool number_integer(json::number_integer_t value) {
    return put(PlistValue(static_cast<long long>(value)));
  }
  bool number_unsigned(json::number_unsigned_t value) {
    return put(PlistValue(static_cast<long long>(value)));
  }
  bool number_float(json::number_float_t value, const json::string_t&) {
    return put(PlistValue(static_cast<double>(value)));
  }
  bool string(json::string_t& value) { return put(PlistValue(std::move(value))); }
  bool binary(json::binary_t&) { return put(PlistValue()); }
  bool start_object(std::size_t) { return open(PlistValue::Dictionary{}); }
  bool key(json::string_t& name) {
    // The key stays on the open object until place() stores its value under it.
    open_.back().key = std::move(name);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(PlistValue::Array{}); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    // Returning false here makes sax_parse return false, which parse() logs as malformed text.
    return false;
  }

  bool tooDeep() const { return tooDeep_; }
  bool tooMany() const { return tooMany_; }
  PlistValue take() { return std::move(result_); }

 private:
  struct Open {
    PlistValue value;
    std::string key;
  };
  bool count() {
    // A budget of 0 refuses even a lone scalar such as "1".
    if (valuesLeft_ == 0) {
      tooMany_ = true;
      return false;
    }
    --valuesLeft_;
    return true;
  }
  bool open(PlistValue container) {
    // Depth counts only open containers: with maxDepth 1, "[1]" passes but "[[1]]" fails on its
    // inner bracket.
    if (static_cast<int>(open_.size()) >= maxDepth_) {
      tooDeep_ = true;
      return false;
    }
    if (!count()) return false;
    open_.push_back({std::move(container), {}});
    return true;
  }
  // A closed container is placed into its parent, or becomes the result when it was the outermost
  // one.
  bool close() {
    PlistValue done = std::move(open_.back().value);
    open_.pop_back();
    return place(std::move(done));
  }
  // A closed container was counted when it opened.
  bool put(PlistValue value) { return count() && place(std::move(value)); }
  bool place(PlistValue value) {
    // With nothing open, the value is the whole document.
    if (open_.empty()) {
      result_ = std::move(value);
      return true;
    }
    Open& top = open_.back();
    if (PlistValue::Array* array = top.value.array()) {
      array->push_back(std::move(value));
    } else {
      // Any container that is not an array is a dictionary. insert_or_assign makes the last of
      // repeated keys win.
      top.value.dictionary()->insert_or_assign(std::move(top.key), std::move(value));
    }
    return true;
  }

  int maxDepth_;
  std::size_t valuesLeft_;
  bool tooDeep_ = false;
  bool tooMany_ = false;
  std::vector<Open> open_;
  PlistValue result_;
};

// Deeper nesting than any real file is cut off rather than risking the stack.
constexpr int kMaxWriteDepth = 512;

json toJson(const PlistValue& v, int depth = 0) {
  // Anything deeper than the limit is written as null.
  if (depth > kMaxWriteDepth) return nullptr;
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
  // Reached only for a type the switch does not list.
  return nullptr;
}

}  // namespace

std::optional<PlistValue> Json::parse(std::string_view text, int maxDepth, std::size_t maxValues) {
  // A maxDepth of 0 or less becomes 1, so a top-level array or object is still allowed.
  PlistBuilder builder(std::max(maxDepth, 1), maxValues);
  if (!json::sax_parse(text, &builder)) {
    Log::warning("json", builder.tooDeep() ? "JSON text nested more than " +
                                                 std::to_string(std::max(maxDepth, 1)) + " deep"
                         : builder.tooMany() ? "JSON text holding more than " +
                                                   std::to_string(maxValues) + " values"
                                             : std::string("malformed JSON text"));
    return std::nullopt;
  }
  // Moves the value out of the builder, which is discarded afterwards.
  return builder.take();
}

std::string Json::serialize(const PlistValue& value, int indent) {
  return toJson(value).dump(indent, ' ', false, json::error_handler_t::replace);
}

}  // namespace pavona::platform
