#pragma once

#include <functional>
#include <string_view>

namespace pavona::platform {

/// The named steps every save of a whole file passes, in order: "read" (the file as it is now
/// is read), "merged" (this program's changes are laid over it), "written" (the temporary holds
/// the merge, right before the conditional rename). Tests stop a writer at each one while
/// another program writes; nothing else listens.
class SaveSteps {
 public:
  using Hook = std::function<void(std::string_view file, std::string_view step)>;

  /// Replaces the process's hook (none: the steps cost a test of an empty function).
  static void setHook(Hook hook);
  /// A save of `file` (its name) reached `step`.
  static void reach(std::string_view file, std::string_view step);
};

}  // namespace pavona::platform
