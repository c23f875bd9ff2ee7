#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Button.h"
#include "platform/CollectionView.h"
#include "platform/KeyboardHostHarness.h"
#include "platform/Label.h"
#include "tests/platform/UiFixture.h"
#include "tests/tools/HostileText.h"
#include "tools/pavona/sim/ScreenReader.h"
#include "tools/pavona/sim/SimKeyboard.h"
#include "tools/pavona/sim/SimScript.h"
#include "tools/pavona/sim/SimWindow.h"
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
  for (std::size_t i = 0; i < parsed.steps.size(); ++i) EXPECT_EQ(parsed.steps[i].number, i + 1);
  EXPECT_DOUBLE_EQ(parsed.steps[6].seconds, 1);
  EXPECT_DOUBLE_EQ(parsed.steps[7].seconds, 0.6);
  EXPECT_EQ(parsed.steps[8].direction, "left");
  EXPECT_DOUBLE_EQ(parsed.steps[11].seconds, 0.5);
}

TEST(SimScriptTest, ErrorsNameTheStepAndItsNumber) {
  // Steps are counted, not bytes: spaces between them and characters of several bytes before
  // them do not move the number.
  struct Case {
    const char* script;
    const char* token;
    std::size_t number;
  };
  for (const Case& c : std::vector<Case>{{"ab pick:x", "pick:x", 2},
                                         {"wait:-1", "wait:-1", 1},
                                         {"a b swipe:a:sideways", "swipe:a:sideways", 3},
                                         {"hold:a:forever", "hold:a:forever", 1},
                                         {"a rotate:upside", "rotate:upside", 2},
                                         {"jump:1", "jump:1", 1},
                                         {"a lift:one", "lift:one", 2},
                                         {"host:away", "host:away", 1},
                                         {"tap:", "tap:", 1},
                                         {"  tap:符 \t\n pick:=你好   wait:x", "wait:x", 3},
                                         // A point is two finite numbers.
                                         {"a tap:@abc", "tap:@abc", 2},
                                         {"hold:@1,inf:2", "hold:@1,inf:2", 1},
                                         {"swipe:@,5:up", "swipe:@,5:up", 1},
                                         {"a double:@1,2,3", "double:@1,2,3", 2}}) {
    SCOPED_TRACE(c.script);
    auto parsed = parseSimScript(c.script);
    ASSERT_TRUE(parsed.error);
    EXPECT_EQ(parsed.error->find("step " + std::to_string(c.number) + " \"" + c.token + "\":"), 0u)
        << *parsed.error;
  }
  // A byte that is no UTF-8 is named with the step it stands in.
  for (const auto& [script, number] : std::vector<std::pair<std::string, int>>{
           {"\xff", 1}, {"ni\xffhao", 1}, {"你好 pick:=\xe4", 2}, {"a  b \t c\xc0", 3}}) {
    SCOPED_TRACE(script);
    auto parsed = parseSimScript(script);
    ASSERT_TRUE(parsed.error);
    EXPECT_TRUE(parsed.error->ends_with(" in step " + std::to_string(number))) << *parsed.error;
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
  EXPECT_TRUE(error->starts_with("step 2: ")) << *error;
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
  // A point off the keyboard reaches nothing of it: the step fails, and no finger stays down.
  for (const char* off : {"tap:@9999,9999", "double:@-5,-5", "press:@375,0", "hold:@0,-0.5"}) {
    auto error = keyboard.runScript(off);
    ASSERT_TRUE(error) << off;
    EXPECT_NE(error->find("is off the keyboard (0,0 to 375,"), std::string::npos) << *error;
  }
  EXPECT_EQ(keyboard.fingersDown(), 0u);
  EXPECT_EQ(keyboard.hostText(), "baa");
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

TEST(ViewFinderTest, OnlyWhatAFingerReachesCounts) {
  auto root = std::make_shared<View>(Rect{0, 0, 300, 100});
  auto under = Button::create(ButtonType::Custom, {0, 0, 100, 100});
  under->setTitle("h");
  root->addSubview(under);
  auto beside = Button::create(ButtonType::Custom, {200, 0, 100, 100});
  beside->setTitle("k");
  root->addSubview(beside);
  // A panel over the first key, with a key of its own and a caption on a cell.
  auto panel = std::make_shared<View>(Rect{0, 0, 150, 100});
  auto nine = Button::create(ButtonType::Custom, {0, 0, 60, 100});
  nine->setTitle("9");
  panel->addSubview(nine);
  auto cell = std::make_shared<CollectionViewCell>(Rect{60, 0, 90, 100});
  auto caption = std::make_shared<Label>(Rect{0, 0, 90, 100});
  caption->setText("好");
  cell->addSubview(caption);
  panel->addSubview(cell);
  root->addSubview(panel);

  EXPECT_FALSE(isReachable(*root, *under)) << "covered by the panel";
  EXPECT_TRUE(isReachable(*root, *beside));
  EXPECT_TRUE(isReachable(*root, *nine));
  EXPECT_TRUE(isReachable(*root, *caption)) << "a label is reached through its cell";
  auto reachable = [&](View& v) { return isReachable(*root, v); };
  EXPECT_EQ(findShowing(*root, "h", reachable), nullptr);
  EXPECT_EQ(findShowing(*root, "h"), under.get()) << "without the test, shown is enough";
  EXPECT_EQ(findShowing(*root, "9", reachable), nine.get());

  // A panel that lets touches through covers nothing; a hidden one neither.
  panel->setUserInteractionEnabled(false);
  EXPECT_TRUE(isReachable(*root, *under));
  EXPECT_FALSE(isReachable(*root, *nine));
  panel->setUserInteractionEnabled(true);
  panel->setHidden(true);
  EXPECT_TRUE(isReachable(*root, *under));
  EXPECT_FALSE(isReachable(*root, *caption));
}

TEST(ScreenReaderTest, ReadsLineByLineLeftToRightAndLeavesOutWhatIsNotSeen) {
  auto root = std::make_shared<View>(Rect{0, 0, 320, 400});
  auto add = [&](std::shared_ptr<View> v) {
    root->addSubview(v);
    return v;
  };
  auto label = [](const std::string& text, Rect frame) {
    auto l = std::make_shared<Label>(frame);
    l->setText(text);
    return l;
  };
  // Added out of order: the reading order comes from where they are.
  add(label("right", {200, 102, 100, 20}));
  add(label("title", {0, 0, 320, 40}));
  auto button = Button::create(ButtonType::Custom, {0, 100, 100, 30});
  button->setTitle("left");
  add(button);
  add(label("gone", {0, 200, 100, 20}))->setHidden(true);
  add(label("", {0, 220, 100, 20}));
  // A clipping box shows the first label inside it and cuts off the second.
  auto box = add(std::make_shared<View>(Rect{0, 300, 320, 50}));
  box->setClipsToBounds(true);
  box->addSubview(label("inside", {0, 0, 100, 20}));
  box->addSubview(label("cut off", {0, 60, 100, 20}));
  // A caption painted over a picture key is read; a page over a label hides it.
  auto key = Button::create(ButtonType::Custom, {200, 360, 100, 40});
  add(key);
  add(label("caption", {200, 370, 100, 20}));
  add(label("under", {0, 370, 100, 20}));
  add(std::make_shared<View>(Rect{0, 360, 150, 40}));

  std::vector<std::string> read;
  for (const ShownItem& item : readScreen(*root)) read.push_back(describe(item));
  EXPECT_EQ(read, (std::vector<std::string>{"title", "[left]", "right", "inside", "caption"}));
}

// Keys in rows beside a tall item (a page-high text field) are read row by row, a padded
// title without its padding, and a key drawn as a picture by the name it is given.
TEST(ScreenReaderTest, ReadsRowsBesideATallItemRowByRowAndNamesPictureKeys) {
  auto root = std::make_shared<View>(Rect{0, 0, 375, 667});
  auto add = [&](std::shared_ptr<View> v) {
    root->addSubview(v);
    return v;
  };
  auto page = std::make_shared<Label>(Rect{0, 64, 375, 603});
  page->setText("page");
  add(page);
  auto key = [&](const std::string& title, Rect frame) {
    auto button = Button::create(ButtonType::Custom, frame);
    if (!title.empty()) button->setTitle(title);
    return add(button);
  };
  key("A", {0, 400, 50, 40});
  key("C", {0, 450, 50, 40});
  key("B", {60, 400, 50, 40});
  key("D", {60, 450, 50, 40});
  key(" 。", {120, 450, 50, 40});
  auto picture = key("", {180, 450, 50, 40});
  key("", {240, 450, 50, 40});  // a picture without a name is not read
  const View* named = picture.get();
  std::vector<std::string> read;
  for (const ShownItem& item :
       readScreen(*root, [named](View& v) { return &v == named ? "globe" : ""; }))
    read.push_back(describe(item));
  EXPECT_EQ(read,
            (std::vector<std::string>{"page", "[A]", "[B]", "[C]", "[D]", "[。]", "[globe]"}));
}

TEST(SimWindowTest, ATurnedWindowStaysOnTheDisplay) {
  struct Case {
    Rect window, usable, kept;
  };
  for (const Case& c : std::vector<Case>{
           {{100, 50, 750, 700}, {0, 0, 1920, 1080}, {100, 50, 750, 700}},    // fits: stays
           {{600, 50, 1334, 500}, {0, 0, 1920, 1080}, {586, 50, 1334, 500}},  // turned: left
           {{600, 700, 750, 700}, {0, 0, 1920, 1080}, {600, 380, 750, 700}},  // taller: up
           {{0, 0, 2000, 700}, {0, 0, 1920, 1080}, {0, 0, 2000, 700}},  // wider: left edge wins
           {{2000, 50, 750, 700}, {1920, 0, 1280, 1024}, {2000, 50, 750, 700}},  // 2nd display
           {{100, 50, 750, 700}, {0, 0, 0, 0}, {100, 50, 750, 700}},             // display unknown
       }) {
    SCOPED_TRACE(c.window.minX());
    EXPECT_EQ(SimWindow::keptOnDisplay(c.window, c.usable), c.kept);
  }
}

TEST(SimWindowTest, ScalesDownToFitTheDisplayNeverUp) {
  struct Case {
    double wanted, width, height, displayWidth, displayHeight, scale;
  };
  for (const Case& c : std::vector<Case>{
           {2, 375, 346, 1920, 1080, 2},            // upright phone fits at twice its size
           {2, 667, 250, 1280, 800, 1264.0 / 667},  // turned: 1,334 pixels would not fit
           {2, 375, 346, 0, 0, 2},                  // display unknown: as asked
           {1, 1024, 400, 1280, 1024, 1},           // a tablet at its size
           {2, 667, 250, 100, 100, 0.25},           // never below a quarter
       }) {
    SCOPED_TRACE(c.width);
    EXPECT_DOUBLE_EQ(
        SimWindow::fittingScale(c.wanted, c.width, c.height, c.displayWidth, c.displayHeight),
        c.scale);
  }
}

// The title bar names a key the keyboard did not take, as typed; whatever that was, the title
// stays one plain line.
TEST(SimWindowTest, TheTitleNamesAKeyInOnePlainLine) {
  EXPECT_EQ(SimWindow::title(""), "Pavona");
  EXPECT_EQ(SimWindow::title("no key for ctrl+A"), "Pavona: no key for ctrl+A");
  for (const testing_support::HostileText& hostile : testing_support::hostileTexts()) {
    SCOPED_TRACE(hostile.what);
    const std::string title = SimWindow::title("no key for " + hostile.text);
    EXPECT_EQ(testing_support::whyNotPlainLines(title + "\n"), "");
    EXPECT_NE(title.find(hostile.shows), std::string::npos) << title;
  }
}

}  // namespace
}  // namespace pavona::sim
