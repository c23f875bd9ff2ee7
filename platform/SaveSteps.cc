#include "platform/SaveSteps.h"

#include <utility>

namespace pavona::platform {
namespace {

SaveSteps::Hook& hook() {
  static auto* hook = new SaveSteps::Hook;  // saves may run while statics go
  return *hook;
}

}  // namespace

void SaveSteps::setHook(Hook next) { hook() = std::move(next); }

void SaveSteps::reach(std::string_view file, std::string_view step) {
  if (hook()) hook()(file, step);
}

}  // namespace pavona::platform
