/*
 * Typed accessors over two settings stores: the standard store holds the panel choice, the column
 * side and the delete hint, and the app group holds the values shared with the app. Each call
 * reads or writes the store directly. synchronize is called only by setDeleteHintShown, by
 * setContactsImport and, when flush is set, by setKeyboardSwitch.
 */
#include "keyboard/ui/KLSettings.h"

#include "platform/SettingsStore.h"

namespace pavona {

using platform::SettingsStore;

KLKeyboardSwitch KLSettings::keyboardSwitch() {
  // A stored number outside the enum passes through the cast unchanged.
  return static_cast<KLKeyboardSwitch>(SettingsStore::standard()->integerForKey(kKeyboardSwitch));
}

void KLSettings::setKeyboardSwitch(KLKeyboardSwitch choice, bool flush) {
  auto settings = SettingsStore::standard();
  settings->setInteger(static_cast<std::int64_t>(choice), kKeyboardSwitch);
  if (flush) settings->synchronize();
}

int KLSettings::leftOrRight() {
  return static_cast<int>(SettingsStore::standard()->integerForKey(kLeftOrRight));
}

void KLSettings::setLeftOrRight(int side) {
  SettingsStore::standard()->setInteger(side, kLeftOrRight);
}

bool KLSettings::deleteHintShown() {
  return SettingsStore::standard()->integerForKey(kDeleteImageShow) != 0;
}

void KLSettings::setDeleteHintShown() {
  auto settings = SettingsStore::standard();
  settings->setInteger(1, kDeleteImageShow);
  settings->synchronize();
}

bool KLSettings::keyClicksOn() {
  // Only 1 reads as on; the app's 2 and any other value read as off.
  return SettingsStore::appGroup()->integerForKey(kButtonSound) == 1;
}

void KLSettings::setKeyClicksOn(bool on) {
  // Off is written as 2, the app's form, not 0.
  SettingsStore::appGroup()->setInteger(on ? 1 : 2, kButtonSound);
}

bool KLSettings::userExperienceJoined() {
  return SettingsStore::appGroup()->integerForKey(kUserExperience) == 1;
}

void KLSettings::setUserExperienceJoined(bool joined) {
  SettingsStore::appGroup()->setInteger(joined ? 1 : 0, kUserExperience);
}

KLContactsImport KLSettings::contactsImport() {
  return static_cast<KLContactsImport>(SettingsStore::appGroup()->integerForKey(kGetUserPhone));
}

void KLSettings::setContactsImport(KLContactsImport state) {
  auto group = SettingsStore::appGroup();
  group->setInteger(static_cast<std::int64_t>(state), kGetUserPhone);
  group->synchronize();
}

}  // namespace pavona
