/*
 * Flattens requests and responses into one byte string and back for the transfer helper's standard
 * input and output, and percent-encodes query text. Each field is a 4-byte length, low byte first,
 * followed by its bytes; numbers travel as decimal text inside such fields. Each message opens
 * with a tag field. Decoding reads fields in exactly the order the encoder wrote them, rejects
 * out-of-range values and fails on leftover bytes.
 */
#include "platform/HttpWire.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace pavona::platform {
namespace {

// A decoder rejects any message whose first field is not the tag it expects.
constexpr std::string_view kRequestTag = "pavona-http-request-2";
constexpr std::string_view kResponseTag = "pavona-http-response-1";

// A 5-byte field is written as bytes 05 00 00 00 followed by its 5 bytes.
void put(std::string& out, std::string_view field) {
  const auto size = static_cast<uint32_t>(field.size());
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((size >> shift) & 0xff);
  out += field;
}

void putNumber(std::string& out, long long value) { put(out, std::to_string(value)); }

// Reads fields from the front of the bytes; once a read fails every later one does too.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}

  // A length larger than the bytes left fails rather than reading past them; the returned view
  // points into the caller's bytes, which must outlive it.
  std::optional<std::string_view> field() {
    if (failed_ || rest_.size() < 4) return fail();
    uint32_t size = 0;
    for (int i = 0; i < 4; ++i) size |= uint32_t{static_cast<unsigned char>(rest_[i])} << (8 * i);
    rest_.remove_prefix(4);
    if (size > rest_.size()) return fail();
    std::string_view value = rest_.substr(0, size);
    rest_.remove_prefix(size);
    return value;
  }
  bool text(std::string& into) {
    auto value = field();
    if (value) into.assign(*value);
    return value.has_value();
  }
  bool number(long long& into) {
    auto value = field();
    if (!value) return false;
    // The whole field must parse: "12x", an empty field or a value outside long long all fail.
    auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), into);
    return error == std::errc() && end == value->data() + value->size();
  }
  bool tag(std::string_view expected) {
    auto value = field();
    return value && *value == expected;
  }
  // True only when every read succeeded and no bytes follow the last field.
  bool done() const { return !failed_ && rest_.empty(); }

 private:
  std::optional<std::string_view> fail() {
    failed_ = true;
    return std::nullopt;
  }
  std::string_view rest_;
  bool failed_ = false;
};

}  // namespace

std::string percentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char ch : text) {
    // Unreserved characters pass unchanged; every other byte, including each byte of a UTF-8
    // sequence, becomes %XX in upper-case hex, so a space becomes %20.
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

std::string encodeHttpRequest(const HttpRequest& request) {
  std::string out;
  put(out, kRequestTag);
  put(out, request.url);
  // Sent as whole milliseconds between 1 ms and one day; clamp passes NaN through, so it is mapped
  // to 30 s here. For example, 2.5 s is sent as 2500.
  const double seconds = std::clamp(request.timeoutSeconds, 0.001, 86400.0);
  putNumber(out, std::llround(std::isnan(seconds) ? 30000.0 : seconds * 1000));
  putNumber(out, static_cast<long long>(std::min(request.maxBodyBytes, kMaxHttpBody)));
  putNumber(out, static_cast<long long>(request.params.size()));
  for (const auto& [name, value] : request.params) {
    put(out, name);
    put(out, value);
  }
  // A 0 or 1 field says whether the four file fields follow.
  putNumber(out, request.file ? 1 : 0);
  if (request.file) {
    put(out, request.file->fieldName);
    put(out, request.file->fileName);
    put(out, request.file->contents);
    put(out, request.file->contentType);
  }
  return out;
}

std::optional<HttpRequest> decodeHttpRequest(std::string_view bytes) {
  Reader in(bytes);
  HttpRequest request;
  long long milliseconds = 0;
  long long maxBody = 0;
  long long count = 0;
  // Any failed read or out-of-range value rejects the whole request, so a partial one never
  // reaches the exchange.
  if (!in.tag(kRequestTag) || !in.text(request.url) || !in.number(milliseconds) ||
      !in.number(maxBody) || !in.number(count) || milliseconds <= 0 || maxBody < 0 ||
      static_cast<unsigned long long>(maxBody) > kMaxHttpBody || count < 0) {
    return std::nullopt;
  }
  request.timeoutSeconds = static_cast<double>(milliseconds) / 1000;
  request.maxBodyBytes = static_cast<std::size_t>(maxBody);
  // A count larger than the fields actually present fails once the reader runs out of bytes.
  for (long long i = 0; i < count; ++i) {
    std::string name, value;
    if (!in.text(name) || !in.text(value)) return std::nullopt;
    request.params.emplace_back(std::move(name), std::move(value));
  }
  long long hasFile = 0;
  if (!in.number(hasFile) || (hasFile != 0 && hasFile != 1)) return std::nullopt;
  if (hasFile == 1) {
    HttpFilePart file;
    if (!in.text(file.fieldName) || !in.text(file.fileName) || !in.text(file.contents) ||
        !in.text(file.contentType)) {
      return std::nullopt;
    }
    request.file = std::move(file);
  }
  if (!in.done()) return std::nullopt;
  return request;
}

std::string encodeHttpResponse(const HttpResponse& response) {
  std::string out;
  put(out, kResponseTag);
  putNumber(out, response.statusCode);
  put(out, response.contentType);
  put(out, response.error);
  put(out, response.body);
  return out;
}

std::optional<HttpResponse> decodeHttpResponse(std::string_view bytes) {
  Reader in(bytes);
  HttpResponse response;
  long long status = 0;
  if (!in.tag(kResponseTag) || !in.number(status) || !in.text(response.contentType) ||
      !in.text(response.error) || !in.text(response.body) || !in.done()) {
    return std::nullopt;
  }
  // A status of 0 stays valid for an exchange where no reply came.
  if (status < 0 || status > 999) return std::nullopt;
  response.statusCode = static_cast<int>(status);
  return response;
}

}  // namespace pavona::platform
