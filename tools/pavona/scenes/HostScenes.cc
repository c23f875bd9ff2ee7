#include "tools/pavona/scenes/Scenes.h"

namespace pavona::scenes {

void registerHostScenes(platform::SceneRegistry& /*registry*/) {}

}  // namespace pavona::scenes
