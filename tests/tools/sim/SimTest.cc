#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Button.h"
#include "platform/CollectionView.h"
#include "platform/KeyboardHostHarness.h"
#include "platform/Label.h"
#include "tests/platform/UiFixture.h"
#include "tools/pavona/sim/SimKeyboard.h"
#include "tools/pavona/sim/SimScript.h"
#include "tools/pavona/sim/ViewFinder.h"

namespace pavona::sim {
namespace {

using namespace pavona::platform;

TEST(SimScriptTest, ParsesEachKindOfStep) {
  auto parsed = parseSimScript(
      "nihao  pick:0 pick:=你好 tap:space tap:#10026 tap::\n"
      "hold:a hold:e:0.6 swipe:#3:left rotate rotate:portrait "
      "wait:0.5 shot:end.png double:a press:@10.5,20 lift:all host:hide host:show");
  ASSERT_FALSE(parsed.error) << *parsed.error;
  using K = SimStep::Kind;
  std::vector<std::pair<K, std::string>> want = {
      {K::Type, "nihao"},   {K::Pick, ""},       {K::PickText, "你好"},   {K::Tap, "space"},
      {K::Tap, "#10026"},   {K::Tap, ":"},       {K::Hold, "a"},          {K::Hold, "e"},
      {K::Swipe, "#3"},     {K::Rotate, ""},     {K::Rotate, "portrait"}, {K::Wait, ""},
      {K::Shot, "end.png"}, {K::DoubleTap, "a"}, {K::Press, "@10.5,20"},  {K::Lift, ""},
      {K::Hide, ""},        {K::Show, ""}};
  ASSERT_EQ(parsed.steps.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(parsed.steps[i].kind, want[i].first);
    if (!want[i].second.empty()) {
      EXPECT_EQ(parsed.steps[i].text, want[i].second);
    }
  }
  EXPECT_EQ(parsed.steps[0].position, 0u);
  EXPECT_EQ(parsed.steps[1].position, 7u);
  EXPECT_DOUBLE_EQ(parsed.steps[6].seconds, 1);
  EXPECT_DOUBLE_EQ(parsed.steps[7].seconds, 0.6);
  EXPECT_EQ(parsed.steps[8].direction, "left");
  EXPECT_DOUBLE_EQ(parsed.steps[11].seconds, 0.5);
}

TEST(SimScriptTest, ErrorsNameTheStepAndItsPosition) {
  struct Case {
    const char* script;
    const char* token;
    std::size_t position;
  };
  for (const Case& c : std::vector<Case>{{"ab pick:x", "pick:x", 3},
                                         {"wait:-1", "wait:-1", 0},
                                         {"a b swipe:a:sideways", "swipe:a:sideways", 4},
                                         {"hold:a:forever", "hold:a:forever", 0},
                                         {"a rotate:upside", "rotate:upside", 2},
                                         {"jump:1", "jump:1", 0},
                                         {"a lift:one", "lift:one", 2},
                                         {"host:away", "host:away", 0},
                                         {"tap:", "tap:", 0}}) {
    SCOPED_TRACE(c.script);
    auto parsed = parseSimScript(c.script);
    ASSERT_TRUE(parsed.error);
    EXPECT_NE(parsed.error->find(std::string("\"") + c.token + "\""), std::string::npos)
        << *parsed.error;
    EXPECT_NE(parsed.error->find("position " + std::to_string(c.position)), std::string::npos)
        << *parsed.error;
  }
}

// Keys "A", "B", a tagged "7" and "space"; each types what it shows.
class LetterKeyboard : public InputViewController {
 public:
  std::vector<std::shared_ptr<Button>> keys;
  void viewDidLoad() override {
    double x = 0;
    for (std::string title : {"A", "B", "7", "space", "hidden"}) {
      auto key = Button::create(ButtonType::Custom, {x, 10, 50, 40});
      key->setTitle(title);
      if (title == "7") key->setTag(42);
      if (title == "hidden") key->setHidden(true);
      std::string typed = title == "space" ? " " : title == "A" ? "a" : title == "B" ? "b" : title;
      key->addTarget(this, ControlEventTouchUpInside, [this, typed](Control&, const Event*) {
        textDocumentProxy()->insertText(typed);
      });
      view().addSubview(key);
      keys.push_back(key);
      x += 60;
    }
  }
};

using SimKeyboardTest = UiFixture;

TEST_F(SimKeyboardTest, ScriptTapsKeysByTitleAndTagAndStopsAtTheFirstMissingKey) {
  SimKeyboard keyboard([] { return std::make_shared<LetterKeyboard>(); }, DeviceProfile::iPhone6(),
                       false);
  EXPECT_FALSE(keyboard.runScript("ab tap:space tap:#42 wait:0.2"));
  EXPECT_EQ(keyboard.hostText(), "ab 7");

  auto error = keyboard.runScript("a tap:hidden b");
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("position 2"), std::string::npos) << *error;
  EXPECT_NE(error->find("hidden"), std::string::npos) << *error;
  EXPECT_EQ(keyboard.hostText(), "ab 7a");
}

TEST_F(SimKeyboardTest, PointsFingersLeftDownAndTheHostHidingTheKeyboard) {
  SimKeyboard keyboard([] { return std::make_shared<LetterKeyboard>(); }, DeviceProfile::iPhone6(),
                       false);
  // A point is where the finger goes: 85,30 is on "B"; 300,100 on nothing.
  EXPECT_FALSE(keyboard.runScript("tap:@85,30 tap:@300,100 double:A"));
  EXPECT_EQ(keyboard.hostText(), "baa");
  EXPECT_TRUE(keyboard.runScript("tap:@85"));
  // A finger left down types on touch-up, when it is lifted.
  EXPECT_FALSE(keyboard.runScript("press:7 b"));
  EXPECT_EQ(keyboard.fingersDown(), 1u);
  EXPECT_EQ(keyboard.hostText(), "baab");
  EXPECT_FALSE(keyboard.runScript("lift:all"));
  EXPECT_EQ(keyboard.hostText(), "baab7");
  EXPECT_EQ(keyboard.fingersDown(), 0u);
  // A hidden keyboard has no keys to find until the host shows it again.
  EXPECT_FALSE(keyboard.runScript("host:hide"));
  EXPECT_FALSE(keyboard.harness().isShown());
  EXPECT_TRUE(keyboard.runScript("a"));
  EXPECT_FALSE(keyboard.runScript("host:show a"));
  EXPECT_EQ(keyboard.hostText(), "baab7a");
}

TEST_F(SimKeyboardTest, RotateTurnsTheKeyboardAndBack) {
  SimKeyboard keyboard([] { return std::make_shared<LetterKeyboard>(); }, DeviceProfile::iPhone6(),
                       false);
  EXPECT_FALSE(keyboard.runScript("rotate"));
  EXPECT_DOUBLE_EQ(keyboard.harness().inputView().frame().width(), 667);
  EXPECT_FALSE(keyboard.runScript("rotate:portrait"));
  EXPECT_DOUBLE_EQ(keyboard.harness().inputView().frame().width(), 375);
}

TEST(ViewFinderTest, FindsWhatAPersonSeesAndCanTouch) {
  auto root = std::make_shared<View>(Rect{0, 0, 400, 100});
  auto addButton = [&](const std::string& title, double x) {
    auto button = Button::create(ButtonType::Custom, {x, 0, 40, 40});
    button->setTitle(title);
    root->addSubview(button);
    return button;
  };
  addButton("OK", 0);
  auto front = addButton("OK", 50);
  auto hidden = addButton("gone", 100);
  hidden->setHidden(true);
  // A control whose label says one thing and whose hidden label says another.
  auto quiet = addButton("", 150);
  auto secret = std::make_shared<Label>(Rect{0, 0, 40, 20});
  secret->setText("secret");
  secret->setHidden(true);
  quiet->addSubview(secret);
  // A grid cell showing a picture of several lines over its caption.
  auto cell = std::make_shared<CollectionViewCell>(Rect{200, 0, 80, 80});
  auto art = std::make_shared<Label>(Rect{0, 0, 80, 80});
  art->setText(" ^ ^\n(=w=)\n喵一个");
  cell->addSubview(art);
  root->addSubview(cell);
  // A label alone cannot be tapped.
  auto caption = std::make_shared<Label>(Rect{300, 0, 80, 20});
  caption->setText("caption");
  root->addSubview(caption);

  EXPECT_EQ(findShowing(*root, "OK"), front.get()) << "the front-most of two";
  EXPECT_EQ(findShowing(*root, "ok"), front.get()) << "letters in either case";
  EXPECT_EQ(findShowing(*root, "喵一个"), cell.get());
  EXPECT_EQ(findShowing(*root, "(=w=)"), cell.get());
  for (const char* nothing : {"gone", "secret", "caption", "喵", ""}) {
    EXPECT_EQ(findShowing(*root, nothing), nullptr) << nothing;
  }
}

}  // namespace
}  // namespace pavona::sim
