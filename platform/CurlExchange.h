#pragma once

#include "platform/HttpMessage.h"

namespace pavona::platform {

/// One blocking HTTP POST through libcurl, loaded with the first exchange of the process.
/// Only http and https URLs are accepted; every failure is a response with an error.
HttpResponse curlExchange(const HttpRequest& request);

}  // namespace pavona::platform
