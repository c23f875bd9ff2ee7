#pragma once

namespace pavona::tools {

/// Takes the standard streams before any file is opened. A stream the program was started
/// without (`>&-`) is opened on /dev/null, so that no file opened later gets its number and
/// results or log lines are not written into a database; results for a closed standard output
/// count as not written. std::cout then writes through a buffer that keeps its first error.
void takeStandardStreams();

/// Writes out what std::cout still holds. Returns the error (an errno) of the first write of
/// the results that failed, EBADF for a closed standard output, or 0 when all were written.
/// EPIPE (a reader that closed the pipe) has also asked for the end, as SIGPIPE would.
int finishResults();

}  // namespace pavona::tools
