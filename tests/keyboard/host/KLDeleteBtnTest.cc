/*
 * Tests the delete key's timing by sending simulated touches through a root view and counting the
 * calls its delegate receives. The fixture builds a 320×216 root that holds the key, points the
 * key at a counting delegate and hands the root to a touch driver. Each test then taps, holds or
 * swipes and checks the totals. The integer stored under "deleteimageshow" in the standard
 * settings store shows whether the triple-tap hint has been recorded.
 */
#include <memory>

#include <gtest/gtest.h>

#include "keyboard/host/KLDeleteBtn.h"
#include "platform/SettingsStore.h"
#include "platform/TouchDriver.h"
#include "tests/keyboard/host/HostFixture.h"

namespace pavona {
namespace {

// Counts each delegate callback; assigning `delegate_ = {}` zeroes all three counters between
// cases.
struct CountingDelegate : KLDeleteBtnDelegate {
  int deletes = 0, deleteAll = 0, hints = 0;
  void delAction() override { ++deletes; }
  void delAllAction() override { ++deleteAll; }
  void threeTapAction() override { ++hints; }
};

class KLDeleteBtnTest : public HostFixture {
 protected:
  KLDeleteBtnTest() {
    root_ = std::make_shared<platform::View>(platform::Rect{0, 0, 320, 216});
    key_ = std::make_shared<KLDeleteBtn>(platform::Rect{260, 120, 50, 40});
    key_->setDelegate(&delegate_);
    root_->addSubview(key_);
    driver_ = std::make_unique<platform::TouchDriver>(root_);
  }
  ~KLDeleteBtnTest() override {
    // Detaches the counting delegate before it is destroyed; a test that has already released the
    // key skips this.
    if (key_) key_->setDelegate(nullptr);
  }
  static std::int64_t hintShown() {
    return platform::SettingsStore::standard()->integerForKey("deleteimageshow");
  }

  CountingDelegate delegate_;
  std::shared_ptr<platform::View> root_;
  std::shared_ptr<KLDeleteBtn> key_;
  std::unique_ptr<platform::TouchDriver> driver_;
};

TEST_F(KLDeleteBtnTest, HoldingRepeatsAfterHalfASecondEveryFiftyMilliseconds) {
  struct Case {
    double hold;
    int deletes;
  };
  // Down 1; at 0.5 s 2; then one more every 0.05 s while the finger stays.
  for (const Case& c :
       {Case{0.05, 1}, Case{0.4, 1}, Case{0.53, 2}, Case{0.57, 3}, Case{0.67, 5}, Case{1.03, 12}}) {
    // Traced: 0.53 s gives down 1 plus the 0.5 s step, so 2; 0.57 adds the tick at 0.55, so 3;
    // 0.67 adds ticks at 0.55, 0.6 and 0.65, so 5; 1.03 adds ten ticks from 0.55 to 1.0, so 12.
    SCOPED_TRACE(c.hold);
    delegate_ = {};
    driver_->hold(*key_, c.hold);
    EXPECT_EQ(delegate_.deletes, c.deletes);
    // Nothing goes on after the finger lifted.
    loop().advance(1);
    EXPECT_EQ(delegate_.deletes, c.deletes);
    driver_->wait(0.5);  // the next hold must not count as a quick second tap
  }
}

// The first two taps delete and the third shows the hint instead, so the count is 2. The next
// touch deletes nothing at touch-down, and the 0.3 s hold ends before any repeat. The 0.53 s hold
// is an ordinary touch again (down plus the 0.5 s step, 4), and the last triple tap deletes three
// more (7).
TEST_F(KLDeleteBtnTest, FirstTripleTapEverShowsTheHintAndTheNextTouchDeletesNothing) {
  driver_->tap(*key_, 3);
  EXPECT_EQ(delegate_.deletes, 2);
  EXPECT_EQ(delegate_.hints, 1);
  EXPECT_EQ(hintShown(), 1);
  driver_->wait(0.5);
  // The touch after the hint deletes nothing, but holding it still repeats.
  driver_->hold(*key_, 0.3);
  EXPECT_EQ(delegate_.deletes, 2);
  driver_->wait(0.5);
  driver_->hold(*key_, 0.53);
  EXPECT_EQ(delegate_.deletes, 4);
  driver_->wait(0.5);
  // Once shown, a triple tap deletes three times and shows nothing.
  driver_->tap(*key_, 3);
  EXPECT_EQ(delegate_.deletes, 7);
  EXPECT_EQ(delegate_.hints, 1);
}

TEST_F(KLDeleteBtnTest, HoldAfterTheHintRepeatsWithoutTheFirstStep) {
  driver_->tap(*key_, 3);
  driver_->wait(0.5);
  delegate_ = {};
  driver_->hold(*key_, 0.67);  // down: nothing; 0.5 s: 1; then 0.55, 0.6 and 0.65
  EXPECT_EQ(delegate_.deletes, 4);
}

// The touch-down deletes once and the leftward 80-point move sends one delete-all. Advancing 1 s
// adds nothing, so the swipe leaves no repeat running.
TEST_F(KLDeleteBtnTest, LeftSwipeDeletesOnceThenEverythingWithoutRepeat) {
  platform::Point c = driver_->centerOf(*key_);
  driver_->swipe(c, {c.x - 80, c.y}, 0.1, 5);
  EXPECT_EQ(delegate_.deletes, 1);
  EXPECT_EQ(delegate_.deleteAll, 1);
  loop().advance(1);
  EXPECT_EQ(delegate_.deletes, 1);
  // A right swipe is only a touch.
  driver_->wait(0.5);
  driver_->swipe(c, {c.x + 80, c.y}, 0.1, 5);
  EXPECT_EQ(delegate_.deleteAll, 1);
}

TEST_F(KLDeleteBtnTest, KeyClickNeedsTheSettingAndFullAccess) {
  struct Case {
    std::optional<int> sound;
    bool fullAccess;
    bool clicks;
  };
  // A click is heard only when button_sound is 1 and full access is on, and every case still
  // deletes exactly once.
  for (const Case& c : {Case{1, true, true}, Case{1, false, false}, Case{2, true, false},
                        Case{std::nullopt, true, false}}) {
    SCOPED_TRACE(testing::Message() << c.sound.value_or(-1) << " " << c.fullAccess);
    platform::Environment::setFullAccess(c.fullAccess);
    auto group = platform::SettingsStore::appGroup();
    if (c.sound) {
      group->setInteger(*c.sound, "button_sound");
    } else {
      group->removeObjectForKey("button_sound");
    }
    platform::SystemSound::reset();
    delegate_ = {};
    driver_->tap(*key_);
    driver_->wait(0.5);
    EXPECT_EQ(platform::SystemSound::playedSounds(),
              c.clicks ? std::vector<unsigned>{1104} : std::vector<unsigned>{});
    EXPECT_EQ(delegate_.deletes, 1);
  }
}

// The key is removed and released while the finger is still down, and a further second adds no
// delete, so its repeat timer does not outlive it; the touch is then lifted to end the sequence.
TEST_F(KLDeleteBtnTest, KeyThatGoesAwayMidHoldStopsItsTimers) {
  int id = driver_->touchDown(*key_);
  EXPECT_EQ(delegate_.deletes, 1);
  key_->removeFromSuperview();
  key_.reset();
  loop().advance(1);
  EXPECT_EQ(delegate_.deletes, 1);
  driver_->touchUp(id);
}

}  // namespace
}  // namespace pavona
