#include "tools/skinart/Art.h"

namespace pavona::skinart {

std::span<const Art> hostArt() { return {}; }

}  // namespace pavona::skinart
