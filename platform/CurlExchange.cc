/*
 * Performs one HTTP POST by loading libcurl at run time with dlopen and calling it through a table
 * of function pointers bound once per process. curlExchange checks the URL scheme, sets time-outs,
 * proxy exceptions and a body cap, and builds either a multipart body (when a file is attached) or
 * a URL-encoded form. onData enforces the cap while data arrives, and onProgress lets the
 * request's wanted check cancel a transfer in flight. Every failure comes back as an error string
 * in the response rather than as an exception.
 */
#include "platform/CurlExchange.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include <curl/curl.h>
#include <dlfcn.h>

#include "platform/HttpWire.h"

namespace pavona::platform {
namespace {

// libcurl with the TLS, directory and protocol libraries behind it takes several megabytes
// of each process that maps it: it is loaded with the first exchange, in the transfer helper
// (or in a process that has none), never at start.
struct CurlLibrary {
  // Each member has exactly the type of the libcurl function with the same name, so calls through
  // it are checked against curl.h.
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_mime_init) mime_init = nullptr;
  decltype(&curl_mime_free) mime_free = nullptr;
  decltype(&curl_mime_addpart) mime_addpart = nullptr;
  decltype(&curl_mime_name) mime_name = nullptr;
  decltype(&curl_mime_filename) mime_filename = nullptr;
  decltype(&curl_mime_type) mime_type = nullptr;
  decltype(&curl_mime_data) mime_data = nullptr;

  // Loaded and initialised once; nullptr when it cannot be.
  static const CurlLibrary* get() {
    // As a function-local static, load runs once and thread-safely; a failed load is remembered as
    // nullptr for every later call.
    static const CurlLibrary* library = load();
    return library;
  }

 private:
  static const CurlLibrary* load() {
    void* handle = nullptr;
    // Tries the versioned library name first, then the plain one; RTLD_LOCAL keeps libcurl's
    // symbols out of the global namespace.
    for (const char* name : {"libcurl.so.4", "libcurl.so"}) {
      if ((handle = dlopen(name, RTLD_NOW | RTLD_LOCAL)) != nullptr) break;
    }
    if (handle == nullptr) return nullptr;
    // Kept for the life of the process, like a linked library.
    auto* lib = new CurlLibrary;
    bool found = true;
    // Looks up each symbol and casts it to the member's own pointer type; any missing symbol
    // leaves `found` false.
    auto bind = [handle, &found](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
      found = found && function != nullptr;
    };
    bind(lib->global_init, "curl_global_init");
    bind(lib->easy_init, "curl_easy_init");
    bind(lib->easy_cleanup, "curl_easy_cleanup");
    bind(lib->easy_setopt, "curl_easy_setopt");
    bind(lib->easy_perform, "curl_easy_perform");
    bind(lib->easy_getinfo, "curl_easy_getinfo");
    bind(lib->easy_strerror, "curl_easy_strerror");
    bind(lib->mime_init, "curl_mime_init");
    bind(lib->mime_free, "curl_mime_free");
    bind(lib->mime_addpart, "curl_mime_addpart");
    bind(lib->mime_name, "curl_mime_name");
    bind(lib->mime_filename, "curl_mime_filename");
    bind(lib->mime_type, "curl_mime_type");
    bind(lib->mime_data, "curl_mime_data");
    // curl_global_init runs only here, inside the one-time static initialisation, so it never runs
    // twice or concurrently. On failure the table is freed and nullptr is cached.
    if (!found || lib->global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      delete lib;
      return nullptr;
    }
    return lib;
  }
};

// The body gathered by onData, its byte cap, and whether hitting the cap stopped the transfer.
struct Received {
  std::string body;
  std::size_t cap = kDefaultHttpBody;
  bool tooLarge = false;
};

// libcurl asks this several times a second while data flows and about once a second while
// the server is silent: an exchange no longer wanted stops there.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A nonzero return makes libcurl abort the transfer with CURLE_ABORTED_BY_CALLBACK.
  return static_cast<const HttpRequest*>(user)->isWanted() ? 0 : 1;
}

size_t onData(char* data, size_t size, size_t count, void* user) {
  auto* received = static_cast<Received*>(user);
  size_t n = size * count;
  // Compares the chunk with the room left instead of adding sizes, and the body never grows past
  // the cap. For example, with a cap of 1000 and 900 bytes held, a 200-byte chunk is refused
  // whole.
  if (n > received->cap - received->body.size()) {
    received->tooLarge = true;
    return 0;  // makes libcurl stop with a write error
  }
  received->body.append(data, n);
  return n;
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

}  // namespace

HttpResponse curlExchange(const HttpRequest& request) {
  HttpResponse response;
  if (!hasAllowedScheme(request.url)) {
    response.error = "unsupported URL";
    return response;
  }
  const CurlLibrary* lib = CurlLibrary::get();
  if (lib == nullptr) {
    response.error = "no HTTP library";
    return response;
  }
  std::unique_ptr<CURL, decltype(lib->easy_cleanup)> curl(lib->easy_init(), lib->easy_cleanup);
  if (!curl) {
    response.error = "cannot start HTTP client";
    return response;
  }
  CURL* c = curl.get();
  Received received;
  // The request's own limit can lower the cap but never raise it above kMaxHttpBody.
  received.cap = std::min(request.maxBodyBytes, kMaxHttpBody);
  // Clamped between 1 ms and one day, so 30 s becomes 30000 ms. Zero or a negative value can never
  // reach libcurl, where 0 would mean no time-out.
  long timeoutMs = static_cast<long>(std::clamp(request.timeoutSeconds, 0.001, 86400.0) * 1000);
  lib->easy_setopt(c, CURLOPT_URL, request.url.c_str());
  // Restricts this transfer to http and https inside libcurl as well as in the scheme check above.
  lib->easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  lib->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // time-outs without signals: we are threaded
  lib->easy_setopt(c, CURLOPT_TIMEOUT_MS, timeoutMs);
  // Connection set-up gets the same bound as the whole exchange.
  lib->easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  lib->easy_setopt(c, CURLOPT_WRITEFUNCTION, onData);
  lib->easy_setopt(c, CURLOPT_WRITEDATA, &received);
  // A reply that announces a longer body is refused before any of it is read.
  lib->easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(received.cap));
  lib->easy_setopt(c, CURLOPT_USERAGENT, "Pavona");
  // A proxy from the environment must never see loopback traffic (the tests' server).
  std::string noProxy = "127.0.0.1,localhost,::1";
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    // Entries from either environment variable are appended, so exceptions set outside the process
    // still apply.
    if (const char* env = std::getenv(name); env && *env) noProxy += std::string(",") + env;
  }
  lib->easy_setopt(c, CURLOPT_NOPROXY, noProxy.c_str());
  // Every exchange is a POST, even one with no params and an empty body.
  lib->easy_setopt(c, CURLOPT_POST, 1L);

  std::string form;
  std::unique_ptr<curl_mime, decltype(lib->mime_free)> mime(nullptr, lib->mime_free);
  // With a file, each param becomes a named part placed before the file part.
  if (request.file) {
    mime.reset(lib->mime_init(c));
    for (const auto& [name, value] : request.params) {
      curl_mimepart* part = lib->mime_addpart(mime.get());
      lib->mime_name(part, name.c_str());
      lib->mime_data(part, value.data(), value.size());
    }
    const HttpFilePart& file = *request.file;
    curl_mimepart* part = lib->mime_addpart(mime.get());
    lib->mime_name(part, file.fieldName.c_str());
    lib->mime_filename(part, file.fileName.c_str());
    lib->mime_type(part, file.contentType.c_str());
    lib->mime_data(part, file.contents.data(), file.contents.size());
    lib->easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
  } else {
    // Without a file, the params become percent-encoded name=value pairs joined by '&', such as
    // "a=1&b=2".
    for (const auto& [name, value] : request.params) {
      if (!form.empty()) form += '&';
      form += percentEncode(name);
      form += '=';
      form += percentEncode(value);
    }
    lib->easy_setopt(c, CURLOPT_POSTFIELDS, form.c_str());
    // The size is given explicitly so libcurl does not measure the body itself; `form` stays alive
    // through easy_perform.
    lib->easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form.size()));
  }

  // The progress callback is installed only when the request carries a wanted check.
  if (request.wanted) {
    lib->easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    lib->easy_setopt(c, CURLOPT_XFERINFODATA, &request);
    lib->easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  }
  // Checked again just before the blocking call, so an exchange cancelled during set-up never
  // connects.
  if (!request.isWanted()) {
    response.error = kHttpCancelled;
    return response;
  }
  CURLcode code = lib->easy_perform(c);
  if (code != CURLE_OK) {
    // A cap hit in onData, or a size announced by the server, becomes kHttpTooLarge; an abort from
    // onProgress becomes kHttpCancelled; anything else takes libcurl's own message.
    response.error = received.tooLarge || code == CURLE_FILESIZE_EXCEEDED ? kHttpTooLarge
                     : code == CURLE_ABORTED_BY_CALLBACK                  ? kHttpCancelled
                                                         : lib->easy_strerror(code);
    return response;
  }
  long status = 0;
  // Any HTTP status counts as a completed exchange; a 404 returns statusCode 404 with no error.
  lib->easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  response.statusCode = static_cast<int>(status);
  char* type = nullptr;
  lib->easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type);
  // The content type is copied while the handle still owns the string, and stays empty when the
  // reply has none.
  if (type) response.contentType = type;
  response.body = std::move(received.body);
  return response;
}

}  // namespace pavona::platform
