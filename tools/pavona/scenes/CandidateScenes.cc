#include "tools/pavona/scenes/Scenes.h"

namespace pavona::scenes {

void registerCandidateScenes(platform::SceneRegistry& /*registry*/) {}

}  // namespace pavona::scenes
