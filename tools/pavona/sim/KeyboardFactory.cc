#include "tools/pavona/sim/KeyboardFactory.h"

namespace pavona::sim {

platform::KeyboardHostHarness::Factory keyboardControllerFactory() { return {}; }

}  // namespace pavona::sim
