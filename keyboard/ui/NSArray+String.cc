/*
 * Tests whether a whole string is an element of an array, comparing exactly with no case folding
 * or substring matching.
 */
#include <algorithm>

#include "keyboard/ui/NSArray+String.h"

namespace pavona::NSArrayString {

bool containsString(const platform::PlistValue::Array& array, std::string_view text) {
  return std::any_of(array.begin(), array.end(), [&](const platform::PlistValue& v) {
    const std::string* s = v.string();
    return s && *s == text;
  });
}

bool containsString(const std::vector<std::string>& array, std::string_view text) {
  // std::find compares each std::string against the string_view directly, so no copy of `text` is
  // made.
  return std::find(array.begin(), array.end(), text) != array.end();
}

}  // namespace pavona::NSArrayString
