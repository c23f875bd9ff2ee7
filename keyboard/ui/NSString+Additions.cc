/*
 * Thin wrappers over the platform JSON parser and Base64 decoder that turn every failure into
 * std::nullopt, so callers test one optional instead of inspecting errors.
 */
#include "keyboard/ui/NSString+Additions.h"
#include "platform/Base64.h"
#include "platform/Json.h"
#include "platform/Utf.h"

namespace pavona::NSStringAdditions {

std::optional<platform::PlistValue> toDictionary(std::string_view text) {
  return platform::Json::parse(text);
}

std::optional<platform::PlistValue> toArray(std::string_view text) { return toDictionary(text); }

std::optional<std::string> decodingBase64String(std::string_view text) {
  // Answered up front because an empty decoding result is treated as failure below; without this,
  // empty input would give std::nullopt.
  if (text.empty()) return std::string();
  std::string bytes = platform::Base64::decode(text);
  if (bytes.empty()) return std::nullopt;  // the strict decoder gives nothing on bad input
  if (!platform::Utf::isValidUtf8(bytes)) return std::nullopt;
  return bytes;
}

}  // namespace pavona::NSStringAdditions
