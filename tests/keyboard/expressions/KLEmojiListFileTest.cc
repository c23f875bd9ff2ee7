// The list files every keyboard updates: a writer stopped at each step of its write while
// other programs update the same list, then let go, loses nobody's change.
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "keyboard/expressions/KLEmojiListFile.h"
#include "keyboard/expressions/KLEmojiListUpdate.h"
#include "keyboard/expressions/KLEmojiModel.h"
#include "keyboard/expressions/KLEmojiWordView.h"
#include "platform/Base64.h"
#include "platform/FileManager.h"
#include "platform/PropertyList.h"
#include "platform/SaveSteps.h"
#include "platform/Screen.h"
#include "platform/SettingsStore.h"
#include "tests/platform/UiFixture.h"

namespace pavona {
namespace {

using namespace pavona::platform;
using Dictionary = PlistValue::Dictionary;
using Result = KLEmojiListFile::Result;

PlistValue item(int id, const std::string& content, const std::string& ctime) {
  return Dictionary{{"id", id}, {"content", content}, {"lock", "locked"}, {"ctime", ctime}};
}

KLEmojiModel reply(const std::string& text) { return KLEmojiModel::fromText(text).value(); }

// A reply of one item `id` (its text "t<id>", its tag `tag` when given).
std::string oneItem(int id, const std::string& group, const std::string& tag = {}) {
  return R"({"data":{")" + group + R"(":[{"id":)" + std::to_string(id) + R"(,"content":")" +
         Base64::encode("t" + std::to_string(id)) + R"(","ctime":")" + std::to_string(id) + '"' +
         (tag.empty() ? std::string() : R"(,"tag":")" + tag + '"') + "}]}}";
}

// One list and what each of three programs changes in it: a change, and whether a list holds
// it.
struct ListCase {
  const char* name;
  std::function<Dictionary()> seed;
  std::function<bool(Dictionary&, bool again, int program)> change;
  std::function<bool(const PlistValue&, int program)> holds;
};

std::vector<ListCase> lists() {
  // The emoji strings: the first and third programs merge a reply of an item of their own;
  // the second applies the pack's unlock flag.
  ListCase strings{"EmojiString_New.plist",
                   [] {
                     return Dictionary{
                         {"status", "locked"},
                         {"since", 5},
                         {"emoji", Dictionary{{"keys", PlistValue::Array{"1"}},
                                              {"strings", Dictionary{{"1", item(1, "a", "1")}}}}}};
                   },
                   [](Dictionary& list, bool again, int program) {
                     const auto& pack = KLEmojiListPack::emojiStrings();
                     if (program == 1) return KLEmojiListUpdate::unlock(list, pack);
                     return KLEmojiListUpdate::mergeReply(
                         list, reply(oneItem(10 + program, "emoji")), pack, !again);
                   },
                   [](const PlistValue& list, int program) {
                     if (program == 1) return list["status"] == PlistValue("unlocked");
                     return !list["emoji"]["strings"][std::to_string(10 + program)].isNull();
                   }};
  // The text pictures, each program's item in a group of its own (by its tag).
  static const std::vector<std::string> tags = {"热门", "情感", "节日"};
  ListCase pictures{
      "EmojiImage_New.plist",
      [] {
        Dictionary list{{"status", "locked"}, {"since", 1}};
        for (const std::string& group : KLEmojiListPack::textPictures().groups) {
          list[group] = Dictionary{{"keys", PlistValue::Array{}}, {"images", Dictionary{}}};
        }
        return list;
      },
      [](Dictionary& list, bool again, int program) {
        return KLEmojiListUpdate::mergeReply(list,
                                             reply(oneItem(20 + program, "emoji", tags[program])),
                                             KLEmojiListPack::textPictures(), !again);
      },
      [](const PlistValue& list, int program) {
        return !list[tags[program]]["images"][std::to_string(20 + program)].isNull();
      }};
  // The emoji words: the server's list grows newer with each program's reply (program k's
  // holds "new" in places 0 to k), so a later reply keeps the earlier ones' places.
  ListCase words{
      "EmojiWord_New.plist",
      [] {
        PlistValue::Array top;
        for (int i = 0; i < 3; ++i) top.push_back(item(i, "old", "1"));
        return Dictionary{{"top", top}, {"bottom", PlistValue::Array{item(9, "x", "1")}}};
      },
      [](Dictionary& list, bool again, int program) {
        std::string places;
        for (int i = 0; i <= program; ++i) {
          places += std::string(i > 0 ? "," : "") + R"({"id":)" + std::to_string(30 + i) +
                    R"(,"content":")" + Base64::encode("new") + R"(","lock":"locked","ctime":"1"})";
        }
        auto merged = KLEmojiWordView::mergeReply(
            PlistValue(list), reply(R"({"data":{"top":[)" + places + "]}}"), !again);
        if (!merged || merged->dictionary() == nullptr) return false;
        list = *merged->dictionary();
        return true;
      },
      [](const PlistValue& list, int program) {
        return list["top"][static_cast<std::size_t>(program)]["content"] == PlistValue("new");
      }};
  return {strings, pictures, words};
}

class KLEmojiListFileTest : public UiFixture {
 protected:
  KLEmojiListFileTest() {
    Environment::setFullAccess(true);
    SettingsStore::appGroup()->setBool(true, "emojistring");
    SettingsStore::appGroup()->synchronize();
  }
  // A failed check may leave a process stopped: it goes with the test (only those not reaped).
  ~KLEmojiListFileTest() override {
    for (const pid_t pid : started_) {
      if (::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
    }
  }

  static std::filesystem::path pathOf(const ListCase& list) {
    return FileManager::documentsDirectory() / list.name;
  }
  static PlistValue stored(const ListCase& list) {
    return PropertyList::readFile(pathOf(list)).value_or(PlistValue());
  }
  static Result update(const ListCase& list, int program) {
    return KLEmojiListFile::update(pathOf(list), [&list, program](Dictionary& now, bool again) {
      return list.change(now, again, program);
    });
  }
  // Program `program` updates the list in a process of its own, stopped (SIGSTOP) when its
  // write reaches `step`; the process ends with 0 when its update gave `expected`.
  pid_t start(const ListCase& list, int program, Result expected, std::string_view step = {}) {
    const pid_t pid = ::fork();
    if (pid != 0) {
      started_.push_back(pid);
      return pid;
    }
    // Stopped the first time only: a write laid anew passes the step again.
    SaveSteps::setHook([step, first = true](std::string_view, std::string_view at) mutable {
      if (at == step && first) {
        first = false;
        ::raise(SIGSTOP);
      }
    });
    ::_exit(update(list, program) == expected ? 0 : 1);
  }
  static bool stopped(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status);
  }
  bool endedWell(pid_t pid) {
    int status = 0;
    const bool ended = ::waitpid(pid, &status, 0) == pid;
    if (ended) std::erase(started_, pid);  // reaped: its number may be another's now
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  std::vector<pid_t> started_;

  void sweep(const ListCase& list) {
    for (const char* step : {"read", "merged", "written"}) {
      for (const int programs : {2, 3}) {
        SCOPED_TRACE(std::string(list.name) + " stopped at " + step + ", " +
                     std::to_string(programs) + " programs");
        // The others update while the stopped one holds the list's lock: each waits once and
        // leaves its change to its next update; the list is as it was.
        ASSERT_TRUE(PropertyList::writeFile(pathOf(list), PlistValue(list.seed())));
        const pid_t writer = start(list, 0, Result::Stored, step);
        ASSERT_TRUE(stopped(writer));
        std::vector<pid_t> others;
        for (int program = 1; program < programs; ++program)
          others.push_back(start(list, program, Result::Held));
        for (const pid_t other : others) EXPECT_TRUE(endedWell(other));
        EXPECT_EQ(stored(list), PlistValue(list.seed()));
        ::kill(writer, SIGCONT);
        EXPECT_TRUE(endedWell(writer));
        for (int program = 1; program < programs; ++program)
          EXPECT_EQ(update(list, program), Result::Stored);
        for (int program = 0; program < programs; ++program)
          EXPECT_TRUE(list.holds(stored(list), program)) << "program " << program;

        // The list replaced behind the lock (set aside and seeded anew, by a program that
        // does not take it) while the writer is stopped: the writer lays its change over the
        // list as it is now, not over the one it read.
        Dictionary replaced = list.seed();
        for (int program = 1; program < programs; ++program)
          ASSERT_TRUE(list.change(replaced, false, program));
        // (A newer word list holds the writer's change already: it has nothing to write.)
        const Result expected =
            list.holds(PlistValue(replaced), 0) ? Result::Unchanged : Result::Stored;
        ASSERT_TRUE(PropertyList::writeFile(pathOf(list), PlistValue(list.seed())));
        const pid_t again = start(list, 0, expected, step);
        ASSERT_TRUE(stopped(again));
        ASSERT_TRUE(PropertyList::writeFile(pathOf(list), PlistValue(replaced)));
        ::kill(again, SIGCONT);
        EXPECT_TRUE(endedWell(again));
        for (int program = 0; program < programs; ++program)
          EXPECT_TRUE(list.holds(stored(list), program)) << "program " << program;
      }
    }
  }
};

// One test per list keeps each within a few waits of two seconds.
TEST_F(KLEmojiListFileTest, EmojiStringsStoppedAtEveryStepLoseNoChange) { sweep(lists()[0]); }
TEST_F(KLEmojiListFileTest, TextPicturesStoppedAtEveryStepLoseNoChange) { sweep(lists()[1]); }
TEST_F(KLEmojiListFileTest, EmojiWordsStoppedAtEveryStepLoseNoChange) { sweep(lists()[2]); }

// No list, or none that reads, is never made by an update; a change that changes nothing
// writes nothing.
TEST_F(KLEmojiListFileTest, NothingIsWrittenWithoutAListOrAChange) {
  const ListCase list = lists()[0];
  EXPECT_EQ(update(list, 0), Result::NoList);
  EXPECT_FALSE(FileManager::fileExists(pathOf(list)));
  ASSERT_TRUE(FileManager::writeAtomically(pathOf(list), "not a list"));
  EXPECT_EQ(update(list, 0), Result::NoList);
  EXPECT_EQ(FileManager::contentsAtPath(pathOf(list)), "not a list");
  ASSERT_TRUE(PropertyList::writeFile(pathOf(list), PlistValue(list.seed())));
  EXPECT_EQ(update(list, 1), Result::Stored);
  const auto identity = FileManager::identityOf(pathOf(list));
  EXPECT_EQ(update(list, 1), Result::Unchanged);  // unlocked already
  EXPECT_EQ(FileManager::identityOf(pathOf(list)), identity);
}

}  // namespace
}  // namespace pavona
