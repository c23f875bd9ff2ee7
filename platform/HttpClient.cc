#include "platform/HttpClient.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include <curl/curl.h>

#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/SettingsStore.h"
#include "platform/Shared.h"

namespace pavona::platform {
namespace {

constexpr const char* kBaseURLKey = "server_base_url";
constexpr const char* kDefaultBaseURL = "https://pavona.example.com";
// Replies larger than this are cut off as failures rather than filling memory.
constexpr std::size_t kMaxBody = 32u << 20;

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct MimeDeleter {
  void operator()(curl_mime* m) const { curl_mime_free(m); }
};

struct Received {
  std::string body;
  bool tooLarge = false;
};

size_t onData(char* data, size_t size, size_t count, void* user) {
  auto* received = static_cast<Received*>(user);
  size_t n = size * count;
  if (received->body.size() + n > kMaxBody) {
    received->tooLarge = true;
    return 0;  // makes libcurl stop with a write error
  }
  received->body.append(data, n);
  return n;
}

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool hasAllowedScheme(std::string_view url) {
  auto lower = [](std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
  };
  std::string head = lower(url.substr(0, 8));
  return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

class CurlHttpClient final : public HttpClient {
 public:
  CurlHttpClient() { initCurlOnce(); }

  HttpResponse send(const HttpRequest& request) override {
    HttpResponse response;
    if (!hasAllowedScheme(request.url)) {
      response.error = "unsupported URL";
      return response;
    }
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
      response.error = "cannot start HTTP client";
      return response;
    }
    CURL* c = curl.get();
    Received received;
    long timeoutMs = static_cast<long>(std::clamp(request.timeoutSeconds, 0.001, 86400.0) * 1000);
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // time-outs without signals: we are threaded
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Pavona");
    // A proxy from the environment must never see loopback traffic (the tests' server).
    std::string noProxy = "127.0.0.1,localhost,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
      if (const char* env = std::getenv(name); env && *env) noProxy += std::string(",") + env;
    }
    curl_easy_setopt(c, CURLOPT_NOPROXY, noProxy.c_str());
    curl_easy_setopt(c, CURLOPT_POST, 1L);

    std::string form;
    std::unique_ptr<curl_mime, MimeDeleter> mime;
    if (request.file) {
      mime.reset(curl_mime_init(c));
      for (const auto& [name, value] : request.params) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        curl_mime_name(part, name.c_str());
        curl_mime_data(part, value.data(), value.size());
      }
      const HttpFilePart& file = *request.file;
      curl_mimepart* part = curl_mime_addpart(mime.get());
      curl_mime_name(part, file.fieldName.c_str());
      curl_mime_filename(part, file.fileName.c_str());
      curl_mime_type(part, file.contentType.c_str());
      curl_mime_data(part, file.contents.data(), file.contents.size());
      curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
    } else {
      for (const auto& [name, value] : request.params) {
        if (!form.empty()) form += '&';
        form += urlEncode(name);
        form += '=';
        form += urlEncode(value);
      }
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, form.c_str());
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form.size()));
    }

    CURLcode code = curl_easy_perform(c);
    if (code != CURLE_OK) {
      response.error = received.tooLarge ? "reply too large" : curl_easy_strerror(code);
      return response;
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    response.statusCode = static_cast<int>(status);
    char* type = nullptr;
    curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type);
    if (type) response.contentType = type;
    response.body = std::move(received.body);
    return response;
  }
};

Shared<HttpClient>& instance() {
  static Shared<HttpClient> client([] { return HttpClient::create(); });
  return client;
}

// Requests run here: a few at once, never on the main thread.
std::shared_ptr<DispatchQueue> requestQueue() {
  static auto queue = std::make_shared<DispatchQueue>("http", 4);
  return queue;
}

}  // namespace

HttpClient::~HttpClient() = default;

std::shared_ptr<HttpClient> HttpClient::create() { return std::make_shared<CurlHttpClient>(); }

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

std::string HttpClient::urlEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char ch : text) {
    if (std::isalnum(ch) || ch == '-' || ch == '.' || ch == '_' || ch == '~') {
      out += static_cast<char>(ch);
    } else {
      out += '%';
      out += kHex[ch >> 4];
      out += kHex[ch & 15];
    }
  }
  return out;
}

void HttpClient::post(std::string_view path, const HttpParams& params, Completion completion,
                      Owner owner) {
  HttpRequest request;
  request.url = baseURL() + std::string(path);
  request.params = params;
  request.timeoutSeconds = timeout_;
  sendAsync(std::move(request), std::move(completion), std::move(owner));
}

void HttpClient::upload(std::string_view path, const HttpParams& params, HttpFilePart file,
                        Completion completion, Owner owner) {
  HttpRequest request;
  request.url = baseURL() + std::string(path);
  request.params = params;
  request.file = std::move(file);
  request.timeoutSeconds = timeout_;
  sendAsync(std::move(request), std::move(completion), std::move(owner));
}

void HttpClient::sendAsync(HttpRequest request, Completion completion, Owner owner) {
  // The task keeps the client alive until the exchange is over.
  std::shared_ptr<HttpClient> self = weak_from_this().lock();
  requestQueue()->async([this, self, request = std::move(request),
                         completion = std::move(completion), owner = std::move(owner)]() mutable {
    HttpResponse response = send(request);
    if (!response.error.empty()) {
      // The caller says what failed, once; the URL may carry an identifier, so name only the
      // failure here.
      Log::debug("http", "request failed: " + response.error);
    }
    if (completion) {
      RunLoop::main()->post([completion = std::move(completion),
                             response = std::move(response)] { completion(response); },
                            std::move(owner));
    }
  });
}

}  // namespace pavona::platform
