#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/PlistValue.h"

namespace pavona::NSStringAdditions {

/// The text read as JSON, whatever its top-level kind (the name does not check for an
/// object); std::nullopt when it is not valid JSON.
std::optional<platform::PlistValue> toDictionary(std::string_view text);
/// The same reading as toDictionary.
std::optional<platform::PlistValue> toArray(std::string_view text);
/// Standard Base64 decoded and read as UTF-8; std::nullopt when either step fails (any
/// character outside the alphabet, line breaks included, fails the decoding).
std::optional<std::string> decodingBase64String(std::string_view text);

}  // namespace pavona::NSStringAdditions
