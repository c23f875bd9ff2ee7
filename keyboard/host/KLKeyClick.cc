/*
 * Plays the key click, returning silently unless the click setting is on and full access is
 * granted.
 */
#include "keyboard/host/KLKeyClick.h"

#include "keyboard/data/KLResourceManager.h"
#include "keyboard/ui/KLSettings.h"
#include "platform/SystemSound.h"

namespace pavona::KLKeyClick {

void playSound() {
  if (!KLSettings::keyClicksOn()) return;
  if (!KLResourceManager::isOpenAccessGranted()) return;
  platform::SystemSound::play(1104);
}

}  // namespace pavona::KLKeyClick
