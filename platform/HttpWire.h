#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/HttpMessage.h"

namespace pavona::platform {

/// Percent-encodes everything but unreserved characters (RFC 3986).
std::string percentEncode(std::string_view text);

/// Requests and replies as bytes, for the transfer helper's pipe: a tag, then each field as
/// its length (four bytes, little-endian) and its bytes. Decoding checks every length
/// against what is left and refuses trailing bytes.
std::string encodeHttpRequest(const HttpRequest& request);
std::optional<HttpRequest> decodeHttpRequest(std::string_view bytes);
std::string encodeHttpResponse(const HttpResponse& response);
std::optional<HttpResponse> decodeHttpResponse(std::string_view bytes);

}  // namespace pavona::platform
