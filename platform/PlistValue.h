#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pavona::platform {

/// A property-list value: null, bool, integer, real, string, date, data, array or dictionary.
/// It is the value type of the settings stores, property-list files and JSON conversion.
/// Reading with the wrong type never fails: accessors return a fallback or null.
class PlistValue {
 public:
  /// Seconds since 1970-01-01 UTC. Property-list files keep whole seconds only.
  struct Date {
    double secondsSince1970 = 0;
    bool operator==(const Date&) const = default;
  };
  using Data = std::vector<std::uint8_t>;
  using Array = std::vector<PlistValue>;
  using Dictionary = std::map<std::string, PlistValue, std::less<>>;

  enum class Type { Null, Bool, Integer, Real, String, Date, Data, Array, Dictionary };

  PlistValue() = default;
  PlistValue(std::nullptr_t) {}
  PlistValue(bool v) : v_(v) {}
  PlistValue(int v) : v_(static_cast<std::int64_t>(v)) {}
  PlistValue(long v) : v_(static_cast<std::int64_t>(v)) {}
  PlistValue(long long v) : v_(static_cast<std::int64_t>(v)) {}
  PlistValue(unsigned v) : v_(static_cast<std::int64_t>(v)) {}
  PlistValue(unsigned long v) : v_(static_cast<std::int64_t>(v)) {}
  PlistValue(unsigned long long v) : v_(static_cast<std::int64_t>(v)) {}
  PlistValue(double v) : v_(v) {}
  PlistValue(std::string v) : v_(std::move(v)) {}
  PlistValue(std::string_view v) : v_(std::string(v)) {}
  PlistValue(const char* v) : v_(std::string(v ? v : "")) {}
  PlistValue(Date v) : v_(v) {}
  PlistValue(Data v) : v_(std::move(v)) {}
  PlistValue(Array v) : v_(std::move(v)) {}
  PlistValue(Dictionary v) : v_(std::move(v)) {}

  Type type() const { return static_cast<Type>(v_.index()); }
  bool isNull() const { return type() == Type::Null; }

  /// Bool as is; numbers are true when non-zero; strings "YES"/"true"/non-zero number are true.
  bool asBool(bool fallback = false) const;
  /// Integer as is; real truncated; bool 0/1; a string holding a number is parsed; else fallback.
  std::int64_t asInteger(std::int64_t fallback = 0) const;
  /// Real as is; integer and bool converted; a string holding a number is parsed; else fallback.
  double asReal(double fallback = 0) const;
  /// String as is; else fallback (numbers are not formatted).
  std::string asString(std::string fallback = {}) const;

  /// Pointers to the stored value when it has exactly that type, else null.
  const std::string* string() const { return std::get_if<std::string>(&v_); }
  const Date* date() const { return std::get_if<Date>(&v_); }
  const Data* data() const { return std::get_if<Data>(&v_); }
  const Array* array() const { return std::get_if<Array>(&v_); }
  Array* array() { return std::get_if<Array>(&v_); }
  const Dictionary* dictionary() const { return std::get_if<Dictionary>(&v_); }
  Dictionary* dictionary() { return std::get_if<Dictionary>(&v_); }

  /// Dictionary member, or a null value when absent or when this is not a dictionary.
  const PlistValue& operator[](std::string_view key) const;
  /// Array element, or a null value when out of range or when this is not an array.
  const PlistValue& operator[](std::size_t index) const;
  /// Element count of an array or dictionary, else 0.
  std::size_t size() const;

  bool operator==(const PlistValue&) const = default;

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, Date, Data, Array,
               Dictionary>
      v_;
};

}  // namespace pavona::platform
