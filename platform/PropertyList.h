#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/PlistValue.h"

namespace pavona::platform {

/// Reads and writes property lists (XML and binary, through libplist).
/// Malformed input gives std::nullopt and one log line, never a crash.
class PropertyList {
 public:
  enum class Format { Xml, Binary };

  /// Parses XML or binary bytes (the format is detected).
  static std::optional<PlistValue> parse(std::string_view bytes);
  /// Serialises; a null value serialises as an empty dictionary. A value that is not
  /// storable gives the empty string.
  static std::string serialize(const PlistValue& value, Format format = Format::Xml);
  /// False when a string or dictionary key anywhere in the value holds a NUL byte: the
  /// writer would cut it there, so such a value is refused rather than stored shortened.
  static bool isStorable(const PlistValue& value);

  /// Reads a file; std::nullopt when it is missing or unreadable.
  static std::optional<PlistValue> readFile(const std::filesystem::path& path);
  /// Writes atomically (temporary file + rename), so a reader never sees half a file.
  static bool writeFile(const std::filesystem::path& path, const PlistValue& value,
                        Format format = Format::Xml);
};

}  // namespace pavona::platform
