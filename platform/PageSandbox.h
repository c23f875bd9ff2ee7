#pragma once

#include <optional>
#include <string>

namespace pavona::platform {

/// The rights a page process keeps: it reads fonts and their settings, lays out and paints
/// with threads of its own, and talks through the descriptors it was started with. Called
/// first thing in its main, before it reads a page, it takes every other right away for good,
/// for all its threads: no file outside the system's shared data (fonts, their settings and
/// cache, libraries, locales) is opened, nothing is opened for writing, created, renamed or
/// removed, no socket is made, no program run, no process, session or namespace started, no
/// other process signalled (a descriptor's owner never set, no signal scoped outside it), no
/// code mapped; calls that name a process name itself alone. A call refused fails as not
/// permitted. Each thread it starts waits for the program that started it to let it go on
/// (PageThreadSupervisor.h), which holds it to a bound on threads; its threads share one heap and
/// take small stacks, so that as many as that bound lets start fit its memory. It also ends with
/// the program that started it (named by WebPageProcess::kParentVariable), and ends at once if that
/// has already gone. Nothing when all is in place, else why not, in one line (the process must then
/// end, having read nothing). The path filter needs a kernel with Landlock, the bound on threads
/// one that hands a system call to another process to answer, and a supervisor on
/// PageThreadSupervisor::kDescriptor: without them no page may be read.
std::optional<std::string> enterPageSandbox();

}  // namespace pavona::platform
