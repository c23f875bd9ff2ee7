#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <sys/file.h>
#include <unistd.h>

#include "engine/im.h"
#include "keyboard/data/HanziToPinyin.h"
#include "keyboard/data/KLEngineDecoder.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/data/Separator.h"
#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "platform/Image.h"
#include "platform/LogCapture.h"
#include "platform/PropertyList.h"
#include "platform/Screen.h"
#include "platform/SettingsStore.h"
#include "platform/TemporaryHome.h"

namespace pavona {
namespace {

namespace fs = std::filesystem;
using platform::Bundle;
using platform::FileManager;
using platform::PlistValue;
using platform::SettingsStore;

std::string readFile(const fs::path& path) {
  return FileManager::contentsAtPath(path).value_or("<missing>");
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A zip archive with the given (name, content) entries, names stored as given.
void writeZip(const fs::path& path,
              const std::vector<std::pair<std::string, std::string>>& entries) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  for (const auto& [name, content] : entries) {
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size())),
              ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Two small system dictionaries that the engine loads: the shipped one and the next version.
const std::string& dictV1() {
  static const std::string bytes = readFile(PAVONA_INSTALL_DICT_V1);
  return bytes;
}
const std::string& dictV2() {
  static const std::string bytes = readFile(PAVONA_INSTALL_DICT_V2);
  return bytes;
}

// A fresh home and a small bundle of seed files, installed as the main bundle.
class ResourceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    bundleDir_ = home_.path() / "bundle";
    fs::create_directories(bundleDir_);
    writeFile(bundleDir_ / "usr_dict.dat", "seed-user-dictionary");
    writeFile(bundleDir_ / "number_frequency.db", "nine-key-db");
    writeFile(bundleDir_ / "first_letter_cache", "cache");
    writeZip(bundleDir_ / "datfile.zip", {{"dict_pinyin.dat", dictV1()}});
    setBundleVersion("1.0");
    KLResourceManager::setSharedManager(nullptr);
    platform::Image::clearCache();
  }
  void TearDown() override {
    Bundle::setMain(nullptr);
    KLResourceManager::setSharedManager(nullptr);
    platform::Image::clearCache();
  }

  void setBundleVersion(const std::string& version) {
    PlistValue::Dictionary info{{"CFBundleShortVersionString", version}};
    ASSERT_TRUE(platform::PropertyList::writeFile(bundleDir_ / "Info.plist", PlistValue(info)));
    Bundle::setMain(std::make_shared<Bundle>(bundleDir_));
  }

  fs::path documents() const { return FileManager::documentsDirectory(); }

  platform::TemporaryHome home_;
  fs::path bundleDir_;
};

using KLResourceManagerInstallTest = ResourceFixture;

// An install killed after it stored the version, while it copied the files after the
// dictionary: the next start finds it unfinished and finishes it, without a line.
TEST_F(KLResourceManagerInstallTest, AnInstallStoppedAfterTheVersionIsFinishedInSilence) {
  auto manager = KLResourceManager::sharedManager();
  manager->transferResources();
  for (const char* name : {"number_frequency.db", "first_letter_cache"}) {
    SCOPED_TRACE(name);
    fs::remove(documents() / name);
    writeFile(documents() / ("." + std::string(name) + ".installing"), "half");
    EXPECT_FALSE(manager->isDateNew());
    platform::LogCapture log(platform::LogLevel::Warning);
    manager->transferResources();
    EXPECT_TRUE(manager->isDateNew());
    EXPECT_TRUE(log.lines().empty()) << testing::PrintToString(log.lines());
    EXPECT_EQ(FileManager::contentsOfDirectory(documents()),
              (std::vector<std::string>{"dict_pinyin.dat", "first_letter_cache",
                                        "number_frequency.db", "usr_dict.dat"}));
  }
}

// While an application runs, the standard store is its own file: the data version is read
// from the keyboard's all the same, so the app's start installs nothing again.
TEST_F(KLResourceManagerInstallTest, TheDataVersionHasOneHomeInEveryProcess) {
  KLResourceManager::sharedManager()->transferResources();
  const auto installed = FileManager::identityOf(documents() / "dict_pinyin.dat");
  auto own = std::make_shared<SettingsStore>(home_.path() / "Library" / "Preferences" /
                                             "com.pavona.board.plist");
  SettingsStore::setStandard(own);
  EXPECT_TRUE(KLResourceManager::sharedManager()->isDateNew());
  KLResourceManager::sharedManager()->transferResources();
  EXPECT_EQ(FileManager::identityOf(documents() / "dict_pinyin.dat"), installed);
  EXPECT_FALSE(own->stringForKey("dat_vison"));
  SettingsStore::setStandard(nullptr);
}

TEST_F(KLResourceManagerInstallTest, FirstStartInstallsEverything) {
  auto manager = KLResourceManager::sharedManager();
  EXPECT_EQ(manager, KLResourceManager::sharedManager());
  EXPECT_EQ(manager->userDictPath(), (documents() / "usr_dict.dat").string());
  EXPECT_EQ(manager->pinyinDictPath(), (documents() / "dict_pinyin.dat").string());
  EXPECT_EQ(manager->numberPinyinDBPath(), (documents() / "number_frequency.db").string());
  EXPECT_EQ(manager->firstKeyCachePath(), (documents() / "first_letter_cache").string());
  EXPECT_FALSE(manager->isDateNew());

  manager->transferResources();

  EXPECT_TRUE(manager->isDateNew());
  EXPECT_EQ(readFile(documents() / "usr_dict.dat"), "seed-user-dictionary");
  EXPECT_EQ(readFile(documents() / "dict_pinyin.dat"), dictV1());
  EXPECT_EQ(readFile(documents() / "number_frequency.db"), "nine-key-db");
  EXPECT_EQ(readFile(documents() / "first_letter_cache"), "cache");
  EXPECT_EQ(SettingsStore::standard()->stringForKey("dat_vison"), "1.0");
  // Written to disk at once: a fresh store reads it back.
  SettingsStore::setStandard(nullptr);
  EXPECT_EQ(SettingsStore::standard()->stringForKey("dat_vison"), "1.0");
  // No temporary files are left behind.
  EXPECT_EQ(FileManager::contentsOfDirectory(documents()),
            (std::vector<std::string>{"dict_pinyin.dat", "first_letter_cache",
                                      "number_frequency.db", "usr_dict.dat"}));
}

TEST_F(KLResourceManagerInstallTest, VersionChangeReextractsOnlyTheDictionary) {
  KLResourceManager manager;
  manager.transferResources();
  writeFile(documents() / "usr_dict.dat", "learned-words");
  writeFile(documents() / "number_frequency.db", "kept");
  writeZip(bundleDir_ / "datfile.zip", {{"dict_pinyin.dat", dictV2()}});
  setBundleVersion("2.0");
  EXPECT_FALSE(manager.isDateNew());

  manager.transferResources();

  EXPECT_TRUE(manager.isDateNew());
  EXPECT_EQ(readFile(documents() / "dict_pinyin.dat"), dictV2());
  EXPECT_EQ(readFile(documents() / "usr_dict.dat"), "learned-words");
  EXPECT_EQ(readFile(documents() / "number_frequency.db"), "kept");
  EXPECT_EQ(SettingsStore::standard()->stringForKey("dat_vison"), "2.0");
}

TEST_F(KLResourceManagerInstallTest, DeletedFilesAreReinstalled) {
  KLResourceManager manager;
  manager.transferResources();
  writeFile(documents() / "dict_pinyin.dat", "current-dictionary");

  fs::remove(documents() / "usr_dict.dat");
  EXPECT_FALSE(manager.isDateNew());
  manager.transferResources();
  EXPECT_TRUE(manager.isDateNew());
  EXPECT_EQ(readFile(documents() / "usr_dict.dat"), "seed-user-dictionary");
  EXPECT_EQ(readFile(documents() / "dict_pinyin.dat"), "current-dictionary");  // left alone

  // A missing system dictionary also asks for the install, which extracts it again.
  fs::remove(documents() / "dict_pinyin.dat");
  EXPECT_FALSE(manager.isDateNew());
  manager.transferResources();
  EXPECT_TRUE(manager.isDateNew());
  EXPECT_EQ(readFile(documents() / "dict_pinyin.dat"), dictV1());
}

TEST_F(KLResourceManagerInstallTest, MissingArchiveKeepsTheOldVersion) {
  KLResourceManager manager;
  manager.transferResources();
  fs::remove(bundleDir_ / "datfile.zip");
  setBundleVersion("2.0");

  manager.transferResources();

  EXPECT_FALSE(manager.isDateNew());
  EXPECT_EQ(SettingsStore::standard()->stringForKey("dat_vison"), "1.0");
  EXPECT_EQ(readFile(documents() / "dict_pinyin.dat"), dictV1());
}

TEST_F(KLResourceManagerInstallTest, MissingSeedIsLoggedAndStaysMissing) {
  fs::remove(bundleDir_ / "usr_dict.dat");
  KLResourceManager manager;
  manager.transferResources();
  EXPECT_FALSE(FileManager::fileExists(documents() / "usr_dict.dat"));
  EXPECT_FALSE(manager.isDateNew());
  EXPECT_FALSE(KLResourceManager::copyFile(bundleDir_ / "usr_dict.dat", documents() / "x"));
}

TEST_F(KLResourceManagerInstallTest, ArchiveEntriesWithPathsAreSkipped) {
  writeZip(bundleDir_ / "datfile.zip", {{"../evil", "outside"},
                                        {"/tmp/absolute-evil", "outside"},
                                        {"sub/dir.dat", "nested"},
                                        {"back\\slash", "nested"},
                                        {"dict_pinyin.dat", dictV1()}});
  KLResourceManager manager;
  manager.transferResources();

  EXPECT_TRUE(manager.isDateNew());
  EXPECT_EQ(readFile(documents() / "dict_pinyin.dat"), dictV1());
  EXPECT_FALSE(fs::exists(documents().parent_path() / "evil"));
  EXPECT_FALSE(fs::exists(documents() / "sub"));
  EXPECT_FALSE(fs::exists(documents() / "back\\slash"));
}

TEST_F(KLResourceManagerInstallTest, DamagedEntryLeavesTheOldDictionary) {
  KLResourceManager manager;
  manager.transferResources();
  // A stored (uncompressed) entry whose bytes no longer match its checksum.
  std::string content(4096, 'x');
  zipFile zip = zipOpen64((bundleDir_ / "datfile.zip").c_str(), APPEND_STATUS_CREATE);
  zip_fileinfo info{};
  ASSERT_EQ(zipOpenNewFileInZip64(zip, "dict_pinyin.dat", &info, nullptr, 0, nullptr, 0, nullptr, 0,
                                  0, 0),
            ZIP_OK);
  zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size()));
  zipCloseFileInZip(zip);
  zipClose(zip, nullptr);
  std::string bytes = readFile(bundleDir_ / "datfile.zip");
  bytes[bytes.find(content) + 2000] = 'y';
  writeFile(bundleDir_ / "datfile.zip", bytes);
  setBundleVersion("2.0");

  manager.transferResources();

  EXPECT_EQ(readFile(documents() / "dict_pinyin.dat"), dictV1());
  EXPECT_EQ(SettingsStore::standard()->stringForKey("dat_vison"), "1.0");
  EXPECT_EQ(FileManager::contentsOfDirectory(documents()).size(), 4u);  // no temporary left
}

TEST_F(KLResourceManagerInstallTest, FailedCopyLeavesNothing) {
  fs::create_directories(bundleDir_ / "folder");
  EXPECT_FALSE(KLResourceManager::copyFile(bundleDir_ / "folder", documents() / "copy"));
  EXPECT_TRUE(FileManager::contentsOfDirectory(documents()).empty());
}

TEST_F(KLResourceManagerInstallTest, OneSharedInstanceAcrossThreads) {
  std::shared_ptr<KLResourceManager> a, b;
  std::thread first([&] { a = KLResourceManager::sharedManager(); });
  std::thread second([&] { b = KLResourceManager::sharedManager(); });
  first.join();
  second.join();
  EXPECT_EQ(a, b);
}

TEST_F(KLResourceManagerInstallTest, CorruptArchiveFailsWithoutPartialFile) {
  writeFile(bundleDir_ / "datfile.zip", "PK\x03\x04 this is not a zip archive");
  KLResourceManager manager;
  manager.transferResources();
  EXPECT_FALSE(manager.isDateNew());
  EXPECT_FALSE(SettingsStore::standard()->stringForKey("dat_vison"));
  EXPECT_FALSE(FileManager::fileExists(documents() / "dict_pinyin.dat"));
}

// A zip archive whose entries are stored as they are; the bytes of `damaged` no longer
// match its checksum.
void writeZipWithDamagedEntry(const fs::path& path,
                              const std::vector<std::pair<std::string, std::string>>& entries,
                              const std::string& damaged) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  for (const auto& [name, content] : entries) {
    zip_fileinfo info{};
    ASSERT_EQ(
        zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0),
        ZIP_OK);
    zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size()));
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
  std::string bytes = readFile(path);
  const auto at = bytes.find(damaged);
  ASSERT_NE(at, std::string::npos);
  bytes[at + damaged.size() / 2] ^= 0x55;
  writeFile(path, bytes);
}

// The data files and whatever else lies in the documents directory, hidden files too.
// The files of a folder, but for the lock the user dictionary's saves take (no install's).
std::vector<std::string> folderContents(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename() != ".usr_dict.dat.lock") names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

const std::vector<std::string> kInstalled = {"dict_pinyin.dat", "first_letter_cache",
                                             "number_frequency.db", "usr_dict.dat"};

// A killed install leaves its temporary behind; the next install clears what earlier ones
// left (under the old per-process names too), so kills cannot pile up copies.
TEST_F(KLResourceManagerInstallTest, LeftoversOfKilledInstallsDoNotPileUp) {
  const std::string big(1 << 20, 'd');
  for (const char* name :
       {".dict_pinyin.dat.tmp-4242-0", ".dict_pinyin.dat.tmp-4243-0", ".dict_pinyin.dat.tmp-4244-1",
        ".number_frequency.db.tmp-4242-1", ".usr_dict.dat.tmp-17-0", ".dict_pinyin.dat.installing",
        ".number_frequency.db.installing"}) {
    writeFile(documents() / name, big);
  }
  writeFile(documents() / ".not-ours", "kept");
  KLResourceManager manager;
  manager.transferResources();
  EXPECT_TRUE(manager.isDateNew());
  std::vector<std::string> expected = kInstalled;
  expected.insert(expected.begin(), ".not-ours");
  EXPECT_EQ(folderContents(documents()), expected);

  // A leftover beside a current install is cleared by the next install as well.
  writeFile(documents() / ".dict_pinyin.dat.installing", big);
  fs::remove(documents() / "usr_dict.dat");
  manager.transferResources();
  EXPECT_EQ(folderContents(documents()), expected);
}

// A program that saves its user dictionary while an install copies the bundle's in (the
// engine makes the file where it is missing) keeps it: the copy goes only where nothing stands.
TEST_F(KLResourceManagerInstallTest, AUserDictionarySavedDuringItsCopyIsKept) {
  bool saved = false;
  KLResourceManager manager;
  platform::LogCapture log(platform::LogLevel::Warning);
  manager.transferResources([this, &saved] {
    if (!saved && fs::exists(documents() / ".usr_dict.dat.installing")) {
      writeFile(documents() / "usr_dict.dat", "learned");
      saved = true;
    }
    return false;
  });
  EXPECT_TRUE(saved);
  EXPECT_EQ(readFile(documents() / "usr_dict.dat"), "learned");
  EXPECT_EQ(log.lines(), std::vector<std::string>{});
  EXPECT_TRUE(manager.isDateNew());
}

// A stop that turns true at the `after`-th time it is asked, and stays true; counts the asks.
struct StopAfter {
  int after;
  std::shared_ptr<int> asked = std::make_shared<int>(0);
  std::function<bool()> predicate() const {
    return [after = after, asked = asked] { return ++*asked > after; };
  }
};

// The program may be asked to end at any moment of an install: stopped between files, between
// chunks of a copy or of an extraction, it says nothing and leaves no temporary, no version
// without its dictionary and no part of a file; the next install finishes it, in silence.
TEST_F(KLResourceManagerInstallTest, AnInstallStoppedAnywhereIsFinishedByTheNext) {
  // A seed of several chunks, so that stops fall inside a copy.
  const std::string frequencies(300u << 10, 'n');
  writeFile(bundleDir_ / "number_frequency.db", frequencies);
  bool ranThrough = false;
  for (int after = 0; !ranThrough && after < 100; ++after) {
    SCOPED_TRACE("stopped at ask " + std::to_string(after));
    platform::TemporaryHome home;
    KLResourceManager manager;
    StopAfter stop{after};
    {
      platform::LogCapture log(platform::LogLevel::Warning);
      manager.transferResources(stop.predicate());
      EXPECT_EQ(log.lines(), std::vector<std::string>{});
    }
    ranThrough = *stop.asked <= after;
    const std::vector<std::string> left = folderContents(documents());
    for (const std::string& name : left) {
      EXPECT_NE(name.front(), '.') << name;
      const auto source = name == "dict_pinyin.dat" ? dictV1() : readFile(bundleDir_ / name);
      EXPECT_EQ(readFile(documents() / name), source) << name;
    }
    if (std::find(left.begin(), left.end(), "dict_pinyin.dat") == left.end()) {
      EXPECT_FALSE(SettingsStore::standard()->stringForKey("dat_vison"));
    }
    EXPECT_EQ(manager.isDateNew(), ranThrough);

    platform::LogCapture log(platform::LogLevel::Warning);
    KLResourceManager next;
    if (!next.isDateNew()) next.transferResources();
    EXPECT_TRUE(next.isDateNew());
    EXPECT_EQ(log.lines(), std::vector<std::string>{});
    EXPECT_EQ(folderContents(documents()), kInstalled);
    EXPECT_EQ(readFile(documents() / "number_frequency.db"), frequencies);
  }
  EXPECT_TRUE(ranThrough);
}

// A copy or an extraction stopped between any two chunks leaves the targets as they were and
// no temporary, and says nothing.
TEST_F(KLResourceManagerInstallTest, AStoppedCopyOrExtractionChangesNothing) {
  const fs::path into = home_.path() / "into";
  fs::create_directories(into);
  const std::string big(200u << 10, 's');
  writeFile(bundleDir_ / "source", big);
  writeZip(bundleDir_ / "two.zip", {{"a", big}, {"b", big}});
  KLExtractOptions options;
  options.names = {"a", "b"};
  options.check = [](std::string_view, const fs::path&) { return true; };
  for (int after = 0;; ++after) {
    SCOPED_TRACE("stopped at ask " + std::to_string(after));
    for (const char* name : {"a", "b", "target"}) writeFile(into / name, "old");
    platform::LogCapture log(platform::LogLevel::Warning);
    StopAfter copyStop{after};
    const bool copied = KLResourceManager::copyFile(bundleDir_ / "source", into / "target", false,
                                                    copyStop.predicate());
    options.stop = StopAfter{after}.predicate();
    const bool extracted = KLResourceManager::extractArchive(bundleDir_ / "two.zip", into, options);
    EXPECT_EQ(log.lines(), std::vector<std::string>{});
    EXPECT_EQ(folderContents(into), (std::vector<std::string>{"a", "b", "target"}));
    EXPECT_EQ(readFile(into / "target"), copied ? big : "old");
    for (const char* name : {"a", "b"}) EXPECT_EQ(readFile(into / name), extracted ? big : "old");
    if (copied && extracted) break;
    ASSERT_LT(after, 100);
  }
}

// All or nothing: when one entry fails, none replaces its file.
TEST_F(KLResourceManagerInstallTest, AFailedEntryReplacesNothing) {
  writeFile(documents() / "dict_pinyin.dat", "working dictionary");
  const std::string damaged(4096, 'x');
  writeZipWithDamagedEntry(bundleDir_ / "two.zip",
                           {{"dict_pinyin.dat", "new dictionary"}, {"second.dat", damaged}},
                           damaged);
  KLExtractOptions options;
  options.names = {"dict_pinyin.dat", "second.dat"};
  options.check = [](std::string_view, const fs::path&) { return true; };

  EXPECT_FALSE(KLResourceManager::extractArchive(bundleDir_ / "two.zip", documents(), options));
  EXPECT_EQ(readFile(documents() / "dict_pinyin.dat"), "working dictionary");
  EXPECT_EQ(folderContents(documents()), std::vector<std::string>{"dict_pinyin.dat"});

  // The same archive without the damage installs both.
  writeZip(bundleDir_ / "two.zip", {{"dict_pinyin.dat", "new dictionary"}, {"second.dat", "b"}});
  EXPECT_TRUE(KLResourceManager::extractArchive(bundleDir_ / "two.zip", documents(), options));
  EXPECT_EQ(readFile(documents() / "dict_pinyin.dat"), "new dictionary");
  EXPECT_EQ(readFile(documents() / "second.dat"), "b");
}

// A small archive can unpack to a huge file: the install stops at a size that fits the
// shipped data, before writing, and records no version.
TEST_F(KLResourceManagerInstallTest, AnArchiveThatUnpacksTooBigInstallsNothing) {
  writeZip(bundleDir_ / "datfile.zip", {{"dict_pinyin.dat", std::string((65u << 20), '\0')}});
  ASSERT_LT(fs::file_size(bundleDir_ / "datfile.zip"), 1u << 20);
  KLResourceManager manager;
  manager.transferResources();
  EXPECT_FALSE(manager.isDateNew());
  EXPECT_FALSE(SettingsStore::standard()->stringForKey("dat_vison"));
  EXPECT_EQ(
      folderContents(documents()),
      (std::vector<std::string>{"first_letter_cache", "number_frequency.db", "usr_dict.dat"}));
}

TEST_F(KLResourceManagerInstallTest, ExtractionBounds) {
  writeZip(bundleDir_ / "a.zip", {{"a", std::string(100, 'a')}, {"b", std::string(100, 'b')}});
  const fs::path into = home_.path() / "into";
  fs::create_directories(into);
  const struct {
    const char* name;
    std::uintmax_t maxEntry;
    std::uintmax_t maxTotal;
    std::uintmax_t free;
    bool ok;
  } cases[] = {
      {"within every bound", 100, 200, 200, true},
      {"one entry too big", 99, 1000, 1000, false},
      {"all entries together too big", 100, 199, 1000, false},
      {"not enough free space", 100, 200, 199, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(into);
    fs::create_directories(into);
    KLExtractOptions options;
    options.names = {"a", "b"};
    options.maxEntryBytes = c.maxEntry;
    options.maxTotalBytes = c.maxTotal;
    options.freeSpace = [&c](const fs::path&) { return c.free; };
    options.check = [](std::string_view, const fs::path&) { return true; };
    EXPECT_EQ(KLResourceManager::extractArchive(bundleDir_ / "a.zip", into, options), c.ok);
    const std::vector<std::string> written =
        c.ok ? std::vector<std::string>{"a", "b"} : std::vector<std::string>{};
    EXPECT_EQ(folderContents(into), written);
  }
}

// The archive installs the system dictionary and nothing else: an entry named like the
// user's own files cannot replace them.
TEST_F(KLResourceManagerInstallTest, OnlyTheSystemDictionaryIsInstalled) {
  writeFile(documents() / "usr_dict.dat", "learned-words");
  writeZip(bundleDir_ / "datfile.zip", {{"usr_dict.dat", "replaced"},
                                        {"number_frequency.db", "replaced"},
                                        {"user_word.sqlite", "replaced"},
                                        {"dict_pinyin.dat", dictV1()},
                                        {"readme.txt", "extra"}});
  platform::LogCapture log;
  KLResourceManager manager;
  manager.transferResources();
  EXPECT_TRUE(manager.isDateNew());
  EXPECT_EQ(readFile(documents() / "usr_dict.dat"), "learned-words");
  EXPECT_EQ(readFile(documents() / "number_frequency.db"), "nine-key-db");
  EXPECT_EQ(readFile(documents() / "dict_pinyin.dat"), dictV1());
  EXPECT_EQ(folderContents(documents()), kInstalled);
  EXPECT_TRUE(log.contains("skipped: usr_dict.dat"));
  EXPECT_TRUE(log.contains("skipped: readme.txt"));
}

// A new dictionary must load in the engine before it replaces the working one; the
// check leaves a running decoder as it was.
TEST_F(KLResourceManagerInstallTest, ADictionaryTheEngineCannotLoadIsNotInstalled) {
  KLResourceManager::sharedManager()->transferResources();
  writeFile(documents() / "usr_dict.dat", "");  // the fixture's seed is no user dictionary
  ASSERT_TRUE(KLEngineDecoder::open());
  setBundleVersion("2.0");
  std::string truncated = dictV2().substr(0, dictV2().size() / 2);
  for (const std::string& bad : {std::string("not a dictionary at all"), truncated}) {
    writeZip(bundleDir_ / "datfile.zip", {{"dict_pinyin.dat", bad}});
    KLResourceManager::sharedManager()->transferResources();
    EXPECT_FALSE(KLResourceManager::sharedManager()->isDateNew());
    EXPECT_EQ(SettingsStore::standard()->stringForKey("dat_vison"), "1.0");
    EXPECT_EQ(readFile(documents() / "dict_pinyin.dat"), dictV1());
    EXPECT_EQ(folderContents(documents()), kInstalled);
  }
  {
    engine::ImLock lock;
    EXPECT_TRUE(KLEngineDecoder::isReady());
    EXPECT_GT(im_search("nihao", 5), 0u);
  }
  writeZip(bundleDir_ / "datfile.zip", {{"dict_pinyin.dat", dictV2()}});
  KLResourceManager::sharedManager()->transferResources();
  EXPECT_TRUE(KLResourceManager::sharedManager()->isDateNew());
  EXPECT_EQ(readFile(documents() / "dict_pinyin.dat"), dictV2());
  EXPECT_TRUE(KLEngineDecoder::isReady());
  KLEngineDecoder::close();
}

// An install asked for while one runs is refused at once, from another thread as from the
// running install's own (its check opens the engine, which asks for the dictionary again when
// the working one does not load), and the running install's temporary is left alone.
TEST_F(KLResourceManagerInstallTest, AnInstallAskedForWhileOneRunsIsRefused) {
  KLResourceManager::sharedManager()->transferResources();
  writeFile(documents() / "usr_dict.dat", "");
  platform::LogCapture log;

  // Another thread: the running install waits in its check for the engine, held here.
  setBundleVersion("2.0");
  writeZip(bundleDir_ / "datfile.zip", {{"dict_pinyin.dat", dictV2()}});
  const fs::path temporary = documents() / ".dict_pinyin.dat.installing";
  std::optional<engine::ImLock> engine;
  engine.emplace();
  std::thread install([] { KLResourceManager::sharedManager()->transferResources(); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(temporary) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  ASSERT_TRUE(fs::exists(temporary)) << "the install never started";
  EXPECT_EQ(KLResourceManager::sharedManager()->installAgain("dict_pinyin.dat"), std::nullopt);
  EXPECT_TRUE(fs::exists(temporary));
  engine.reset();
  install.join();
  EXPECT_TRUE(KLResourceManager::sharedManager()->isDateNew());
  EXPECT_EQ(readFile(documents() / "dict_pinyin.dat"), dictV2());

  // The same thread: the check reopens the working dictionary, which no longer loads.
  ASSERT_TRUE(KLEngineDecoder::open());
  writeFile(documents() / "dict_pinyin.dat", "damaged");
  setBundleVersion("3.0");
  writeZip(bundleDir_ / "datfile.zip", {{"dict_pinyin.dat", dictV1()}});
  KLResourceManager::sharedManager()->transferResources();
  EXPECT_TRUE(KLResourceManager::sharedManager()->isDateNew());
  EXPECT_EQ(readFile(documents() / "dict_pinyin.dat"), dictV1());
  EXPECT_TRUE(KLEngineDecoder::open());
  KLEngineDecoder::close();

  const auto lines = log.lines();
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find("leftover"), std::string::npos) << line;
    EXPECT_EQ(line.find("Chinese input is off"), std::string::npos) << line;
    EXPECT_EQ(line.find("failed"), std::string::npos) << line;
  }
}

// Another program's install holds the lock and does not go on (stopped, or hung): an install
// waits for it a bounded time, then goes on with what is there, said in one line; the decoder
// reads the bundle's dictionary meanwhile, quietly. A damaged user dictionary found then is
// left for a later start, and learning with it, not turned off. Once the lock is free again
// the install runs as before. The lock is another descriptor's, as another process's would be.
TEST_F(KLResourceManagerInstallTest, AnInstallHeldByAStoppedProgramHoldsNoOther) {
  writeFile(bundleDir_ / "dict_pinyin.dat", dictV1());
  const int held = ::open(documents().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  auto manager = KLResourceManager::sharedManager();
  {
    platform::LogCapture log(platform::LogLevel::Warning);
    manager->transferResources();
    EXPECT_TRUE(manager->installDeferred());
    EXPECT_FALSE(manager->isDateNew());
    EXPECT_EQ(FileManager::contentsOfDirectory(documents()), std::vector<std::string>{});
    EXPECT_EQ(manager->pinyinDictPath(), (bundleDir_ / "dict_pinyin.dat").string());
    EXPECT_EQ(manager->numberPinyinDBPath(), (bundleDir_ / "number_frequency.db").string());
    EXPECT_EQ(manager->userDictPath(), (documents() / "usr_dict.dat").string());
    // Said once, however often the keyboard appears meanwhile.
    manager->transferResources();
    EXPECT_TRUE(KLEngineDecoder::open());
    KLEngineDecoder::close();
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("another program's install holds"));
  }
  ::close(held);
  manager->transferResources();
  EXPECT_FALSE(manager->installDeferred());
  EXPECT_TRUE(manager->isDateNew());
  EXPECT_EQ(manager->pinyinDictPath(), (documents() / "dict_pinyin.dat").string());

  // A damaged user dictionary while another install runs: kept for later, learning with it.
  writeFile(documents() / "usr_dict.dat", std::string(1000, 'Z'));
  const int again = ::open(documents().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::flock(again, LOCK_EX), 0);
  {
    platform::LogCapture log(platform::LogLevel::Warning);
    EXPECT_TRUE(KLEngineDecoder::open());
    KLEngineDecoder::close();
    EXPECT_FALSE(log.contains("learning is off"));
    EXPECT_TRUE(log.contains("an install runs"));
    EXPECT_EQ(readFile(documents() / "usr_dict.dat"), std::string(1000, 'Z'));
  }
  ::close(again);
  platform::LogCapture log(platform::LogLevel::Warning);
  EXPECT_TRUE(KLEngineDecoder::open());
  KLEngineDecoder::close();
  EXPECT_TRUE(log.contains("kept aside as")) << ::testing::PrintToString(log.lines());
}

TEST_F(KLResourceManagerInstallTest, FullAccessFollowsTheContainer) {
  EXPECT_FALSE(KLResourceManager::isOpenAccessGranted());  // no container yet
  platform::Environment::setFullAccess(true);
  EXPECT_TRUE(KLResourceManager::isOpenAccessGranted());
  platform::Environment::setFullAccess(false);
  EXPECT_FALSE(KLResourceManager::isOpenAccessGranted());  // nothing cached
  platform::Environment::setFullAccess(true);
  EXPECT_TRUE(KLResourceManager::isOpenAccessGranted());
}

using KLResourceManagerTablesTest = ResourceFixture;

TEST_F(KLResourceManagerTablesTest, SyllableTableFromTheBundle) {
  KLResourceManager manager;
  EXPECT_EQ(manager.pinyinNumbers(), nullptr);  // not shipped yet: tried again later

  PlistValue::Array n{PlistValue(PlistValue::Dictionary{{"na", "62"}}),
                      PlistValue(PlistValue::Dictionary{{"nai", "624"}})};
  PlistValue::Dictionary table{{"n", n}};
  ASSERT_TRUE(
      platform::PropertyList::writeFile(bundleDir_ / "pinyin_number.plist", PlistValue(table)));
  auto numbers = manager.pinyinNumbers();
  ASSERT_TRUE(numbers);
  EXPECT_EQ(numbers->at("n"), (std::vector<KLSyllableDigits>{{"na", "62"}, {"nai", "624"}}));
  EXPECT_EQ(manager.pinyinNumbers(), numbers);  // loaded once
}

TEST(KLResourceManagerPinyinTest, KeypadTables) {
  const auto& keys = KLResourceManager::numberChars();
  ASSERT_EQ(keys.size(), 8u);
  EXPECT_EQ(keys.begin()->first, 2);
  EXPECT_EQ(keys.rbegin()->first, 9);
  EXPECT_EQ(keys.at(7), (std::vector<std::string>{"p", "q", "r", "s"}));
  EXPECT_EQ(keys.at(9), (std::vector<std::string>{"w", "x", "y", "z"}));
  // The letter-to-digit conversion is the inverse of the keypad table.
  for (const auto& [digit, letters] : keys)
    for (const auto& letter : letters)
      EXPECT_EQ(KLResourceManager::numberOfPinyin(letter), std::to_string(digit));

  struct Case {
    const char* letters;
    const char* digits;
  };
  const Case cases[] = {{"nihao", "64426"}, {"ni'hao", "64426"}, {"NiHao", "426"},
                        {"", ""},           {"a b9", "22"},      {"你好", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(KLResourceManager::numberOfPinyin(c.letters), c.digits) << c.letters;
  EXPECT_FALSE(KLResourceManager::isAPinyin("ni"));
}

TEST(KLResourceManagerPinyinTest, PolyphoneListShape) {
  const auto& list = KLResourceManager::duoyinziWhiteList();
  ASSERT_EQ(list.size(), 216u);
  std::map<std::size_t, int> byLength;
  for (const auto& [word, pinyin] : list) {
    std::size_t characters = word.size() / 3;  // all listed hanzi are 3-byte UTF-8
    ++byLength[characters];
    EXPECT_EQ(Separator::segmentCount(pinyin), characters) << word;
    EXPECT_EQ(pinyin.find_first_not_of("abcdefghijklmnopqrstuvwxyz'"), std::string::npos) << word;
  }
  EXPECT_EQ(byLength, (std::map<std::size_t, int>{{2, 175}, {3, 29}, {4, 12}}));
  const std::pair<const char*, const char*> given[] = {{"睡着", "shui'zhao"},
                                                       {"着急", "zhao'ji"},
                                                       {"着重", "zhuo'zhong"},
                                                       {"了解", "liao'jie"},
                                                       {"一目了然", "yi'mu'liao'ran"},
                                                       {"成都", "cheng'du"},
                                                       {"会计", "kuai'ji"},
                                                       {"大夫", "dai'fu"},
                                                       {"重温", "chong'wen"},
                                                       {"行情", "hang'qing"},
                                                       {"薄荷糖", "bo'he'tang"},
                                                       {"朝九晚五", "zhao'jiu'wan'wu"},
                                                       {"柏拉图", "bo'la'tu"}};
  for (const auto& [word, pinyin] : given) EXPECT_EQ(list.at(word), pinyin) << word;
}

// A converter whose readings put the list to the test: 着 reads zhe first.
class KLResourceManagerHanziTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto converter = std::make_shared<HanziToPinyin>();
    ASSERT_TRUE(converter->parse(
        "pavona-hanzi-pinyin\t1\n"
        "C\t睡\tshui\nC\t着\tzhe zhao zhuo\nC\t觉\tjue jiao\nC\t你\tni\nC\t好\thao\n"
        "C\t银\tyin\nC\t行\txing hang\n"
        "P\t银行\tyin'hang\n"));
    HanziToPinyin::setShared(converter);
  }
  void TearDown() override { HanziToPinyin::setShared(nullptr); }
  platform::TemporaryHome home_;
  KLResourceManager manager_;
};

TEST_F(KLResourceManagerHanziTest, PinyinOfHanzi) {
  EXPECT_EQ(manager_.pinyinOfHanzi("睡着"), "shui'zhao");       // from the list
  EXPECT_EQ(manager_.pinyinOfHanzi("睡着觉"), "shui'zhe'jue");  // not a key: converter
  EXPECT_EQ(manager_.pinyinOfHanzi("你好"), "ni'hao");          // trailing "'" cut
  EXPECT_EQ(manager_.pinyinOfHanzi("银行"), "yin'hang");        // phrase table
  EXPECT_EQ(manager_.pinyinOfHanzi("你A"), "ni'A");             // no reading: passed through
  EXPECT_EQ(manager_.pinyinOfHanzi(""), "");
}

TEST_F(KLResourceManagerHanziTest, PinyinArrayOfHanzi) {
  EXPECT_EQ(manager_.pinyinArrayOfHanzi("着"), (std::vector<std::string>{"zhe", "zhao", "zhuo"}));
  EXPECT_EQ(manager_.pinyinArrayOfHanzi("睡着"),
            (std::vector<std::string>{"shui'zhe", "shui'zhao", "shui'zhuo"}));  // no list
  EXPECT_EQ(manager_.pinyinArrayOfHanzi("银行"),
            (std::vector<std::string>{"yin'hang", "yin'xing"}));
  // Many polyphones: bounded.
  std::string many;
  for (int i = 0; i < 12; ++i) many += "着";
  EXPECT_EQ(manager_.pinyinArrayOfHanzi(many).size(), HanziToPinyin::kMaxCombinations);
}

TEST(HanziToPinyinTest, RejectsWrongTagOrVersion) {
  HanziToPinyin converter;
  EXPECT_FALSE(converter.parse("pavona-hanzi-pinyin\t2\nC\t你\tni\n"));
  EXPECT_FALSE(converter.parse("C\t你\tni\n"));
  EXPECT_FALSE(converter.loaded());
  EXPECT_TRUE(converter.parse("pavona-hanzi-pinyin\t1\nC\t你\nbad line\nC\t你\tni\n"));
  EXPECT_EQ(converter.toPinyinString("你", "'"), "ni'");
}

// Lines of one character add up in file order, a phrase given twice reads as its last line,
// whatever the order of the lines; keys that begin other keys stay apart.
TEST(HanziToPinyinTest, RepeatedAndOverlappingEntries) {
  HanziToPinyin converter;
  ASSERT_TRUE(
      converter.parse("pavona-hanzi-pinyin\t1\n"
                      "P\t银行家\tyin'hang'jia\n"
                      "C\t长\tchang\n"
                      "C\t行\txing\n"
                      "P\t银行\tyin'xing\n"
                      "C\t长\tzhang  chang\n"
                      "C\t银\tyin\n"
                      "P\t银行\tyin'hang\n"
                      "C\t空\t \n"));
  struct Case {
    const char* text;
    const char* string;
    std::vector<std::string> array;
  };
  const Case cases[] = {
      {"长", "chang", {"chang", "zhang"}},
      {"银行", "yin'hang", {"yin'hang", "yin'xing"}},
      {"银行家", "yin'hang'jia", {"yin'hang'jia", "yin'xing'家"}},
      {"银银行", "yin'yin'hang", {"yin'yin'hang", "yin'yin'xing"}},
      {"空", "空", {"空"}},
      {"x长", "xchang", {"xchang", "xzhang"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string string = converter.toPinyinString(c.text, "'");
    if (!string.empty() && string.back() == '\'') string.pop_back();
    EXPECT_EQ(string, c.string);
    EXPECT_EQ(converter.toPinyinArray(c.text, "'"), c.array);
  }
}

}  // namespace
}  // namespace pavona

namespace pavona {
namespace {

// The tables the build ships, read by the same loaders the keyboard uses.
TEST(KLResourceManagerShippedTest, SyllableTableAndHanziTables) {
  platform::TemporaryHome home;
  platform::Bundle::setMain(std::make_shared<platform::Bundle>(PAVONA_BUNDLE_DIR));
  HanziToPinyin::setShared(nullptr);
  KLResourceManager manager;
  auto numbers = manager.pinyinNumbers();
  ASSERT_TRUE(numbers);
  size_t entries = 0;
  for (const auto& [letter, list] : *numbers) entries += list.size();
  EXPECT_EQ(entries, 413u);
  EXPECT_EQ(numbers->at("x").front(), (KLSyllableDigits{"xi", "94"}));

  EXPECT_EQ(manager.pinyinOfHanzi("你好"), "ni'hao");
  EXPECT_EQ(manager.pinyinOfHanzi("睡着"), "shui'zhao");
  EXPECT_EQ(manager.pinyinOfHanzi("柏拉图"), "bo'la'tu");
  auto readings = manager.pinyinArrayOfHanzi("长");
  EXPECT_NE(std::find(readings.begin(), readings.end(), "chang"), readings.end());
  EXPECT_NE(std::find(readings.begin(), readings.end(), "zhang"), readings.end());
  HanziToPinyin::setShared(nullptr);
  platform::Bundle::setMain(nullptr);
}

}  // namespace
}  // namespace pavona

namespace pavona {
namespace {

// Only the header of a PNG: enough for the image loader, which reads the size.
void writePngHeader(const std::filesystem::path& path, uint32_t width, uint32_t height) {
  std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) bytes += char((v >> shift) & 0xFF);
  bytes += std::string("\x08\x06\0\0\0", 5);
  std::ofstream(path, std::ios::binary) << bytes;
}

using KLResourceManagerImagesTest = ResourceFixture;

TEST_F(KLResourceManagerImagesTest, CapInsetsFromTheImageSize) {
  writePngHeader(bundleDir_ / "candidate_back@2x.png", 40, 60);      // 20 x 30 points
  writePngHeader(bundleDir_ / "candidate_six_back@3x.png", 60, 90);  // 20 x 30 at 3x only
  writePngHeader(bundleDir_ / "land_first_back@2x.png", 80, 160);    // 40 x 80
  writePngHeader(bundleDir_ / "first_candidate_ipad@2x.png", 40, 120);
  writePngHeader(bundleDir_ / "emoji_nonet_bg@2x.png", 40, 40);
  writePngHeader(bundleDir_ / "setting@2x.png", 48, 48);
  KLResourceManager manager;

  struct Case {
    platform::ImagePtr image;
    platform::EdgeInsets insets;
  };
  const Case cases[] = {
      {manager.candidateBackImage(), {14, 9, 14, 9}},
      {manager.candidateSixBackImage(), {0, 9, 0, 9}},
      {manager.firstLandCandidateBack(), {40, 19, 40.5, 19}},
      {manager.iPadLogoCandidateBack(), {50, 9, 5, 9}},
      {manager.emojiAlertViewBg(), {4, 4, 4, 4}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.image);
    SCOPED_TRACE(c.image->name());
    EXPECT_EQ(c.image->capInsets(), c.insets);
  }
  EXPECT_EQ(manager.candidateSixBackImage()->scale(), 3);  // the other scale when 2x is missing
  auto setting = manager.settingImage();
  ASSERT_TRUE(setting);
  EXPECT_FALSE(setting->resizable());
  EXPECT_EQ(setting->size().width, 24);
}

TEST_F(KLResourceManagerImagesTest, CachedUntilReplaced) {
  KLResourceManager manager;
  EXPECT_EQ(manager.candidateBackImage(), nullptr);  // missing: nothing cached
  writePngHeader(bundleDir_ / "candidate_back@2x.png", 40, 60);
  auto first = manager.candidateBackImage();
  ASSERT_TRUE(first);
  EXPECT_EQ(manager.candidateBackImage(), first);

  auto other = platform::Image::named("candidate_back");
  manager.setCandidateBackImage(other);
  EXPECT_EQ(manager.candidateBackImage(), other);
  manager.setCandidateBackImage(nullptr);
  auto reloaded = manager.candidateBackImage();
  EXPECT_NE(reloaded, other);
  EXPECT_EQ(reloaded->capInsets(), (platform::EdgeInsets{14, 9, 14, 9}));

  writeFile(bundleDir_ / "promotion@2x.png", "not a png");
  EXPECT_EQ(manager.promotionIcon(), nullptr);

  EXPECT_EQ(manager.bigFont(), manager.bigFont());
  EXPECT_EQ(manager.bigFont()->name, "HelveticaNeue-Light");
  EXPECT_EQ(manager.bigFont()->pointSize, 17);
  EXPECT_EQ(manager.smallFont()->pointSize, 16);
}

// The install with the data the build ships.
TEST(KLResourceManagerShippedTest, InstallFromTheBundle) {
  platform::TemporaryHome home;
  platform::Bundle::setMain(std::make_shared<platform::Bundle>(PAVONA_BUNDLE_DIR));
  KLResourceManager manager;
  manager.transferResources();
  EXPECT_TRUE(manager.isDateNew());
  fs::path bundle(PAVONA_BUNDLE_DIR);
  for (const char* name :
       {"dict_pinyin.dat", "usr_dict.dat", "number_frequency.db", "first_letter_cache"})
    EXPECT_EQ(readFile(FileManager::documentsDirectory() / name), readFile(bundle / name)) << name;
  platform::Bundle::setMain(nullptr);
}

// Every shipped image exists at both scales and leaves a stretchable middle.
TEST(KLResourceManagerShippedTest, SkinImages) {
  platform::TemporaryHome home;
  platform::Bundle::setMain(std::make_shared<platform::Bundle>(PAVONA_BUNDLE_DIR));
  for (int scale : {2, 3}) {
    platform::Environment::apply(scale == 3 ? platform::DeviceProfile::iPhone6Plus()
                                            : platform::DeviceProfile::iPhone5());
    platform::Image::clearCache();
    KLResourceManager manager;
    int count = 0;
#define PAVONA_CHECK_IMAGE(getter, setter, file, insets)                     \
  {                                                                          \
    SCOPED_TRACE(file);                                                      \
    auto image = manager.getter();                                           \
    ASSERT_TRUE(image);                                                      \
    EXPECT_EQ(image->scale(), scale);                                        \
    EXPECT_EQ(image->resizable(), KLCapInsets::insets != KLCapInsets::None); \
    platform::EdgeInsets in = image->capInsets();                            \
    EXPECT_LT(in.left + in.right, image->size().width);                      \
    EXPECT_LE(in.top + in.bottom, image->size().height + 0.5);               \
    ++count;                                                                 \
  }
    PAVONA_KL_SKIN_IMAGES(PAVONA_CHECK_IMAGE)
#undef PAVONA_CHECK_IMAGE
    EXPECT_EQ(count, 36);
  }
  platform::Environment::reset();
  platform::Image::clearCache();
  platform::Bundle::setMain(nullptr);
}

}  // namespace
}  // namespace pavona
