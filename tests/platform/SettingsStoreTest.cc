#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileManager.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/SettingsStore.h"
#include "platform/TemporaryHome.h"

namespace pavona::platform {
namespace {

class SettingsStoreTest : public ::testing::Test {
 protected:
  TemporaryHome home_;
};

TEST_F(SettingsStoreTest, AbsentValuesReadAsDefaults) {
  auto store = SettingsStore::standard();
  EXPECT_EQ(store->integerForKey("keyboard_switch"), 0);
  EXPECT_FALSE(store->boolForKey("button_sound"));
  EXPECT_EQ(store->doubleForKey("x"), 0.0);
  EXPECT_FALSE(store->stringForKey("dat_vison"));
  EXPECT_FALSE(store->dateForKey("user_word_update"));
  EXPECT_FALSE(store->arrayForKey("a"));
  EXPECT_FALSE(store->dictionaryForKey("d"));
  EXPECT_TRUE(store->objectForKey("o").isNull());
}

TEST_F(SettingsStoreTest, EveryTypeSurvivesSynchronizeAndReload) {
  auto store = SettingsStore::standard();
  store->setInteger(2, "keyboard_switch");
  store->setBool(true, "button_sound");
  store->setDouble(0.5, "ratio");
  store->setString("", "shared_filename");  // empty differs from absent
  store->setString("0.1.0", "dat_vison");
  store->setDate(1'600'000'000, "user_word_update");
  store->setArray({"a", 1}, "list");
  store->setDictionary({{"k", "v"}}, "dict");
  store->setInteger(9, "gone");
  store->removeObjectForKey("gone");
  ASSERT_TRUE(store->synchronize());

  SettingsStore again(store->filePath());
  EXPECT_EQ(again.integerForKey("keyboard_switch"), 2);
  EXPECT_TRUE(again.boolForKey("button_sound"));
  EXPECT_EQ(again.doubleForKey("ratio"), 0.5);
  EXPECT_EQ(again.stringForKey("shared_filename"), "");
  EXPECT_EQ(again.stringForKey("dat_vison"), "0.1.0");
  EXPECT_EQ(again.dateForKey("user_word_update"), 1'600'000'000.0);
  EXPECT_EQ(again.arrayForKey("list"), (PlistValue::Array{"a", 1}));
  EXPECT_EQ(again.dictionaryForKey("dict"), (PlistValue::Dictionary{{"k", "v"}}));
  EXPECT_TRUE(again.objectForKey("gone").isNull());
  EXPECT_FALSE(FileManager::fileExists(store->filePath().string() + ".tmp"));
}

TEST_F(SettingsStoreTest, SynchronizeMergesWithAnotherWriterAndReloadDropsUnsaved) {
  auto path = FileManager::appGroupContainer() / "shared.plist";
  SettingsStore keyboard(path);
  SettingsStore app(path);
  keyboard.setInteger(1, "shared_tag");
  ASSERT_TRUE(keyboard.synchronize());
  app.setString("emojiword", "shared_filename");
  ASSERT_TRUE(app.synchronize());
  EXPECT_EQ(app.integerForKey("shared_tag"), 1);  // picked up from the file
  ASSERT_TRUE(keyboard.synchronize());
  EXPECT_EQ(keyboard.stringForKey("shared_filename"), "emojiword");

  keyboard.setInteger(5, "shared_tag");
  keyboard.reload();
  EXPECT_EQ(keyboard.integerForKey("shared_tag"), 1);
}

TEST_F(SettingsStoreTest, SharedStoresFollowTheHomeFolderAndAreDistinct) {
  auto standard = SettingsStore::standard();
  auto group = SettingsStore::appGroup();
  EXPECT_NE(standard->filePath(), group->filePath());
  EXPECT_EQ(SettingsStore::standard(), standard);
  group->setInteger(1, "user_experience");
  EXPECT_EQ(standard->integerForKey("user_experience"), 0);
  EXPECT_EQ(group->filePath().string().rfind(FileManager::appGroupContainer().string(), 0), 0u);
  {
    TemporaryHome other;
    EXPECT_EQ(SettingsStore::appGroup()->integerForKey("user_experience"), 0);
  }
  auto replacement = std::make_shared<SettingsStore>(home_.path() / "mine.plist");
  SettingsStore::setStandard(replacement);
  EXPECT_EQ(SettingsStore::standard(), replacement);
}

TEST_F(SettingsStoreTest, UnreadableFileReadsEmptyAndIsKeptAside) {
  auto path = home_.path() / "broken.plist";
  ASSERT_TRUE(FileManager::writeAtomically(path, "<plist><dict><key>x"));
  auto previous = Log::setSink([](LogLevel, std::string_view, std::string_view) {});
  {
    SettingsStore store(path);
    EXPECT_EQ(store.integerForKey("x"), 0);
    store.setInteger(3, "x");
    EXPECT_TRUE(store.synchronize());
  }
  Log::setSink(previous);
  EXPECT_EQ(FileManager::contentsAtPath(path.string() + ".corrupt"), "<plist><dict><key>x");
  EXPECT_EQ(SettingsStore(path).integerForKey("x"), 3);
}

TEST_F(SettingsStoreTest, UnsavedValuesAreWrittenWhenTheStoreGoes) {
  auto path = home_.path() / "late.plist";
  { SettingsStore(path).setBool(true, "IsFirstLaunched"); }
  EXPECT_TRUE(SettingsStore(path).boolForKey("IsFirstLaunched"));
}

TEST_F(SettingsStoreTest, ConcurrentWritersLoseNothing) {
  auto store = SettingsStore::standard();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([store, t] {
      for (int i = 0; i < 50; ++i) {
        store->setInteger(i, "k" + std::to_string(t) + "_" + std::to_string(i));
        if (i % 10 == 0) store->synchronize();
      }
    });
  }
  for (auto& th : threads) th.join();
  ASSERT_TRUE(store->synchronize());
  SettingsStore again(store->filePath());
  EXPECT_EQ(again.dictionaryRepresentation().size(), 200u);
  EXPECT_EQ(again.integerForKey("k3_49"), 49);
}

}  // namespace
}  // namespace pavona::platform
