#include "keyboard/host/KLKeyClick.h"

#include "keyboard/data/KLResourceManager.h"
#include "platform/SettingsStore.h"
#include "platform/SystemSound.h"

namespace pavona::KLKeyClick {

void playSound() {
  if (platform::SettingsStore::appGroup()->integerForKey("button_sound") != 1) return;
  if (!KLResourceManager::isOpenAccessGranted()) return;
  platform::SystemSound::play(1104);
}

}  // namespace pavona::KLKeyClick
