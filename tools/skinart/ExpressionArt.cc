#include "tools/skinart/Art.h"

namespace pavona::skinart {

std::span<const Art> expressionArt() { return {}; }

}  // namespace pavona::skinart
