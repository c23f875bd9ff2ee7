#include "platform/HttpClient.h"

#include <atomic>
#include <mutex>

#include "platform/CurlExchange.h"
#include "platform/DispatchQueue.h"
#include "platform/HttpTransferHelper.h"
#include "platform/HttpWire.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/SettingsStore.h"
#include "platform/Shared.h"

namespace pavona::platform {
namespace {

constexpr const char* kBaseURLKey = "server_base_url";
constexpr const char* kDefaultBaseURL = "https://pavona.example.com";

// Exchanges in this process: libcurl is mapped here with the first of them.
class InProcessHttpClient final : public HttpClient {
 public:
  HttpResponse send(const HttpRequest& request) override { return curlExchange(request); }
};

// Exchanges in the transfer helper: the TLS stack stays out of this process.
class HelperHttpClient final : public HttpClient {
 public:
  explicit HelperHttpClient(std::vector<std::string> command) : command_(std::move(command)) {}
  HttpResponse send(const HttpRequest& request) override {
    return exchangeInHelper(command_, request);
  }

 private:
  std::vector<std::string> command_;
};

Shared<HttpClient>& instance() {
  static Shared<HttpClient> client([] { return HttpClient::create(); });
  return client;
}

// Requests run on threads of their own, a few at once, never on the main thread. Nobody
// waits for them to be idle (a server may take its time); when the program ends (or, without
// an orderly end, as its statics go) they are no longer wanted and stop at once, their
// helpers killed.
struct Exchanges {
  std::atomic<bool> closing{false};
  std::shared_ptr<DispatchQueue> queue = [] {
    auto q = std::make_shared<DispatchQueue>("http", 4);
    q->setAwaited(false);
    return q;
  }();
  ~Exchanges() {
    closing = true;
    queue.reset();  // what is queued or running ends at once, as no longer wanted
  }
};

Exchanges& exchanges() {
  static Exchanges all;
  return all;
}

}  // namespace

HttpClient::~HttpClient() = default;

std::shared_ptr<HttpClient> HttpClient::create() {
  const std::string helper = transferHelperPath();
  if (helper.empty()) {
    static std::once_flag warned;
    std::call_once(warned, [] { Log::warning("http", "no transfer helper: exchanges run here"); });
    return createInProcess();
  }
  return createWithHelper({helper});
}

std::shared_ptr<HttpClient> HttpClient::createInProcess() {
  return std::make_shared<InProcessHttpClient>();
}

std::shared_ptr<HttpClient> HttpClient::createWithHelper(std::vector<std::string> command) {
  return std::make_shared<HelperHttpClient>(std::move(command));
}

std::shared_ptr<HttpClient> HttpClient::shared() { return instance().shared(); }

std::shared_ptr<HttpClient> HttpClient::setShared(std::shared_ptr<HttpClient> client) {
  return instance().replace(std::move(client));
}

std::string HttpClient::baseURL() {
  std::string base = SettingsStore::appGroup()->stringForKey(kBaseURLKey).value_or("");
  if (base.empty()) return kDefaultBaseURL;
  if (base.find("://") == std::string::npos) base = "https://" + base;
  return base;
}

void HttpClient::setBaseURL(std::string_view url) {
  auto store = SettingsStore::appGroup();
  store->setString(url, kBaseURLKey);
  store->synchronize();
}

std::string HttpClient::urlEncode(std::string_view text) { return percentEncode(text); }

bool HttpClient::post(std::string_view path, const HttpParams& params, Completion completion,
                      const WorkGroup& work) {
  HttpRequest request;
  request.url = baseURL() + std::string(path);
  request.params = params;
  request.timeoutSeconds = timeout_;
  return sendAsync(std::move(request), std::move(completion), work);
}

bool HttpClient::upload(std::string_view path, const HttpParams& params, HttpFilePart file,
                        std::size_t maxReplyBytes, Completion completion, const WorkGroup& work) {
  HttpRequest request;
  request.url = baseURL() + std::string(path);
  request.params = params;
  request.file = std::move(file);
  request.timeoutSeconds = timeout_;
  request.maxBodyBytes = maxReplyBytes;
  return sendAsync(std::move(request), std::move(completion), work);
}

bool HttpClient::sendAsync(HttpRequest request, Completion completion, const WorkGroup& work) {
  return sendInBackground(
      std::move(request),
      [completion = std::move(completion), work](HttpResponse response) mutable {
        if (!completion) return;
        work.post([completion = std::move(completion), response = std::move(response)] {
          completion(response);
        });
      },
      work);
}

bool HttpClient::sendInBackground(HttpRequest request, std::function<void(HttpResponse)> handle,
                                  const WorkGroup& work) {
  Exchanges& all = exchanges();
  // An exchange whose group has stopped, or that outlives the program's end, is not wanted.
  request.wanted = [&all, work, wanted = std::move(request.wanted)] {
    return !work.stopped() && !DispatchQueue::ending() && !all.closing && (!wanted || wanted());
  };
  std::shared_ptr<DispatchQueue> queue = all.queue;
  if (!queue || !request.isWanted()) return false;
  // The task keeps the client alive until the exchange is over. The exchange itself is not a
  // task of the group, so that stopping the group never waits for the network; what it hands
  // on is.
  std::shared_ptr<HttpClient> self = weak_from_this().lock();
  return queue->async(
      [this, self, work, request = std::move(request), handle = std::move(handle)]() mutable {
        HttpResponse response;
        if (request.isWanted()) response = send(request);
        if (!request.isWanted()) return;  // dropped: nobody is left to take it
        if (!response.error.empty()) {
          // The caller says what failed, once; the URL may carry an identifier, so name only
          // the failure here.
          Log::debug("http", "request failed: " + response.error);
        }
        if (handle) work.wrap([&] { handle(std::move(response)); })();
      });
}

}  // namespace pavona::platform
