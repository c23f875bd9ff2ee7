#include "tools/skinart/Art.h"

namespace pavona::skinart {

std::span<const Art> candidateArt() { return {}; }

}  // namespace pavona::skinart
