// The contacts offer and import, and the trigger of the learned-word upload.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard/data/KLUserDictOperate.h"
#include "platform/AddressBook.h"
#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "platform/LogCapture.h"
#include "platform/RunLoop.h"
#include "platform/SettingsStore.h"
#include "tests/keyboard/host/ControllerFixture.h"

namespace pavona {
namespace {

using platform::AddressBook;
using platform::Alert;
using platform::DeviceProfile;
using platform::SettingsStore;

class ControllerContactsTest : public ControllerFixture {
 protected:
  // Full access lets the offer appear; the shared manual clock supplies the time stored as
  // getuserphonetime.
  ControllerContactsTest() {
    platform::Environment::setFullAccess(true);
    platform::Clock::setShared(clock_);
  }
  ~ControllerContactsTest() override { platform::Clock::setShared(nullptr); }

  // Formats each stored row as "hanzi datatype pinyin", with "-" for a missing pinyin, and sorts
  // the rows so order does not matter.
  static std::vector<std::string> words(const std::string& key, int board) {
    std::vector<std::string> out;
    for (auto& w : KLUserDictOperate::getWordArrayByPingyin(key, board)) {
      out.push_back(w->hanzi().value_or("") + " " + std::to_string(storedDataType(w->datatype())) +
                    " " + w->pinyin().value_or("-"));
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // Answers the offer with `button`, runs the import and what it hands back.
  void answerOffer(int button) {
    auto offers = Alert::visibleAlerts();
    ASSERT_EQ(offers.size(), 1u);
    offers[0]->tapButton(button);
    background_->runAll();
    host().settle();
  }
  static std::vector<std::string> alertTitles() {
    std::vector<std::string> out;
    for (auto& a : Alert::visibleAlerts()) out.push_back(a->title());
    return out;
  }

  // Manual clock fixed at 1.5e9 seconds, read back as the import time.
  std::shared_ptr<platform::ManualClock> clock_ = std::make_shared<platform::ManualClock>(1.5e9);
};

TEST_F(ControllerContactsTest, OfferIsShownWithFullAccessUntilAnswered) {
  start(DeviceProfile::iPhone5());
  auto offers = Alert::visibleAlerts();
  ASSERT_EQ(offers.size(), 1u);
  EXPECT_EQ(offers[0]->title(), "导入通讯录词库");
  EXPECT_EQ(offers[0]->message(),
            "成功导入通讯录词库后，您可以直接输入您的通讯录中人名，如“张三”，和对应联系方式，如"
            "“张三：18600000001”。");
  EXPECT_EQ(offers[0]->buttons(), (std::vector<std::string>{"取消", "确认"}));

  // Cancelling stores state 2 and never asks the address book, and the offer stays away on the
  // next appearance.
  answerOffer(0);
  EXPECT_EQ(SettingsStore::appGroup()->integerForKey("getuserphone"), 2);
  EXPECT_EQ(AddressBook::requestCount(), 0);
  host().appear();
  EXPECT_TRUE(Alert::visibleAlerts().empty());

  // Without full access there is no offer at all.
  Alert::reset();
  // Even with the state back at 0, no offer appears without full access.
  SettingsStore::appGroup()->setInteger(0, "getuserphone");
  platform::Environment::setFullAccess(false);
  host().appear();
  EXPECT_TRUE(Alert::visibleAlerts().empty());
}

TEST_F(ControllerContactsTest, ImportStoresFourRowsPerNamedContact) {
  // Fields are first name, last name, phones, middle name; the stored name joins last, middle and
  // first.
  AddressBook::setPeople({
      {"雷", "李", {"13800000000", "010-1234"}, ""},
      {"三 Smith", "张", {}, ""},   // cut at the blank; no phone
      {"Anna", "", {"555"}, ""},    // nothing left of a Latin name
      {"", "", {"123"}, ""},        // no name at all
      {"娜", "欧", {"139"}, "阳"},  // last, middle, first
  });
  // Captures Info-level lines so the check below can search them for names and numbers.
  platform::LogCapture log(platform::LogLevel::Info);
  start(DeviceProfile::iPhone5());
  answerOffer(1);

  // The 26-key rows are found by the pinyin; the nine-key rows by its digits, and show it.
  EXPECT_EQ(words("lilei", 0), (std::vector<std::string>{"李雷 1 ", "李雷:13800000000 2 "}));
  // 54534 is lilei on the phone keypad: l=5, i=4, l=5, e=3, i=4.
  EXPECT_EQ(words("54534", 1),
            (std::vector<std::string>{"李雷 1 lilei", "李雷:13800000000 2 lilei"}));
  // A contact without phones still gets a name-with-number row, empty after the colon.
  EXPECT_EQ(words("zhangsan", 0), (std::vector<std::string>{"张三 1 ", "张三: 2 "}));
  EXPECT_EQ(words("ouyangna", 0), (std::vector<std::string>{"欧阳娜 1 ", "欧阳娜:139 2 "}));
  EXPECT_TRUE(words("", 0).empty());
  EXPECT_EQ(alertTitles(), std::vector<std::string>{"导入通讯录词库成功"});
  auto group = SettingsStore::appGroup();
  // State 1 marks the import done, stamped with the manual clock's time.
  EXPECT_EQ(group->integerForKey("getuserphone"), 1);
  EXPECT_EQ(group->dateForKey("getuserphonetime"), std::optional<double>(1.5e9));
  // Names and numbers stay out of the ordinary log.
  for (auto& line : log.lines()) {
    EXPECT_EQ(line.find("李雷"), std::string::npos) << line;
    EXPECT_EQ(line.find("13800000000"), std::string::npos) << line;
  }
  // Imported: no more offers.
  Alert::reset();
  host().appear();
  EXPECT_TRUE(Alert::visibleAlerts().empty());
}

TEST_F(ControllerContactsTest, RefusedAccessChangesNothingAndTheOfferReturns) {
  AddressBook::setPeople({{"雷", "李", {"1"}, ""}});
  // Access is refused: nothing is stored, the state stays 0, and the offer shows again on the next
  // appearance.
  AddressBook::setAnswer(false);
  start(DeviceProfile::iPhone5());
  answerOffer(1);
  EXPECT_TRUE(Alert::visibleAlerts().empty());
  EXPECT_TRUE(words("lilei", 0).empty());
  EXPECT_EQ(SettingsStore::appGroup()->integerForKey("getuserphone"), 0);
  host().appear();
  EXPECT_EQ(alertTitles(), std::vector<std::string>{"导入通讯录词库"});
}

TEST_F(ControllerContactsTest, AStoreThatFailsIsReportedAndTheImportIsNotMarkedDone) {
  // A bundle without the store's seed: the user word store cannot open.
  std::filesystem::create_directories(home_.path() / "NoSeeds");
  auto previous =
      platform::Bundle::setMain(std::make_shared<platform::Bundle>(home_.path() / "NoSeeds"));
  AddressBook::setPeople({{"雷", "李", {"1"}, ""}});
  // The failed store gives false, unlike the empty optional from a path that returns without a
  // result.
  EXPECT_EQ(KeyboardViewController::importContacts(), std::optional<bool>(false));
  EXPECT_EQ(SettingsStore::appGroup()->integerForKey("getuserphone"), 0);
  EXPECT_FALSE(SettingsStore::appGroup()->dateForKey("getuserphonetime"));
  platform::Bundle::setMain(previous);
}

TEST_F(ControllerContactsTest, NameFilterKeepsWhatComesBeforeTheFirstLatinDigitOrSign) {
  const std::pair<const char*, const char*> cases[] = {
      {"张三 smith", "张三"}, {"李雷", "李雷"},      {"anna", ""},
      {"王5", "王"},          {"欧阳·娜娜", "欧阳"}, {"", ""},
  };
  for (auto [name, kept] : cases) EXPECT_EQ(KeyboardViewController::iphoneString(name), kept);
}

// uploadSince gives an empty outer optional when no upload is due, an empty inner optional to
// upload everything, and a time to upload from.
TEST(ControllerUploadTest, UploadsAllFirstThenOnlyAfterThreeDays) {
  const double last = 1.5e9;
  using Due = std::optional<std::optional<double>>;
  EXPECT_EQ(KeyboardViewController::uploadSince(std::nullopt, last), Due(std::optional<double>()));
  // Exactly 259200 seconds (three days of 86400) is not yet due; one second more is, counting from
  // the last upload.
  EXPECT_EQ(KeyboardViewController::uploadSince(last, last + 259200), Due());
  EXPECT_EQ(KeyboardViewController::uploadSince(last, last + 259201), Due(last));
}

}  // namespace
}  // namespace pavona
