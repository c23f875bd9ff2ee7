#pragma once

namespace pavona::platform {

/// Whether the caller runs on the main thread: the thread that started the program, which
/// drives RunLoop::main() and owns every view, layer, control and main-loop timer.
bool isMainThread();

/// Logs `what` and stops the program: a main-thread object was used from another thread.
[[noreturn]] void mainThreadViolation(const char* what);

/// Debug builds: stops the program when called off the main thread (a background task that
/// touches a view instead of posting to the main loop with an owner). Release builds: nothing.
inline void expectMainThread([[maybe_unused]] const char* what) {
#ifndef NDEBUG
  if (!isMainThread()) mainThreadViolation(what);
#endif
}

}  // namespace pavona::platform
