#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pavona::platform {

/// Form fields in the order they are sent.
using HttpParams = std::vector<std::pair<std::string, std::string>>;

/// One file sent as a multipart part.
struct HttpFilePart {
  std::string fieldName;  // the part's name
  std::string fileName;   // the file name announced in the part
  std::string contents;   // the file's bytes
  std::string contentType = "application/octet-stream";
};

/// Replies larger than this are cut off as failures rather than filling memory, whatever a
/// request asks.
inline constexpr std::size_t kMaxHttpBody = 32u << 20;
/// What a request takes unless it asks for more: a status or a short answer. A reply is held
/// whole in memory and copied to the main run loop, so a request that needs more says so.
inline constexpr std::size_t kDefaultHttpBody = 64u << 10;

struct HttpRequest {
  std::string url;
  HttpParams params;                 // form fields (url-encoded, or parts of a multipart body)
  std::optional<HttpFilePart> file;  // present: multipart/form-data POST
  double timeoutSeconds = 30;        // whole exchange; connecting gets at most the same
  /// The longest reply body the caller takes (at most kMaxHttpBody): the transfer stops
  /// reading once the reply is longer, or announces that it will be, failing with
  /// kHttpTooLarge.
  std::size_t maxBodyBytes = kDefaultHttpBody;
  /// Asked now and then while the exchange runs, on its thread: once it answers false the
  /// exchange stops within a fraction of a second, failing with kHttpCancelled. Empty: wanted
  /// to the end. It stays in this process (the transfer helper never sees it).
  std::function<bool()> wanted;
  bool isWanted() const { return !wanted || wanted(); }
};

/// The error of an exchange that stopped because it was no longer wanted.
inline constexpr const char* kHttpCancelled = "cancelled";
/// The error of an exchange whose reply was longer than its request takes.
inline constexpr const char* kHttpTooLarge = "reply too large";

struct HttpResponse {
  int statusCode = 0;       // 0 when no reply came (refused, unreachable, timed out)
  std::string body;         // raw bytes of the reply body
  std::string contentType;  // the reply's Content-Type, e.g. "text/plain; charset=utf-8"
  std::string error;        // transport failure, empty when a reply came
  /// A reply came with a 2xx status.
  bool ok() const { return error.empty() && statusCode >= 200 && statusCode < 300; }
};

}  // namespace pavona::platform
