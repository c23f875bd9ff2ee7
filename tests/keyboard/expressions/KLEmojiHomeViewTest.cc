#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "keyboard/expressions/KLEmojiHomeCell.h"
#include "keyboard/expressions/KLEmojiHomeView.h"
#include "keyboard/expressions/KLEmojiPageRegistry.h"
#include "keyboard/expressions/KLEmojiView.h"
#include "platform/FileManager.h"
#include "platform/LogCapture.h"
#include "platform/PropertyList.h"
#include "platform/SaveSteps.h"
#include "platform/TouchDriver.h"
#include "tests/keyboard/expressions/ExpressionTestSupport.h"

namespace pavona {
namespace {

using namespace pavona::platform;
using testing::RecordingPanel;

PlistValue item(const std::string& icon, const std::string& title) {
  return PlistValue::Dictionary{{"icon", icon}, {"title", title}};
}

std::vector<std::string> icons(const std::vector<KLEmojiHomeItemModel>& items) {
  std::vector<std::string> out;
  for (const auto& m : items) out.push_back(m.icon);
  return out;
}

class KLEmojiHomeViewTest : public UiFixture {
 protected:
  KLEmojiHomeViewTest() {
    Environment::apply(DeviceProfile::iPhone6());
    panel_ = std::make_shared<RecordingPanel>();
  }

  void writeList(PlistValue::Array history, PlistValue::Dictionary extra = {}) {
    PlistValue::Dictionary list = {
        {"History", std::move(history)},
        {"People", PlistValue::Array{item("😀", "笑"), item("😢", "哭"), item("😡", "怒")}},
        {"Nature", PlistValue::Array{item("🌸", "花")}},
        {"Objects", PlistValue::Array{}},
        {"Places", PlistValue::Array{item("🚗", "车")}},
        {"Symbols", PlistValue::Array{item("❤️", "心")}},
        {"Flags", PlistValue::Array{item("🏁", "旗")}},
    };
    for (auto& [k, v] : extra) list[k] = v;
    ASSERT_TRUE(PropertyList::writeFile(listPath(), list));
  }
  static std::filesystem::path listPath() {
    return FileManager::documentsDirectory() / "Emoji_New.plist";
  }

  std::shared_ptr<KLEmojiHomeView> openPage(double height = 218) {
    root_ = std::make_shared<View>(Rect{0, 0, 375, height});
    page_ = KLEmojiHomeView::create(Rect{0, 0, 375, height});
    page_->setDelegate(panel_);
    root_->addSubview(page_);
    root_->layoutIfNeeded();
    driver_ = std::make_unique<TouchDriver>(root_);
    return page_;
  }
  void selectGroup(int tag) { driver_->tap(*page_->leftNaviView().viewWithTag(tag)); }
  void tapItem(int index) { ASSERT_TRUE(driver_->tapItem(page_->collectionView(), {0, index})); }

  std::vector<std::string> storedHistory() {
    auto stored = PropertyList::readFile(listPath());
    if (!stored || (*stored)["History"].array() == nullptr) return {};
    std::vector<std::string> out;
    for (const auto& entry : *(*stored)["History"].array()) {
      out.push_back(KLEmojiHomeItemModel::fromItem(entry).icon);
    }
    return out;
  }

  // The journals and the other names beside the list, the list and its lock left out.
  static std::vector<std::string> beside() {
    std::vector<std::string> names = FileManager::contentsOfDirectory(listPath().parent_path());
    std::erase_if(names, [](const std::string& name) {
      return name == "Emoji_New.plist" || name == ".Emoji_New.plist.lock";
    });
    return names;
  }

  std::shared_ptr<RecordingPanel> panel_;
  std::shared_ptr<View> root_;
  std::shared_ptr<KLEmojiHomeView> page_;
  std::unique_ptr<TouchDriver> driver_;
};

TEST_F(KLEmojiHomeViewTest, TheHostMakesItByClassName) {
  EXPECT_TRUE(KLEmojiPageRegistry::isRegistered("KLEmojiHomeView"));
  auto host = KLEmojiView::emojiView();
  host->setFrame(Rect{0, 0, 375, 258}, false);
  EXPECT_NE(dynamic_cast<KLEmojiHomeView*>(host->emojiHomeView().get()), nullptr);
}

TEST_F(KLEmojiHomeViewTest, OpensOnPeopleWithFiveEmptyCellsAfterEveryGroup) {
  writeList({item("🌸", "花")});
  auto page = openPage();
  EXPECT_EQ(page->currentGroupName(), "People");
  auto* people = dynamic_cast<Button*>(page->leftNaviView().viewWithTag(2));
  ASSERT_NE(people, nullptr);
  EXPECT_TRUE(people->isSelected());
  EXPECT_EQ(page->collectionView().contentOffset(), (Point{0, 0}));
  EXPECT_EQ(page->collectionView().numberOfItems(0), 8);
  EXPECT_EQ(icons(page->groupItems("People")),
            (std::vector<std::string>{"😀", "😢", "😡", "", "", "", "", ""}));
  EXPECT_EQ(page->groupItems("Objects").size(), 5u);
  EXPECT_EQ(page->groupItems("Flags").size(), 6u);  // loaded though no button shows it
  auto cells = page->collectionView().visibleCells();
  ASSERT_GE(cells.size(), 4u);
  auto* last = dynamic_cast<KLEmojiHomeCell*>(cells[3].get());
  EXPECT_EQ(last->emojiLabel().text(), "");
  EXPECT_EQ(last->titleLabel().text(), "");
  EXPECT_EQ(dynamic_cast<KLEmojiHomeCell*>(cells[0].get())->emojiLabel().text(), "😀");
}

TEST_F(KLEmojiHomeViewTest, NavigationButtonsAreCentredInTheColumn) {
  for (auto [height, firstY] : {std::pair{216.0, 7.5}, std::pair{300.0, 47.5}}) {
    SCOPED_TRACE(height);
    auto page = openPage(height);
    EXPECT_EQ(page->leftNaviView().contentSize().height, std::max(height, 220.0));
    for (int tag = 1; tag <= 6; ++tag) {
      EXPECT_EQ(page->leftNaviView().viewWithTag(tag)->frame(),
                (Rect{0, firstY + 35 * (tag - 1), 37, 30}));
    }
  }
}

TEST_F(KLEmojiHomeViewTest, TapsInsertAndMoveToTheFrontOfHistory) {
  writeList({item("🚗", "车"), item("😀", "笑")});
  auto page = openPage();
  tapItem(1);  // 😢
  tapItem(0);  // 😀, already in the History
  tapItem(4);  // an empty cell: nothing
  EXPECT_EQ(panel_->inserted, (std::vector<std::string>{"😢", "😀"}));
  EXPECT_EQ(icons(page->groupItems("History")),
            (std::vector<std::string>{"😀", "😢", "🚗", "", "", "", "", ""}));

  selectGroup(1);
  EXPECT_EQ(icons(page->historyArray()), icons(page->groupItems("History")));
  // A tap in History inserts what the cell shows and moves it, while the grid stays put.
  tapItem(2);  // 🚗
  EXPECT_EQ(panel_->inserted.back(), "🚗");
  EXPECT_EQ(icons(page->groupItems("History"))[0], "🚗");
  EXPECT_EQ(icons(page->historyArray())[0], "😀");
  tapItem(2);  // still 🚗 on screen
  EXPECT_EQ(panel_->inserted.back(), "🚗");
  tapItem(5);  // filler
  EXPECT_EQ(panel_->inserted.size(), 4u);
}

TEST_F(KLEmojiHomeViewTest, HistoryKeepsThirtyAndStoresNoEmptyItems) {
  PlistValue::Array full;
  for (int i = 0; i < 30; ++i) full.push_back(item("e" + std::to_string(i), ""));
  full.push_back(item("", ""));  // an empty item an older version stored
  writeList(full);
  auto page = openPage();
  EXPECT_EQ(page->groupItems("History").size(), 35u);
  tapItem(2);  // 😡
  auto history = icons(page->groupItems("History"));
  EXPECT_EQ(history.size(), 35u);
  EXPECT_EQ(history[0], "😡");
  EXPECT_EQ(history[29], "e28");  // e29 fell out

  // Stored when picked: the keyboard may go away on this page, without the back key.
  auto stored = PropertyList::readFile(listPath());
  ASSERT_TRUE(stored.has_value());
  const auto& storedHistory = *(*stored)["History"].array();
  ASSERT_EQ(storedHistory.size(), 30u);
  EXPECT_EQ(storedHistory[0], item("😡", "怒"));
  // Other groups go back as they were read.
  EXPECT_EQ((*stored)["Flags"], PlistValue(PlistValue::Array{item("🏁", "旗")}));
  EXPECT_EQ((*stored)["People"].size(), 3u);
}

TEST_F(KLEmojiHomeViewTest, WithoutAListFileNothingShowsAndNothingIsWritten) {
  auto page = openPage();
  EXPECT_EQ(page->collectionView().numberOfItems(0), 0);
  selectGroup(3);  // an empty group: no scrolling to a first item that does not exist
  EXPECT_EQ(page->currentGroupName(), "Nature");
  EXPECT_EQ(page->collectionView().numberOfItems(0), 0);
  page->saveHistoryEmoji();
  EXPECT_FALSE(FileManager::fileExists(listPath()));
}

TEST_F(KLEmojiHomeViewTest, TheHostsBackKeyStoresTheHistory) {
  writeList({});
  Environment::setFullAccess(true);  // no hint over the first row
  auto root = std::make_shared<View>(Rect{0, 0, 375, 258});
  auto host = KLEmojiView::emojiView();
  host->setFrame(Rect{0, 0, 375, 258}, false);
  host->setDelegate(panel_);
  root->addSubview(host);
  root->layoutIfNeeded();
  TouchDriver driver(root);
  auto* page = dynamic_cast<KLEmojiHomeView*>(host->emojiHomeView().get());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(driver.tapItem(page->collectionView(), {0, 0}));
  EXPECT_EQ(panel_->inserted, std::vector<std::string>{"😀"});
  driver.tap(host->btnBack());
  auto stored = PropertyList::readFile(listPath());
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ((*stored)["History"], PlistValue(PlistValue::Array{item("😀", "笑")}));
}

// Two keyboards with the page open each store the History whole: each save takes in what the
// other stored since it read the list, so no pick is lost, and the order is the order of picks.
TEST_F(KLEmojiHomeViewTest, TwoKeyboardsPickingInTurnLoseNoPick) {
  writeList({item("🚗", "车")});
  openPage();
  auto first = std::move(driver_);
  auto firstPage = page_;
  auto firstRoot = root_;
  openPage();
  ASSERT_TRUE(first->tapItem(firstPage->collectionView(), {0, 0}));  // 😀
  tapItem(1);                                                        // 😢
  ASSERT_TRUE(first->tapItem(firstPage->collectionView(), {0, 2}));  // 😡
  EXPECT_EQ(storedHistory(), (std::vector<std::string>{"😡", "😢", "😀", "🚗"}));
  // Each page shows what it stored last.
  EXPECT_EQ(icons(page_->groupItems("History"))[0], "😢");
  EXPECT_EQ(icons(firstPage->groupItems("History"))[1], "😢");
}

// A keyboard stopped at each step of its save (holding the list's lock) while another picks:
// the other waits once, writes nothing that the stopped one could rename over, and keeps its
// pick; the stopped one, let go, stores its own; the other's next save stores both.
TEST_F(KLEmojiHomeViewTest, AKeyboardStoppedInItsSaveLetGoLosesNoPick) {
  for (const char* step : {"read", "merged", "written"}) {
    SCOPED_TRACE(step);
    writeList({item("🚗", "车")});
    openPage();
    auto stoppedDriver = std::move(driver_);
    auto stoppedPage = page_;
    auto stoppedRoot = root_;
    openPage();
    const pid_t saver = ::fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
      SaveSteps::setHook([step](std::string_view, std::string_view at) {
        if (at == step) ::raise(SIGSTOP);
      });
      ::_exit(stoppedDriver->tapItem(stoppedPage->collectionView(), {0, 0}) ? 0 : 1);  // 😀
    }
    int status = 0;
    ASSERT_EQ(::waitpid(saver, &status, WUNTRACED), saver);
    ASSERT_TRUE(WIFSTOPPED(status));
    tapItem(1);  // 😢, kept: the stopped one holds the lock
    EXPECT_EQ(storedHistory(), std::vector<std::string>{"🚗"});
    ::kill(saver, SIGCONT);
    ASSERT_EQ(::waitpid(saver, &status, 0), saver);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(storedHistory(), (std::vector<std::string>{"😀", "🚗"}));
    page_->saveHistoryEmoji();  // as the back key does
    EXPECT_EQ(storedHistory(), (std::vector<std::string>{"😢", "😀", "🚗"}));
  }
}

// Programs that end while another holds the list's lock keep their picks in journals of their
// own; once the holder lets go, the next save of any program takes every journal in (oldest
// first, under its own picks) exactly once and removes it.
TEST_F(KLEmojiHomeViewTest, PicksALockKeptOutAtTheEndReachTheNextSave) {
  writeList({item("🚗", "车")});
  const int held = ::open((listPath().parent_path() / ".Emoji_New.plist.lock").c_str(),
                          O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  for (const int index : {0, 2}) {  // 😀, then 😡, each picked by a program of its own
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
      openPage();
      const bool tapped = driver_->tapItem(page_->collectionView(), {0, index});
      driver_.reset();  // the program ends: its page goes
      root_.reset();
      page_.reset();
      ::_exit(tapped ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  EXPECT_EQ(storedHistory(), std::vector<std::string>{"🚗"});
  EXPECT_EQ(beside().size(), 2u);
  for (const std::string& name : beside())
    EXPECT_TRUE(name.starts_with(".Emoji_New.plist.pending."));
  ::close(held);
  openPage();
  tapItem(1);  // 😢
  EXPECT_EQ(storedHistory(), (std::vector<std::string>{"😢", "😡", "😀", "🚗"}));
  EXPECT_EQ(beside(), std::vector<std::string>{});
  // Taken once: a journal taken again would put its picks before this one's older picks.
  tapItem(0);  // 😀
  EXPECT_EQ(storedHistory(), (std::vector<std::string>{"😀", "😢", "😡", "🚗"}));
}

// A journal that does not read as picks is set aside with one line and the save goes on; a
// temporary of one is no journal and stays as it is.
TEST_F(KLEmojiHomeViewTest, ADamagedJournalIsSetAsideAndTheSaveGoesOn) {
  writeList({item("🚗", "车")});
  const std::filesystem::path documents = listPath().parent_path();
  const std::string prefix = ".Emoji_New.plist.pending.";
  struct Planted {
    std::string name;
    std::string bytes;
  };
  const std::vector<Planted> planted = {
      {prefix + "4000001.1", "not a property list"},
      {prefix + "4000002.1",
       PropertyList::serialize(PlistValue::Dictionary{{"History", std::string("x")}})},
      {prefix + "4000003.1.tmp", PropertyList::serialize(PlistValue::Array{item("🏁", "旗")})},
      {prefix + "4000004.1", PropertyList::serialize(PlistValue::Array{item("🌸", "花")})},
  };
  for (const Planted& p : planted)
    ASSERT_TRUE(FileManager::writeAtomically(documents / p.name, p.bytes));
  LogCapture log(LogLevel::Warning);
  openPage();
  tapItem(0);  // 😀
  EXPECT_EQ(storedHistory(), (std::vector<std::string>{"😀", "🌸", "🚗"}));
  std::vector<std::string> left = beside();
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left,
            (std::vector<std::string>{prefix + "4000001.1.corrupt", prefix + "4000002.1.corrupt",
                                      prefix + "4000003.1.tmp"}));
  EXPECT_EQ(log.lines().size(), 2u);
  tapItem(1);  // nothing more is said
  EXPECT_EQ(storedHistory(), (std::vector<std::string>{"😢", "😀", "🌸", "🚗"}));
  EXPECT_EQ(log.lines().size(), 2u);
}

}  // namespace
}  // namespace pavona
