#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/PlistValue.h"

namespace pavona::NSArrayString {

/// True as soon as one element is a string equal to `text`; elements that are not strings
/// are skipped; false for an empty array. (Membership, not a substring test.)
bool containsString(const platform::PlistValue::Array& array, std::string_view text);
bool containsString(const std::vector<std::string>& array, std::string_view text);

}  // namespace pavona::NSArrayString
