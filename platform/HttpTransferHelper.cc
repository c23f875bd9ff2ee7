#include "platform/HttpTransferHelper.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/HelperProcess.h"
#include "platform/HttpWire.h"

namespace pavona::platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr const char* kHelperName = "pavona-http";
// Room for the reply's other fields (its content type, an error) around the body.
constexpr std::size_t kReplyFieldsRoom = 256u << 10;

HttpResponse failure(std::string error) {
  HttpResponse response;
  response.error = std::move(error);
  return response;
}

}  // namespace

std::string transferHelperPath() {
#ifdef PAVONA_HTTP_HELPER
  static const std::string path = helperProgramPath(kHelperName, PAVONA_HTTP_HELPER);
#else
  static const std::string path = helperProgramPath(kHelperName, nullptr);
#endif
  return path;
}

HttpResponse exchangeInHelper(const std::vector<std::string>& command, const HttpRequest& request) {
  if (command.empty() || command.front().empty()) return failure("no HTTP helper");
  if (!request.isWanted()) return failure(kHttpCancelled);
  // The time-out bounds the whole exchange: starting the helper, its transfer and its reply.
  const double seconds = std::clamp(request.timeoutSeconds, 0.001, 86400.0);
  const auto deadline =
      SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                               std::chrono::duration<double>(std::isnan(seconds) ? 30 : seconds));
  // The helper holds the body to the request's cap; a helper that does not is stopped here.
  const std::size_t maxReply = std::min(request.maxBodyBytes, kMaxHttpBody) + kReplyFieldsRoom;
  std::string reply;
  const HelperOutcome outcome = exchangeWithHelper(
      command, encodeHttpRequest(request), maxReply, deadline,
      [&request] { return request.isWanted(); }, &reply);
  if (outcome == HelperOutcome::kNotStarted) return failure("cannot start HTTP helper");
  if (outcome == HelperOutcome::kCancelled || !request.isWanted()) return failure(kHttpCancelled);
  if (outcome == HelperOutcome::kTimedOut) return failure("timed out");
  if (outcome == HelperOutcome::kTooLarge) return failure(kHttpTooLarge);
  auto response = decodeHttpResponse(reply);
  if (!response) return failure("HTTP helper failed");
  return *response;
}

}  // namespace pavona::platform
