#include "tools/skinart/Art.h"

namespace pavona::skinart {

std::span<const Art> appArt() { return {}; }

}  // namespace pavona::skinart
