/*
 * Reads a PlistValue as the type the caller asks for. Each as-accessor switches on the held type
 * and either returns the value as it is or converts it, and returns the caller's fallback when no
 * conversion applies. Strings are read as numbers through two small parsers built on strtoll and
 * strtod.
 */
#include "platform/PlistValue.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace pavona::platform {
namespace {

// Every failed lookup returns this one shared null, so operator[] can hand back a reference that
// stays valid after the call.
const PlistValue& nullValue() {
  static const PlistValue null;
  return null;
}

// Whole string must be a number (leading/trailing blanks allowed), as settings stores read it.
bool parseInteger(const std::string& s, std::int64_t& out) {
  const char* begin = s.c_str();
  char* end = nullptr;
  // strtoll sets errno only on failure, so it is cleared first; ERANGE then marks a number that
  // does not fit in 64 bits.
  errno = 0;
  long long v = std::strtoll(begin, &end, 10);
  if (end == begin || errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t') ++end;
  // A dot ends the integer part: "3.7" gives 3.
  if (*end != '\0' && *end != '.') return false;
  out = v;
  return true;
}

bool parseReal(const std::string& s, double& out) {
  const char* begin = s.c_str();
  char* end = nullptr;
  double v = std::strtod(begin, &end);
  if (end == begin) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return false;
  out = v;
  return true;
}

}  // namespace

bool PlistValue::asBool(bool fallback) const {
  switch (type()) {
    case Type::Bool:
      return std::get<bool>(v_);
    case Type::Integer:
      return std::get<std::int64_t>(v_) != 0;
    case Type::Real:
      return std::get<double>(v_) != 0;
    case Type::String: {
      const std::string& s = std::get<std::string>(v_);
      // Only these exact spellings count as words. "Yes" goes on to the number parse, fails it and
      // yields the fallback, while "2" gives true.
      if (s == "YES" || s == "yes" || s == "true" || s == "TRUE") return true;
      if (s == "NO" || s == "no" || s == "false" || s == "FALSE") return false;
      std::int64_t n = 0;
      return parseInteger(s, n) ? n != 0 : fallback;
    }
    default:
      return fallback;
  }
}

std::int64_t PlistValue::asInteger(std::int64_t fallback) const {
  switch (type()) {
    case Type::Bool:
      return std::get<bool>(v_) ? 1 : 0;
    case Type::Integer:
      return std::get<std::int64_t>(v_);
    case Type::Real: {
      double d = std::get<double>(v_);
      // The bounds sit just inside the int64 range so the cast below is defined. In range, the
      // cast truncates toward zero: -2.7 gives -2.
      if (!(d > -9.2e18 && d < 9.2e18)) return fallback;  // NaN or out of range
      return static_cast<std::int64_t>(d);
    }
    case Type::String: {
      std::int64_t n = 0;
      return parseInteger(std::get<std::string>(v_), n) ? n : fallback;
    }
    default:
      return fallback;
  }
}

double PlistValue::asReal(double fallback) const {
  switch (type()) {
    case Type::Bool:
      return std::get<bool>(v_) ? 1 : 0;
    case Type::Integer:
      return static_cast<double>(std::get<std::int64_t>(v_));
    case Type::Real:
      return std::get<double>(v_);
    case Type::String: {
      double d = 0;
      return parseReal(std::get<std::string>(v_), d) ? d : fallback;
    }
    default:
      return fallback;
  }
}

std::string PlistValue::asString(std::string fallback) const {
  if (const std::string* s = string()) return *s;
  return fallback;
}

const PlistValue& PlistValue::operator[](std::string_view key) const {
  if (const Dictionary* d = dictionary()) {
    auto it = d->find(key);
    if (it != d->end()) return it->second;
  }
  return nullValue();
}

const PlistValue& PlistValue::operator[](std::size_t index) const {
  if (const Array* a = array()) {
    if (index < a->size()) return (*a)[index];
  }
  return nullValue();
}

// Only containers have a size: strings and data report 0, like scalars.
std::size_t PlistValue::size() const {
  if (const Array* a = array()) return a->size();
  if (const Dictionary* d = dictionary()) return d->size();
  return 0;
}

}  // namespace pavona::platform
