#pragma once

#include <string>
#include <string_view>

namespace pavona::platform {

/// Standard Base64 (RFC 4648 alphabet "A-Za-z0-9+/", '=' padding). Bytes travel in std::string.
class Base64 {
 public:
  static std::string encode(std::string_view bytes);
  /// Decodes strictly: the length must be a multiple of 4 with correct padding and only
  /// alphabet characters. Anything else gives an empty string (never a partial result).
  static std::string decode(std::string_view text);
};

}  // namespace pavona::platform
