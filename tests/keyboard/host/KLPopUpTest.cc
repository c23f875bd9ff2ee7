// The time, date and contact pop-ups.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard/data/KLNineKeyWord.h"
#include "keyboard/data/KLUserDictOperate.h"
#include "keyboard/host/KLMailView.h"
#include "keyboard/host/KLTimeView.h"
#include "platform/Clock.h"
#include "platform/DateFormatter.h"
#include "platform/TouchDriver.h"
#include "tests/keyboard/host/HostFixture.h"

namespace pavona {
namespace {

using platform::Button;
using platform::Rect;

constexpr double kAfternoon = 1425737100;  // 2015-03-07 14:05 UTC

struct Recorder : KLTimeViewDelegate, KLMailViewDelegate {
  std::vector<std::optional<std::string>> chosen;
  void showTime(const std::string& text) override { chosen.emplace_back(text); }
  void showMail(const std::optional<std::string>& text) override { chosen.push_back(text); }
};

class KLPopUpTest : public HostFixture {
 protected:
  KLPopUpTest() {
    platform::DateFormatter::setDefaultTimeZone("UTC");
    previousClock_ =
        platform::Clock::setShared(std::make_shared<platform::ManualClock>(kAfternoon));
    panel_ = std::make_shared<platform::View>(Rect{0, 0, 320, 253});
    driver_ = std::make_unique<platform::TouchDriver>(panel_);
  }
  ~KLPopUpTest() override {
    platform::Clock::setShared(previousClock_);
    platform::DateFormatter::setDefaultTimeZone("");
  }
  // The option buttons of a pop-up, top to bottom, and its close button last.
  static std::vector<Button*> buttons(platform::View& popUp) {
    std::vector<Button*> out;
    for (const auto& v : popUp.subviews()) {
      if (auto* b = dynamic_cast<Button*>(v.get())) out.push_back(b);
    }
    return out;
  }

  std::shared_ptr<platform::Clock> previousClock_;
  std::shared_ptr<platform::View> panel_;
  std::unique_ptr<platform::TouchDriver> driver_;
  Recorder recorder_;
};

TEST_F(KLPopUpTest, TimeAndDateTextsAtAFixedMoment) {
  using Texts = std::array<std::string, 4>;
  EXPECT_EQ(KLTimeView::optionTexts(kAfternoon, 0),
            (Texts{"14:05", "2015-03-07 14:05", "2015.03.07  14:05", "2015年3月7日 14:05"}));
  const Texts dates{"3月7日", "2015-03-07", "2015.03.07", "2015年3月7日"};
  EXPECT_EQ(KLTimeView::optionTexts(kAfternoon, 1), dates);
  EXPECT_EQ(KLTimeView::optionTexts(kAfternoon, 2)[0], "14:05");  // any other style: time
}

TEST_F(KLPopUpTest, TimePopUpLooksAndReportsTheTappedOption) {
  auto popUp = std::make_shared<KLTimeView>(panel_->bounds(), 1);
  popUp->setDelegate(&recorder_);
  panel_->addSubview(popUp);
  auto keys = buttons(*popUp);
  ASSERT_EQ(keys.size(), 5u);
  const char* images[] = {"time_up_btn", "time_mid_btn", "time_mid_btn", "time_down_btn"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(keys[i]->frame(), (Rect{25, 55.0 + 40 * i, 270, 40}));
    EXPECT_EQ(keys[i]->backgroundImage()->name(), images[i]);
  }
  EXPECT_EQ(keys[4]->frame(), (Rect{283, 20, 25, 25}));
  // The cover under everything lets the panel show faintly through.
  EXPECT_DOUBLE_EQ(popUp->subviews().front()->alpha(), 0.9);

  driver_->tap(*keys[3]);
  EXPECT_EQ(recorder_.chosen, (std::vector<std::optional<std::string>>{"2015年3月7日"}));
  EXPECT_EQ(popUp->superview(), nullptr);
}

// On a turned phone the keyboard is 201 points high: the four options take lower rows, so
// that the fourth ends inside the pop-up instead of 14 points below it. Rows are as wide as on
// the largest phone upright, centred: across a turned phone or a tablet a row a screen wide
// held a word in its middle.
TEST_F(KLPopUpTest, TimePopUpOnATurnedPhoneKeepsEveryOptionWhole) {
  struct Case {
    double width, x, rowWidth;
  };
  for (const Case& c : {Case{568, 102, 364}, Case{414, 25, 364}, Case{1024, 330, 364}}) {
    SCOPED_TRACE(c.width);
    auto popUp = std::make_shared<KLTimeView>(Rect{0, 0, c.width, 201}, 0);
    auto keys = buttons(*popUp);
    ASSERT_EQ(keys.size(), 5u);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(keys[i]->frame(), (Rect{c.x, 55 + 35.5 * i, c.rowWidth, 35.5}));
    EXPECT_LE(keys[3]->frame().maxY(), 201);
  }
}

TEST_F(KLPopUpTest, CloseButtonTakesTapsJustOutsideItAndReportsNothing) {
  struct Case {
    double dx, dy;
    bool closes;
  };
  // The 25-point square grows 7 up, 6 right, 6 down and 8 left.
  for (const Case& c :
       {Case{-7.5, 12, true}, Case{-8.5, 12, false}, Case{12, -6.5, true}, Case{12, -7.5, false},
        Case{30.5, 12, true}, Case{31.5, 12, false}, Case{12, 30.5, true}}) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    auto popUp = std::make_shared<KLTimeView>(panel_->bounds(), 0);
    popUp->setDelegate(&recorder_);
    panel_->addSubview(popUp);
    driver_->tap({283 + c.dx, 20 + c.dy});
    driver_->wait(0.5);
    EXPECT_EQ(popUp->superview() == nullptr, c.closes);
    popUp->removeFromSuperview();
  }
  EXPECT_TRUE(recorder_.chosen.empty());
}

TEST_F(KLPopUpTest, MailPopUpShowsTheStoredEntriesOfItsBoard) {
  ASSERT_TRUE(KLUserDictOperate::insertDataToWordList(
      {"张三", 1, "zhangsan", -1, kAfternoon, "zhang'san", KLWordDataType::kContactName}, 0));
  ASSERT_TRUE(
      KLUserDictOperate::insertDataToWordList({"张三:13800000000", 1, "zhangsan", -1, kAfternoon,
                                               "zhang'san", KLWordDataType::kContactPhone},
                                              0));
  auto word = KLNineKeyWord::wordWithPinyin("zhang'san", "zhangsan");
  word->setHanzi("张三");
  word->setDatatype(KLWordDataType::kContactName);

  auto popUp = std::make_shared<KLMailView>(panel_->bounds(), word, 0);
  popUp->setDelegate(&recorder_);
  panel_->addSubview(popUp);
  auto keys = buttons(*popUp);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0]->title(), "张三");
  // Stored with an ASCII colon, shown and entered with the full-width one.
  EXPECT_EQ(keys[1]->title(), "张三：13800000000");
  EXPECT_EQ(keys[1]->backgroundImage()->name(), "time_down_btn");
  driver_->tap(*keys[1]);
  EXPECT_EQ(recorder_.chosen, (std::vector<std::optional<std::string>>{"张三：13800000000"}));

  // The other board has no such rows: no titles, and a tap reports nil and still closes.
  recorder_.chosen.clear();
  auto other = std::make_shared<KLMailView>(panel_->bounds(), word, 1);
  other->setDelegate(&recorder_);
  panel_->addSubview(other);
  EXPECT_EQ(buttons(*other)[0]->title(), std::nullopt);
  driver_->wait(0.5);
  driver_->tap(*buttons(*other)[0]);
  EXPECT_EQ(recorder_.chosen, (std::vector<std::optional<std::string>>{std::nullopt}));
  EXPECT_EQ(other->superview(), nullptr);
}

// Two people whose names sound alike share a key on both boards: the pop-up of one never
// offers the other's name or number, whichever of them was stored first or used more.
TEST_F(KLPopUpTest, MailPopUpOffersTheTappedPersonAmongNamesakes) {
  struct Person {
    const char* name;
    const char* phone;
  };
  const Person people[] = {{"李磊", "13800000001"}, {"李雷", "13800000002"}};
  for (const Person& p : people) {
    for (int board : {0, 1}) {
      const std::string key = board == 0 ? "lilei" : "54534";
      const std::optional<std::string> show =
          board == 0 ? std::nullopt : std::optional<std::string>("li'lei");
      ASSERT_TRUE(KLUserDictOperate::insertDataToWordList(
          {p.name, 1, key, -1, kAfternoon, show, KLWordDataType::kContactName}, board));
      ASSERT_TRUE(
          KLUserDictOperate::insertDataToWordList({std::string(p.name) + ":" + p.phone, 1, key, -1,
                                                   kAfternoon, show, KLWordDataType::kContactPhone},
                                                  board));
    }
  }
  // The first person is used more, so a look-up by key alone finds them first.
  ASSERT_TRUE(KLUserDictOperate::insertDataToWordList(
      {"李磊", 1, "lilei", -1, kAfternoon, std::nullopt, KLWordDataType::kContactName}, 0));

  for (const Person& p : people) {
    for (int board : {0, 1}) {
      SCOPED_TRACE(std::string(p.name) + " board " + std::to_string(board));
      auto word = KLNineKeyWord::wordWithPinyin("li'lei", board == 0 ? "lilei" : "54534");
      word->setHanzi(p.name);
      word->setDatatype(KLWordDataType::kContactName);
      auto popUp = std::make_shared<KLMailView>(panel_->bounds(), word, board);
      popUp->setDelegate(&recorder_);
      panel_->addSubview(popUp);
      auto keys = buttons(*popUp);
      ASSERT_EQ(keys.size(), 3u);
      EXPECT_EQ(keys[0]->title(), p.name);
      EXPECT_EQ(keys[1]->title(), std::string(p.name) + "：" + p.phone);
      recorder_.chosen.clear();
      driver_->wait(0.5);
      driver_->tap(*keys[1]);
      EXPECT_EQ(recorder_.chosen,
                (std::vector<std::optional<std::string>>{std::string(p.name) + "：" + p.phone}));
    }
  }
}

}  // namespace
}  // namespace pavona
