#include "platform/MainThread.h"

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/Log.h"

namespace pavona::platform {
namespace {

// Set while the program's own thread runs the static initialisers.
const std::thread::id kMainThread = std::this_thread::get_id();

}  // namespace

bool isMainThread() { return std::this_thread::get_id() == kMainThread; }

void mainThreadViolation(const char* what) {
  Log::error("thread", std::string(what) + " called off the main thread");
  std::abort();
}

}  // namespace pavona::platform
