#include "tools/pavona/scenes/Scenes.h"

namespace pavona::scenes {

void registerExpressionScenes(platform::SceneRegistry& /*registry*/) {}

}  // namespace pavona::scenes
