#pragma once

#include <optional>
#include <string>

namespace pavona::tools {

/// Why `input` is not pinyin as a person types it (letters a-z, with ' only after a letter to
/// part syllables), in words that say what to type; nothing when it is.
std::optional<std::string> whyNotPinyin(const std::string& input);

/// Why `input` is not keypad digits (2-9, the keys that carry letters); nothing when it is.
std::optional<std::string> whyNotKeypadDigits(const std::string& input);

/// Spelled pinyin as it is shown: one ' between syllables, none at either end, however many
/// the typed letters had.
std::string tidyPinyin(const std::string& pinyin);

}  // namespace pavona::tools
