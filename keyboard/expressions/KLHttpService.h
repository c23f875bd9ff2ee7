#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "keyboard/expressions/KLEmojiModel.h"
#include "platform/HttpClient.h"
#include "platform/WorkGroup.h"

namespace pavona {

/// The expression updates' requests to the maker's server (the base address is the app-group
/// setting "server_base_url", https by default). Replies count only when they come with a
/// 2xx status and the content type "text/plain", and no longer than the lists can hold
/// (KLEmojiModel::kMaxReplyBytes, where the transfer stops reading); the body is read as a JSON
/// object in the background (KLEmojiModel::fromText, which refuses more values or deeper nesting
/// than replies have), so that neither a large nor a deep reply holds the main thread.
class KLHttpService {
 public:
  /// (error, reply): exactly one of them is set.
  using Block = std::function<void(const std::optional<std::string>& error,
                                   const std::optional<KLEmojiModel>& reply)>;

  /// POSTs `params` as form fields to the base address followed by `path`; `block` runs on
  /// the main run loop. The exchange belongs to `work`: it stops, its helper killed, and
  /// `block` is skipped, once the group has stopped, the program ends or `wanted` (asked on
  /// the exchange's thread and before `block`) says no. False when it was refused (nothing
  /// runs then). Callable from any thread.
  static bool post(std::string_view path, const platform::HttpParams& params, Block block,
                   const platform::WorkGroup& work, std::function<bool()> wanted);

  /// The error a response stands for, or none for an accepted text reply. When no reply came
  /// at all (no network, no server) it begins with "no reply". What the server sent is
  /// quoted escaped.
  static std::optional<std::string> errorOf(const platform::HttpResponse& response);
  /// Whether `error` says that no reply came: the server was not reached.
  static bool isNoReply(std::string_view error);
  /// Whether `error` says that a reply came and was refused for its size or for not being a
  /// JSON object within the bounds: that was said in one warning line already.
  static bool isRefusedReply(std::string_view error);
};

}  // namespace pavona
