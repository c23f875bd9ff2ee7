// Faults a person met typing on the real keyboard, typed again the same way: the controller
// in the host harness on the shipped data, keys found by what they show.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard/data/KLEnglishOperator.h"
#include "keyboard/host/KL26KeyBoardView.h"
#include "keyboard/host/KLNineKeyBoardView.h"
#include "platform/AddressBook.h"
#include "platform/Alert.h"
#include "platform/View.h"
#include "tests/tools/sim/ShippedKeyboard.h"
#include "tools/pavona/sim/PictureKeys.h"
#include "tools/pavona/sim/ScreenReader.h"
#include "tools/pavona/sim/ViewFinder.h"

namespace pavona::sim {
namespace {

using platform::AddressBook;

class KeyboardInUseTest : public testing::Test {
 protected:
  KeyboardInUseTest() {
    platform::Alert::reset();
    AddressBook::reset();
  }
  ~KeyboardInUseTest() override {
    platform::Alert::reset();
    AddressBook::reset();
    platform::Environment::reset();
  }

  // Runs the script; fails the test with the step that could not be done.
  static void run(ShippedKeyboard& keyboard, const std::string& script) {
    auto error = keyboard.sim().runScript(script);
    EXPECT_FALSE(error) << script << ": " << *error;
  }
  // Whether a finger at the centre of `view` would touch it (nothing lies over it).
  static bool touchable(ShippedKeyboard& keyboard, platform::View* view) {
    if (view == nullptr) return false;
    platform::View& root = keyboard.harness().inputView();
    const platform::Point centre = keyboard.harness().driver().centerOf(*view);
    platform::View* hit = root.hitTest(centre, nullptr);
    return hit != nullptr && (hit == view || hit->isDescendantOf(view));
  }
};

// Keys typed as soon as the keyboard shows, while its data still load, are searched in order
// and give what the same keys give once the start is over, on both panels; on the 26-key
// panel the start's practice search ("a") leaves nothing behind either.
TEST_F(KeyboardInUseTest, KeysTypedDuringTheStartGiveWhatTheyGiveAfterIt) {
  struct Case {
    const char* panel;
    const char* keys;
  };
  for (const Case& c :
       {Case{"qwerty", "type:n"}, Case{"qwerty", "type:shi"}, Case{"qwerty", "type:hello"},
        Case{"qwerty", "type:a"}, Case{"qwerty", "type:ai"}, Case{"ninekey", "type:6"},
        Case{"ninekey", "type:744"}, Case{"ninekey", "type:43556"}}) {
    SCOPED_TRACE(std::string(c.panel) + " " + c.keys);
    std::vector<std::vector<std::string>> shown;
    for (bool settled : {true, false}) {
      // Nothing of an earlier keyboard is loaded: the word list is read afresh too.
      KLEnglishOperator::reloadWordList();
      ShippedKeyboard keyboard({.panel = c.panel, .settleAtStart = settled});
      run(keyboard, c.keys);
      shown.push_back(keyboard.sim().candidates());
    }
    EXPECT_FALSE(shown[0].empty());
    EXPECT_EQ(shown[1], shown[0]);
  }
}

// Two people whose names sound alike share a key; choosing one of them in the pop-up inserts
// that person's number, on both boards.
TEST_F(KeyboardInUseTest, ContactPopUpInsertsTheTappedPersonsNumber) {
  AddressBook::setPeople({{"磊", "李", {"13800000001"}, ""}, {"雷", "李", {"13800000002"}, ""}});
  struct Case {
    const char* panel;
    const char* letters;
  };
  for (const Case& c : {Case{"qwerty", "lilei"}, Case{"ninekey", "54534"}}) {
    SCOPED_TRACE(c.panel);
    platform::Alert::reset();
    ShippedKeyboard keyboard({"iphone6", false, c.panel});
    // The keyboard offers the import when it first shows: accept it.
    auto offers = platform::Alert::visibleAlerts();
    ASSERT_EQ(offers.size(), 1u);
    offers[0]->tapButton(1);
    keyboard.sim().settle();
    for (const char* person : {"李雷", "李磊"}) {
      SCOPED_TRACE(person);
      const std::string entry =
          std::string(person) + (person == std::string("李雷") ? "：13800000002" : "：13800000001");
      const std::string before = keyboard.sim().hostText();
      run(keyboard, std::string(c.letters) + " pick:=" + person);
      run(keyboard, "tap:" + entry);
      EXPECT_EQ(keyboard.sim().hostText(), before + entry);
    }
  }
}

// Closing a list in English mode gives the function row back, on top and touchable.
TEST_F(KeyboardInUseTest, EnglishFunctionRowComesBackAfterAList) {
  struct Case {
    const char* script;
    bool closeMail;  // then the mail domains' close key (it shows no title)
  };
  for (const Case& c :
       {Case{"tap:英 tap:符 tap:符", false}, Case{"tap:英 tap:123 tap:返回", false},
        Case{"tap:英 tap:符 tap:符 tap:符 tap:符", false}, Case{"tap:英 tap:@", true}}) {
    SCOPED_TRACE(c.script);
    ShippedKeyboard keyboard;
    run(keyboard, c.script);
    if (c.closeMail) {
      auto* qwerty = static_cast<KL26KeyBoardView*>(findFirst(
          keyboard.harness().inputView(),
          [](platform::View& v) { return dynamic_cast<KL26KeyBoardView*>(&v) != nullptr; }));
      ASSERT_NE(qwerty, nullptr);
      ASSERT_NE(qwerty->atCloseBtn(), nullptr);
      keyboard.harness().driver().tap(*qwerty->atCloseBtn());
      keyboard.sim().settle();
    }
    for (const char* key : {"settings", "emoji", "hide"}) {
      EXPECT_TRUE(touchable(keyboard, keyboard.sim().findKey(key))) << key;
    }
  }
}

// A held delete key stops when its keyboard goes away or its panel is switched, even while
// the finger stays down.
TEST_F(KeyboardInUseTest, HeldDeleteStopsWhenItsKeyboardGoesAway) {
  const std::string text(200, 'x');
  for (const char* away : {"tap:hide", "host:hide", "hold:settings:1"}) {
    SCOPED_TRACE(away);
    ShippedKeyboard keyboard;
    keyboard.harness().textField().setText(text);
    run(keyboard, "press:backspace wait:0.7");
    const std::size_t held = keyboard.sim().hostText().size();
    EXPECT_LT(held, text.size() - 2) << "the held key repeats";
    run(keyboard, std::string(away));
    const std::size_t gone = keyboard.sim().hostText().size();
    run(keyboard, "wait:1 lift:all");
    EXPECT_EQ(keyboard.sim().hostText().size(), gone);
  }
}

// A finger held on a keypad key while another finger opens the number pad over it types
// nothing under the pad when it lifts: the covered key's touch was cancelled.
TEST_F(KeyboardInUseTest, AKeyThatAPanelCoversTypesNothingUnderIt) {
  ShippedKeyboard keyboard({"iphone6", false, "ninekey"});
  run(keyboard, "press:JKL tap:123 lift:all");
  auto* nine = static_cast<KLNineKeyBoardView*>(findFirst(
      keyboard.harness().inputView(),
      [](platform::View& v) { return dynamic_cast<KLNineKeyBoardView*>(&v) != nullptr; }));
  ASSERT_NE(nine, nullptr);
  EXPECT_EQ(nine->pinyin(), "");
  // The pad types its own digit; back on the keypad nothing was composed meanwhile.
  run(keyboard, "tap:5 tap:返回");
  EXPECT_EQ(keyboard.sim().hostText(), "5");
  EXPECT_EQ(nine->pinyin(), "");
}

// Every key is read by a name, those drawn as pictures too, and the name a key is read by is
// one a script taps it by: a failed step's list of what is shown is a list of what to tap.
TEST_F(KeyboardInUseTest, EveryKeyIsReadByTheNameAScriptTapsItBy) {
  for (const char* panel : {"qwerty", "ninekey"}) {
    for (bool landscape : {false, true}) {
      SCOPED_TRACE(std::string(panel) + (landscape ? " landscape" : ""));
      ShippedKeyboard keyboard({"iphone6", landscape, panel});
      platform::View& root = keyboard.harness().inputView();
      std::vector<std::string> names;
      for (const ShownItem& item : readScreen(root, pictureKeyName)) {
        if (item.kind != ShownItem::Kind::Button) continue;
        EXPECT_FALSE(item.text.empty() || item.text.front() == ' ' || item.text.back() == ' ')
            << "[" << item.text << "]";
        const std::string name = pictureKeyName(*item.view);
        if (name.empty()) continue;
        names.push_back(name);
        EXPECT_EQ(item.text, name);
        EXPECT_EQ(keyboard.sim().findKey(name), item.view) << name;
      }
      for (const char* key : {"backspace", "globe", "中/英", "emoji", "settings", "hide"})
        EXPECT_NE(std::find(names.begin(), names.end(), key), names.end()) << key;
    }
  }
}

}  // namespace
}  // namespace pavona::sim
