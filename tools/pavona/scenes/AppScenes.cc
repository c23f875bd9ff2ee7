#include "tools/pavona/scenes/Scenes.h"

namespace pavona::scenes {

void registerAppScenes(platform::SceneRegistry& /*registry*/) {}

}  // namespace pavona::scenes
