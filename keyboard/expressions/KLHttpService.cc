#include "keyboard/expressions/KLHttpService.h"

#include <algorithm>
#include <cctype>

#include "platform/Log.h"

namespace pavona {

using namespace pavona::platform;

namespace {

// "Text/Plain; charset=utf-8" -> "text/plain".
std::string mediaType(std::string_view contentType) {
  std::string_view type = contentType.substr(0, contentType.find(';'));
  while (!type.empty() && std::isspace(static_cast<unsigned char>(type.front()))) {
    type.remove_prefix(1);
  }
  while (!type.empty() && std::isspace(static_cast<unsigned char>(type.back()))) {
    type.remove_suffix(1);
  }
  std::string lower(type);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

namespace {
constexpr std::string_view kNoReply = "no reply";
// Errors of a reply that came and was refused for what it holds, said where it was refused.
constexpr std::string_view kRefused = "a reply ";
}  // namespace

std::optional<std::string> KLHttpService::errorOf(const HttpResponse& response) {
  // A reply came, and was more than the lists hold: not a reply that could not be had.
  if (response.error == kHttpTooLarge) {
    return std::string(kRefused) + "of more than " + std::to_string(KLEmojiModel::kMaxReplyBytes) +
           " bytes is more than the lists hold";
  }
  if (!response.error.empty()) return std::string(kNoReply) + " (" + response.error + ")";
  if (response.statusCode < 200 || response.statusCode >= 300) {
    return "HTTP status " + std::to_string(response.statusCode);
  }
  if (mediaType(response.contentType) != "text/plain") {
    return "unacceptable content type \"" + Log::escape(response.contentType) + "\"";
  }
  return std::nullopt;
}

bool KLHttpService::isNoReply(std::string_view error) { return error.starts_with(kNoReply); }

bool KLHttpService::isRefusedReply(std::string_view error) { return error.starts_with(kRefused); }

bool KLHttpService::post(std::string_view path, const HttpParams& params, Block block,
                         const WorkGroup& work, std::function<bool()> wanted) {
  auto client = HttpClient::shared();
  HttpRequest request;
  request.url = HttpClient::baseURL() + std::string(path);
  request.params = params;
  request.timeoutSeconds = client->timeout();
  // Refused as it is read, not after the whole of it came.
  request.maxBodyBytes = KLEmojiModel::kMaxReplyBytes;
  request.wanted = wanted;
  return client->sendInBackground(
      std::move(request),
      [block = std::move(block), work, wanted,
       path = std::string(path)](const HttpResponse& response) {
        // Read here, off the main thread: the reply may be large.
        std::optional<std::string> error = errorOf(response);
        std::optional<KLEmojiModel> reply;
        if (error && isRefusedReply(*error)) {
          Log::warning("expressions", *error + " (" + path + "); not read");
        } else if (!error) {
          reply = KLEmojiModel::fromText(response.body);  // says why it refuses one
          if (!reply) error = std::string(kRefused) + "that is not a JSON object";
        }
        if (!block) return;
        work.post([block, wanted, error = std::move(error), reply = std::move(reply)] {
          if (!wanted || wanted()) block(error, reply);
        });
      },
      work);
}

}  // namespace pavona
