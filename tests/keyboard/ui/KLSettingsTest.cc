// The typed settings read and write the forms the app and older versions stored.
#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include "keyboard/ui/KLSettings.h"
#include "platform/SettingsStore.h"
#include "platform/TemporaryHome.h"

namespace pavona {
namespace {

using platform::SettingsStore;

TEST(KLSettingsTest, ReadsTheStoredForms) {
  struct Case {
    const char* key;
    std::optional<std::int64_t> stored;  // absent when none
    bool keyClicks, joined;
    KLContactsImport contacts;
  };
  // Absent reads as 0; the app stores 2 for key clicks off.
  const Case cases[] = {
      {"absent", std::nullopt, false, false, KLContactsImport::kNotAsked},
      {"1", 1, true, true, KLContactsImport::kImported},
      {"2", 2, false, false, KLContactsImport::kDeclined},
      {"0", 0, false, false, KLContactsImport::kNotAsked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    platform::TemporaryHome home;
    auto group = SettingsStore::appGroup();
    for (const char* key : {"button_sound", "user_experience", "getuserphone"}) {
      if (c.stored) group->setInteger(*c.stored, key);
    }
    EXPECT_EQ(KLSettings::keyClicksOn(), c.keyClicks);
    EXPECT_EQ(KLSettings::userExperienceJoined(), c.joined);
    EXPECT_EQ(KLSettings::contactsImport(), c.contacts);
  }
}

TEST(KLSettingsTest, WritesTheStoredForms) {
  platform::TemporaryHome home;
  auto group = SettingsStore::appGroup();
  KLSettings::setKeyClicksOn(false);
  EXPECT_EQ(group->integerForKey("button_sound"), 2);
  KLSettings::setKeyClicksOn(true);
  EXPECT_EQ(group->integerForKey("button_sound"), 1);
  KLSettings::setUserExperienceJoined(true);
  EXPECT_EQ(group->integerForKey("user_experience"), 1);
  KLSettings::setUserExperienceJoined(false);
  EXPECT_EQ(group->integerForKey("user_experience"), 0);
  // The contacts import is written through at once: the other process reads the file.
  KLSettings::setContactsImport(KLContactsImport::kDeclined);
  SettingsStore fromDisk(group->filePath());
  EXPECT_EQ(fromDisk.integerForKey("getuserphone"), 2);
}

}  // namespace
}  // namespace pavona
