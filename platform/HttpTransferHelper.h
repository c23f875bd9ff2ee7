#pragma once

#include <string>
#include <vector>

#include "platform/HttpMessage.h"

namespace pavona::platform {

/// The kit's transfer helper, "pavona-http": beside the running program, else where the build
/// put it; empty when neither is there.
std::string transferHelperPath();

/// Runs one exchange in a helper process started from `command` (the program, then its
/// arguments), as a phone's transfer service runs them outside the app: the helper reads the
/// encoded request on its standard input and writes the encoded reply on its standard output,
/// so that the HTTP library and its TLS stack are never mapped into this process. The
/// request's time-out bounds the whole exchange. The helper leads a process group of its own,
/// which is ended whole when the exchange is over, times out or is no longer wanted, so
/// nothing it started outlives it; and it ends by itself when this process ends, however that
/// ends, since its socket then hangs up. A helper that cannot start, dies, hangs past the time-out
/// or answers garbage gives a response with an error; it never takes this process down.
HttpResponse exchangeInHelper(const std::vector<std::string>& command, const HttpRequest& request);

}  // namespace pavona::platform
