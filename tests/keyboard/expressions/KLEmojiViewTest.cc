/*
 * Tests the emoji host view, KLEmojiView, with fake pages in place of its real ones. Each page
 * class named in kPageClassNames is registered through a ScopedPage factory that makes a FakePage
 * and files it in made_, so tests can count how many pages were made and see the widths, landscape
 * flags and history saves the host passes on. openHost attaches a 375 by 258 host to a shared
 * root, with a RecordingPanel as delegate that records insertions, deletions and share requests.
 * The tests cover tab selection and when pages are made, how subviews are stacked, the send,
 * delete and back keys, the repeating delete timer, the full-access hint and how long closing it
 * lasts, share requests and the toast. They also cover seeding and updating the list files, with a
 * manual dispatch queue that runs queued work only when the test asks.
 */
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard/expressions/KLEmojiListCheck.h"
#include "keyboard/expressions/KLEmojiView.h"
#include "keyboard/expressions/KLMessageView.h"
#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "platform/DispatchQueue.h"
#include "platform/FileManager.h"
#include "platform/SettingsStore.h"
#include "platform/TextMeasurer.h"
#include "platform/TouchDriver.h"
#include "tests/keyboard/expressions/ExpressionTestSupport.h"

namespace pavona {
namespace {

using namespace pavona::platform;
using testing::RecordingPanel;
using testing::ScopedPage;

// A page that counts what the host asks of it.
class FakePage : public KLEmojiSubview {
 public:
  using KLEmojiSubview::KLEmojiSubview;
  // Records every width the host passes, in order, so tests can check both the values and how
  // often they came.
  void setRealWidth(double width) override { realWidths.push_back(width); }
  void setLandscape(bool landscape) override { landscapes.push_back(landscape); }
  // Counted so that the back key's history save on the home page can be checked.
  void saveHistoryEmoji() override { ++historySaves; }
  std::vector<double> realWidths;
  std::vector<bool> landscapes;
  int historySaves = 0;
};

class KLEmojiViewTest : public UiFixture {
 protected:
  // Every page class the host knows is swapped for a factory that makes a FakePage and files it
  // under its class name, so page() and madeCount() see pages in the order they were made; the
  // registrations are held in pages_ for the fixture's lifetime.
  KLEmojiViewTest() {
    Environment::apply(DeviceProfile::iPhone6());
    for (std::string_view name : KLEmojiView::kPageClassNames) {
      pages_.push_back(std::make_unique<ScopedPage>(std::string(name), [this, name](Rect frame) {
        auto page = std::make_shared<FakePage>(frame);
        made_[std::string(name)].push_back(page);
        return page;
      }));
    }
    // The root matches the host's size; openHost adds each new host to it, and TouchDriver taps
    // through it.
    root_ = std::make_shared<View>(Rect{0, 0, 375, 258});
    panel_ = std::make_shared<RecordingPanel>();
  }

  // Every call makes a fresh host on the shared panel delegate and adds it to the root, so earlier
  // hosts stay in the hierarchy; the landscape flag goes through setFrame.
  std::shared_ptr<KLEmojiView> openHost(bool landscape = false) {
    auto host = KLEmojiView::emojiView();
    host->setFrame(Rect{0, 0, 375, 258}, landscape);
    host->setDelegate(panel_);
    root_->addSubview(host);
    root_->layoutIfNeeded();
    return host;
  }

  // map::at and vector::at throw std::out_of_range when no page of that class, or no nth one, was
  // made, which ends the test.
  FakePage& page(std::string_view name, size_t index = 0) {
    return *made_.at(std::string(name)).at(index);
  }
  size_t madeCount(std::string_view name) {
    auto it = made_.find(std::string(name));
    return it == made_.end() ? 0 : it->second.size();
  }
  // Returns the child's position among the parent's subviews, or subviews().size() when it is not
  // a direct child.
  static size_t indexOf(const View& parent, const View* child) {
    const auto& subs = parent.subviews();
    auto it = std::find_if(subs.begin(), subs.end(), [&](auto& v) { return v.get() == child; });
    return static_cast<size_t>(it - subs.begin());
  }

  std::vector<std::unique_ptr<ScopedPage>> pages_;
  std::map<std::string, std::vector<std::shared_ptr<FakePage>>> made_;
  std::shared_ptr<View> root_;
  std::shared_ptr<RecordingPanel> panel_;
};

TEST_F(KLEmojiViewTest, OpensOnTheEmojiTabAndMakesEachPageOnce) {
  auto host = openHost();
  TouchDriver driver(root_);
  EXPECT_TRUE(host->btnEmoji().isSelected());
  ASSERT_NE(host->emojiHomeView(), nullptr);
  EXPECT_EQ(host->emojiImageView(), nullptr);
  // Without full access the pages start below its hint (40 high, 4 from the menu bar).
  EXPECT_EQ(host->emojiHomeView()->frame(), (Rect{0, 88, 375, 170}));

  // The picture page is made on its first tap only; switching away and back reuses it, so one page
  // per class is made.
  driver.tap(host->btnEmojiImage());
  auto image = host->emojiImageView();
  ASSERT_NE(image, nullptr);
  driver.tap(host->btnEmoji());
  driver.tap(host->btnEmojiImage());
  EXPECT_EQ(host->emojiImageView(), image);
  EXPECT_EQ(madeCount("KLEmojiImageView"), 1u);
  EXPECT_EQ(madeCount("KLEmojiHomeView"), 1u);
  EXPECT_TRUE(host->btnEmojiImage().isSelected());
  EXPECT_FALSE(host->btnEmoji().isSelected());
  // The page knows the host as its delegate.
  EXPECT_EQ(image->delegate(), static_cast<KLEmojiViewDelegate*>(host.get()));

  // A page is tied below the menu bar and to the host's other three edges.
  int tied = 0;
  // Counts the host's constraints whose first item is the picture page: exactly four, the top to
  // the menu bar's bottom and the other three to the host.
  for (const auto& c : host->constraints()) {
    if (c->firstItem() != image) continue;
    ++tied;
    if (c->firstAttribute() == LayoutAttribute::Top) {
      EXPECT_EQ(c->secondItem().get(), &host->menuBar());
      EXPECT_EQ(c->secondAttribute(), LayoutAttribute::Bottom);
    } else {
      EXPECT_EQ(c->secondItem(), host);
    }
  }
  EXPECT_EQ(tied, 4);

  // A new host opens on the emoji tab again, with pages of its own.
  auto second = openHost();
  EXPECT_TRUE(second->btnEmoji().isSelected());
  EXPECT_EQ(second->emojiImageView(), nullptr);
  // One home page per host, since pages are not shared between hosts.
  EXPECT_EQ(madeCount("KLEmojiHomeView"), 2u);
}

TEST_F(KLEmojiViewTest, KeysFloatOverPagesButNotOverEmojiWordsAndTheHintIsOnTop) {
  auto host = openHost(true);
  TouchDriver driver(root_);
  // Tags 1, 2 and 3 are the home, picture and string tabs; home goes last, so it is checked after
  // the other two pages have been shown.
  for (int tag : {2, 3, 1}) {
    SCOPED_TRACE(tag);
    driver.tap(*host->menuBar().viewWithTag(tag));
    const auto& subs = host->subviews();
    // From the top down: the hint, the send key, the delete view, then the page just shown.
    EXPECT_EQ(subs.back().get(), &host->alertView());
    EXPECT_EQ(subs[subs.size() - 2].get(), &host->btnSend());
    EXPECT_EQ(subs[subs.size() - 3].get(), &host->deleteView());
    EXPECT_EQ(subs[subs.size() - 4].get(),
              tag == 1 ? host->emojiHomeView().get()
                       : (tag == 2 ? host->emojiImageView() : host->emojiStringView()).get());
  }
  // The word page instead sits directly under the hint and above the send key, so the floating
  // keys do not cover it.
  driver.tap(host->btnEmojiWord());
  const auto& subs = host->subviews();
  EXPECT_EQ(subs.back().get(), &host->alertView());
  EXPECT_EQ(subs[subs.size() - 2].get(), host->emojiWordView().get());
  EXPECT_GT(indexOf(*host, host->emojiWordView().get()), indexOf(*host, &host->btnSend()));
  // The word page learns at creation whether the host sits on a phone in landscape.
  EXPECT_EQ(page("KLEmojiWordView").landscapes, std::vector<bool>{true});
  // setIsLandScape forwards each change to the existing word page, adding to what it was told at
  // creation.
  host->setIsLandScape(false);
  EXPECT_EQ(page("KLEmojiWordView").landscapes, (std::vector<bool>{true, false}));
}

TEST_F(KLEmojiViewTest, SetWidthChangesOnlyTheHeightAndTellsTheTextPicturePage) {
  auto host = openHost();
  host->setWidth(100, 300);  // no text-picture page yet: nothing to tell
  // Only the height is applied; the width argument is ignored and the width stays 375.
  EXPECT_EQ(host->frame(), (Rect{0, 0, 375, 300}));
  host->btnMenuClicked(host->btnEmojiImage());
  host->setWidth(999, 250);
  EXPECT_EQ(host->frame(), (Rect{0, 0, 375, 250}));
  // The picture page receives exactly one width, 375, which is the host's own width and neither of
  // the arguments passed.
  EXPECT_EQ(page("KLEmojiImageView").realWidths, std::vector<double>{375});
  host->layoutIfNeeded();
  // 88 down plus 162 high reaches the new height of 250.
  EXPECT_EQ(host->emojiImageView()->frame(), (Rect{0, 88, 375, 162}));  // below the hint
}

TEST_F(KLEmojiViewTest, SendAndDeleteKeysAndTheBackKey) {
  auto host = openHost();
  TouchDriver driver(root_);
  driver.tap(host->btnSend());
  // The send key inserts a newline through the delegate.
  EXPECT_EQ(panel_->inserted, std::vector<std::string>{"\n"});
  driver.tap(host->deleteButton());
  EXPECT_EQ(panel_->deletions, 1);
  host->insertEmoji("😀");
  EXPECT_EQ(panel_->inserted.back(), "😀");

  // The back key saves the home page's history once and takes the host out of its superview.
  driver.tap(host->btnBack());
  EXPECT_EQ(page("KLEmojiHomeView").historySaves, 1);
  EXPECT_EQ(host->superview(), nullptr);
}

TEST_F(KLEmojiViewTest, WithoutADelegateKeysDoNothing) {
  // No setDelegate here, so the panel never hears of the taps or the share request; the test also
  // needs none of them to crash without a delegate.
  auto host = KLEmojiView::emojiView();
  host->setFrame(Rect{0, 0, 375, 258}, false);
  root_->addSubview(host);
  TouchDriver driver(root_);
  driver.tap(host->btnSend());
  driver.tap(host->deleteButton());
  host->goApptoShareWithDic(PlistValue(), "EmojiImage.plist");
  EXPECT_TRUE(panel_->inserted.empty());
}

TEST_F(KLEmojiViewTest, HoldingDeleteRepeatsUntilReleasedOrCancelled) {
  auto host = openHost();
  TouchDriver driver(root_);
  auto& key = host->deleteButton();

  // First deletion 0.05 s after the hold is recognised at 0.5 s, then one every 0.05 s.
  int finger = driver.touchDown(key);
  driver.wait(0.5);
  EXPECT_EQ(panel_->deletions, 0);
  EXPECT_TRUE(key.isSelected());
  // Deletions fall at 0.55, 0.60, … 1.00 s, which is (1.00 − 0.55) / 0.05 + 1 = 10 by the end of
  // this wait at 1.01 s.
  driver.wait(0.51);
  EXPECT_EQ(panel_->deletions, 10);
  // Release deselects the key and drops its timer, and the hold adds no tap deletion of its own.
  driver.touchUp(finger);
  EXPECT_FALSE(key.isSelected());
  EXPECT_EQ(key.timer(), nullptr);
  driver.wait(1);
  EXPECT_EQ(panel_->deletions, 10);  // and no tap for the hold

  panel_->deletions = 0;
  driver.touchDown(key);
  // By 0.7 s the deletions at 0.55, 0.60 and 0.65 have fallen, with 0.70 on the edge, hence at
  // least three.
  driver.wait(0.7);
  // Cancelling must stop the repeat just as a release does.
  driver.cancelAll();
  const int atCancel = panel_->deletions;
  EXPECT_GE(atCancel, 3);
  driver.wait(1);
  EXPECT_EQ(panel_->deletions, atCancel);
  EXPECT_FALSE(key.isSelected());
}

TEST_F(KLEmojiViewTest, DeleteTimerStopsWhenTheHostGoesAway) {
  auto host = openHost();
  TouchDriver driver(root_);
  driver.touchDown(host->deleteButton());
  driver.wait(0.6);
  // Kept as a shared pointer so it can still be checked after the key and host are gone.
  auto timer = host->deleteButton().timer();
  ASSERT_NE(timer, nullptr);
  host->removeFromSuperview();
  host.reset();
  driver.wait(0.5);  // nothing fires into the destroyed key
  // Destroying the host must invalidate the timer rather than leave it firing.
  EXPECT_FALSE(timer->isValid());
}

TEST_F(KLEmojiViewTest, FullAccessHintByAccessAndDaysSinceClosed) {
  // A clock set by hand; setShared returns the previous clock, which is put back at the end.
  auto clock = std::make_shared<ManualClock>(1'700'000'000.0);
  auto previous = Clock::setShared(clock);
  struct Case {
    bool fullAccess;
    std::optional<int> closedDaysAgo;
    bool hidden;
  };
  // With full access the hint is always hidden. Without it, the hint shows when it was never
  // closed or was closed 7 or more days ago, and stays hidden at 0 and 6 days.
  for (const Case& c : {Case{true, std::nullopt, true}, Case{true, 30, true},
                        Case{false, std::nullopt, false}, Case{false, 0, true},
                        Case{false, 6, true}, Case{false, 7, false}, Case{false, 40, false}}) {
    SCOPED_TRACE(std::to_string(c.fullAccess) + " " + std::to_string(c.closedDaysAgo.value_or(-1)));
    Environment::setFullAccess(c.fullAccess);
    auto store = SettingsStore::standard();
    if (c.closedDaysAgo) {
      // 60 s past the whole days: 6 days back is still inside the week, while 7 days back is
      // 604,860 s, just beyond it.
      store->setDate(clock->wallTime() - *c.closedDaysAgo * 86400.0 - 60, "AccessViewAlertDate");
    } else {
      // No stored date means the hint was never closed.
      store->removeObjectForKey("AccessViewAlertDate");
    }
    // Each case opens a new host, which reads the access and the stored date when it is made.
    EXPECT_EQ(openHost()->alertView().isHidden(), c.hidden);
  }

  // Closing the hint keeps it away from new hosts for a week.
  Environment::setFullAccess(false);
  SettingsStore::standard()->removeObjectForKey("AccessViewAlertDate");
  auto host = openHost();
  ASSERT_FALSE(host->alertView().isHidden());
  // The page starts below the hint while it shows, so the hint hides none of its first row.
  ASSERT_NE(host->emojiHomeView(), nullptr);
  // With the hint ending at 84, this is the same 88 and 170 as in the first test.
  EXPECT_EQ(host->emojiHomeView()->frame(), (Rect{0, host->alertView().frame().maxY() + 4, 375,
                                                  258 - host->alertView().frame().maxY() - 4}));
  TouchDriver driver(root_);
  driver.tap(host->alertCloseButton());
  EXPECT_TRUE(host->alertView().isHidden());
  root_->layoutIfNeeded();
  // With the hint closed, the page moves up against the menu bar: y 40 and 258 − 40 = 218 high.
  EXPECT_EQ(host->emojiHomeView()->frame(), (Rect{0, 40, 375, 218}));
  auto closed = SettingsStore::standard()->dateForKey("AccessViewAlertDate");
  ASSERT_TRUE(closed.has_value());
  // Closing stores the current wall time, to within a second.
  EXPECT_NEAR(*closed, clock->wallTime(), 1);
  EXPECT_TRUE(openHost()->alertView().isHidden());
  // Exactly seven days later the hint shows again, so a full week since closing is enough.
  clock->advance(7 * 86400.0);
  EXPECT_FALSE(openHost()->alertView().isHidden());
  Clock::setShared(previous);
}

TEST_F(KLEmojiViewTest, ShareRequestWritesTheAppGroupOnlyWithFullAccess) {
  for (bool access : {false, true}) {
    SCOPED_TRACE(access);
    Environment::setFullAccess(access);
    panel_->shareRequests.clear();
    auto host = openHost();
    // Whatever the access, the panel gets one request with no item and no file name; the app group
    // store is written only with full access.
    host->goApptoShareWithDic(PlistValue(PlistValue::Dictionary{{"id", "3"}}),
                              std::string("EmojiString.plist"));
    ASSERT_EQ(panel_->shareRequests.size(), 1u);
    EXPECT_TRUE(panel_->shareRequests[0].item.isNull());
    EXPECT_FALSE(panel_->shareRequests[0].fileName.has_value());
    EXPECT_EQ(Environment::fullAccess(), access);  // writing nothing made no container
    if (access) {
      // Reread from its file so this store sees what the host wrote.
      SettingsStore::appGroup()->reload();
      EXPECT_EQ(SettingsStore::appGroup()->stringForKey("shared_filename"), "EmojiString.plist");
      EXPECT_TRUE(SettingsStore::appGroup()->boolForKey("shared_tag"));
    }
  }
}

TEST_F(KLEmojiViewTest, ToastIsCentredInTheRectanglesSizeOnly) {
  auto toast = KLMessageView::messageView();
  // Width is the measured text plus 20 and height is 30, and the rectangle's origin is ignored: x
  // = (300 − width) / 2 and y = (200 − 30) / 2 = 85.
  toast->showMessage("保存图片成功", Rect{50, 50, 300, 200});
  double width = TextMeasurer::shared()->measure("保存图片成功", Font::systemFont(14)).width + 20;
  EXPECT_EQ(toast->frame(), (Rect{(300 - width) / 2, 85, width, 30}));
  EXPECT_EQ(toast->messageLabel().text(), "保存图片成功");
}

TEST_F(KLEmojiViewTest, SeedsMissingListFilesAndUpdatesOnlyWithFullAccess) {
  // A minimal plist holding one string, so the files can be told apart by their content.
  auto list = [](std::string_view text) {
    return "<plist version=\"1.0\"><string>" + std::string(text) + "</string></plist>";
  };
  // A bundle with three of the four lists.
  auto bundleDir = home_.path() / "bundle";
  // The bundle has no word list, so that one can be neither seeded nor created.
  FileManager::createDirectory(bundleDir);
  FileManager::writeAtomically(bundleDir / "Emoji_New.plist", list("seed emoji"));
  FileManager::writeAtomically(bundleDir / "EmojiImage_New.plist", list("seed images"));
  FileManager::writeAtomically(bundleDir / "EmojiString_New.plist", list("seed strings"));
  auto previousBundle = Bundle::setMain(std::make_shared<Bundle>(bundleDir));
  auto documents = FileManager::documentsDirectory();
  // One list of the user's own, kept; one that does not read, kept aside and seeded anew.
  FileManager::writeAtomically(documents / "EmojiImage_New.plist", list("user images"));
  // Not a plist, so it is expected to be set aside under .corrupt and replaced by the bundle's
  // copy.
  FileManager::writeAtomically(documents / "EmojiString_New.plist", "damaged");

  std::vector<std::string> updated;
  std::vector<std::unique_ptr<ScopedPage>> updates;
  // Indices 1 to 3 of kPageClassNames get no page, only an update hook that records the class
  // name, showing which updates run and in what order.
  for (int i = 1; i < 4; ++i) {
    std::string name(KLEmojiView::kPageClassNames[i]);
    updates.push_back(std::make_unique<ScopedPage>(
        name, [](Rect) { return nullptr; },
        [&updated, name](const KLEmojiUpdateJob&) { updated.push_back(name); }));
  }
  // One manual queue made global: queued work runs only at runAll, and the previous queue is put
  // back at the end.
  auto queue = std::make_shared<DispatchQueue>("test", 1);
  queue->setManual(true);
  auto previousQueue = DispatchQueue::setGlobal(queue);
  OwnedWork work;

  // Without full access, missing lists are seeded, the user's list is kept, the damaged one is
  // replaced, and no update runs.
  KLEmojiView::updateEmojiPlist(nullptr, work.group());
  queue->runAll();
  EXPECT_EQ(FileManager::contentsAtPath(documents / "Emoji_New.plist"), list("seed emoji"));
  EXPECT_EQ(FileManager::contentsAtPath(documents / "EmojiImage_New.plist"), list("user images"));
  EXPECT_EQ(FileManager::contentsAtPath(documents / "EmojiString_New.plist"), list("seed strings"));
  EXPECT_EQ(FileManager::contentsAtPath(documents / "EmojiString_New.plist.corrupt"), "damaged");
  EXPECT_FALSE(FileManager::fileExists(documents / "EmojiWord_New.plist"));
  EXPECT_TRUE(updated.empty());

  Environment::setFullAccess(true);
  // With full access, the three hooks run in class order: picture, string, word.
  KLEmojiView::updateEmojiPlist(nullptr, work.group());
  queue->runAll();
  EXPECT_EQ(updated,
            (std::vector<std::string>{"KLEmojiImageView", "KLEmojiStringView", "KLEmojiWordView"}));

  DispatchQueue::setGlobal(previousQueue);
  Bundle::setMain(previousBundle);
}

// Each appearance checks the four lists; a list is read for that once per change of its file,
// whoever changed it, not at every appearance.
TEST_F(KLEmojiViewTest, ListsAreReadOncePerChangeOfTheirFile) {
  auto list = [](std::string_view text) {
    return "<plist version=\"1.0\"><string>" + std::string(text) + "</string></plist>";
  };
  const auto documents = FileManager::documentsDirectory();
  // All four lists are present, so nothing is seeded and the first appearance reads each of them
  // once.
  for (std::string_view name : KLEmojiView::kListResources)
    FileManager::writeAtomically(documents / (std::string(name) + ".plist"), list(name));
  auto queue = std::make_shared<DispatchQueue>("test", 1);
  queue->setManual(true);
  auto previousQueue = DispatchQueue::setGlobal(queue);
  OwnedWork work;
  // Lists read by one appearance of the keyboard.
  auto readsOfAnAppearance = [&] {
    const std::size_t before = KLEmojiListCheck::readCount();
    KLEmojiView::updateEmojiPlist(nullptr, work.group());
    queue->runAll();
    return KLEmojiListCheck::readCount() - before;
  };

  EXPECT_EQ(readsOfAnAppearance(), 4u);
  EXPECT_EQ(readsOfAnAppearance(), 0u);
  EXPECT_EQ(readsOfAnAppearance(), 0u);
  // Written anew as our updates write (another file put in place).
  FileManager::writeAtomically(documents / "EmojiImage_New.plist", list("new images"));
  EXPECT_EQ(readsOfAnAppearance(), 1u);
  EXPECT_EQ(readsOfAnAppearance(), 0u);
  // Changed in place, to the same length, by another hand: its time tells.
  const auto strings = documents / "EmojiString_New.plist";
  // Same content and length, and only the modification time moves back 10 s; that alone causes one
  // read.
  std::filesystem::last_write_time(
      strings, std::filesystem::last_write_time(strings) - std::chrono::seconds(10));
  EXPECT_EQ(readsOfAnAppearance(), 1u);
  // Gone and seeded anew from the bundle: read again.
  FileManager::removeItem(documents / "EmojiWord_New.plist");
  EXPECT_EQ(readsOfAnAppearance(), 0u);  // seeded, nothing to check
  EXPECT_EQ(readsOfAnAppearance(), 1u);
  EXPECT_EQ(readsOfAnAppearance(), 0u);

  DispatchQueue::setGlobal(previousQueue);
}

}  // namespace
}  // namespace pavona
