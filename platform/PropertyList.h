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
  /// False when a string or dictionary key anywhere in the value is not UTF-8 or holds a
  /// character that an XML file cannot (NUL, where the writer would cut it, and the other
  /// control characters but tab, newline and return; U+FFFE, U+FFFF): such a value is refused
  /// rather than stored shortened or stored where strict readers would refuse the file.
  static bool isStorable(const PlistValue& value);

  /// Reads a file; std::nullopt when it is missing or unreadable.
  static std::optional<PlistValue> readFile(const std::filesystem::path& path);
  /// Writes atomically (temporary file + rename), so a reader never sees half a file.
  static bool writeFile(const std::filesystem::path& path, const PlistValue& value,
                        Format format = Format::Xml);
};

}  // namespace pavona::platform
