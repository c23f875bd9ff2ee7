#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/HttpMessage.h"
#include "platform/WorkGroup.h"

namespace pavona::platform {

/// HTTP POST client. send() does one blocking exchange; post() and upload() run it on the
/// client's background threads and call the completion on the main run loop. The kit's client
/// runs each exchange in its transfer helper, a process of its own, as a phone's transfer
/// service does: the HTTP library and its TLS stack (several megabytes) are never mapped
/// into the keyboard.
/// Only http and https URLs are accepted. Subclass it to fake the server in tests and install
/// the fake with setShared. A failing or silent server never crashes: it gives an error.
class HttpClient : public std::enable_shared_from_this<HttpClient> {
 public:
  using Completion = std::function<void(const HttpResponse&)>;

  virtual ~HttpClient();

  /// The kit's client: exchanges in the transfer helper, or in this process (with a warning)
  /// when the helper is not installed.
  static std::shared_ptr<HttpClient> create();
  /// Exchanges through libcurl in this process, loaded with the first of them.
  static std::shared_ptr<HttpClient> createInProcess();
  /// Exchanges in a helper started from `command` for each (see exchangeInHelper).
  static std::shared_ptr<HttpClient> createWithHelper(std::vector<std::string> command);
  static std::shared_ptr<HttpClient> shared();
  /// Installs a client (null restores the kit's). Returns the previous one.
  static std::shared_ptr<HttpClient> setShared(std::shared_ptr<HttpClient> client);

  /// The server base address: the app-group setting "server_base_url" when set, else the
  /// built-in default. A base without a scheme gets "https://"; any scheme given is kept
  /// (tests use "http://127.0.0.1:<port>"). No trailing slash is added or removed.
  static std::string baseURL();
  /// Stores the base address in the app-group settings store.
  static void setBaseURL(std::string_view url);
  /// Percent-encodes everything but unreserved characters (RFC 3986), for query values.
  static std::string urlEncode(std::string_view text);

  /// One blocking exchange on the calling thread.
  virtual HttpResponse send(const HttpRequest& request) = 0;

  /// Form POST of `params` to baseURL() followed directly by `path`; the reply is held to
  /// kDefaultHttpBody. See sendAsync.
  bool post(std::string_view path, const HttpParams& params, Completion completion,
            const WorkGroup& work);
  /// Multipart POST of `params` and one file to baseURL() followed directly by `path`; a reply
  /// longer than `maxReplyBytes` fails with kHttpTooLarge. See sendAsync.
  bool upload(std::string_view path, const HttpParams& params, HttpFilePart file,
              std::size_t maxReplyBytes, Completion completion, const WorkGroup& work);
  /// Runs send() in the background and hands the response to the main run loop as a task of
  /// `work`: skipped there once the group has stopped. See sendInBackground.
  bool sendAsync(HttpRequest request, Completion completion, const WorkGroup& work);
  /// Runs send() in the background and hands the response to `handle` there, on the
  /// exchange's thread, as a task of `work` (for work that must not hold the main thread, such
  /// as reading a large reply). The exchange belongs to `work`: it stops, its transfer helper
  /// killed, and `handle` is skipped, once the group has stopped, the request's own `wanted`
  /// says no, or the program ends (DispatchQueue::ending); stopping the group never waits for
  /// the network. False when the exchange was refused (the group has stopped, the program
  /// ends): `handle` is not called then. A client made with make_shared stays alive until its
  /// exchanges are over.
  bool sendInBackground(HttpRequest request, std::function<void(HttpResponse)> handle,
                        const WorkGroup& work);

  /// Time-out for requests made by post and upload (default 30 s).
  void setTimeout(double seconds) { timeout_ = seconds; }
  double timeout() const { return timeout_; }

 private:
  double timeout_ = 30;
};

}  // namespace pavona::platform
