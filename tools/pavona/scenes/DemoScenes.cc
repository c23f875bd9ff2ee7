/*
 * Builds a keyboard-like view tree from plain platform views and registers it as the
 * "demo/keyboard" scene. demoTree places every view by arithmetic on the given width and height,
 * then runs one layout pass. The registered closure picks the height from the device class and the
 * screen width and wraps the tree in a ScenePicture that has no extra owner.
 */
#include <memory>
#include <optional>
#include <string>

#include "platform/Button.h"
#include "platform/Label.h"
#include "platform/Screen.h"
#include "tools/pavona/scenes/Scenes.h"

namespace pavona::scenes {
namespace {

using namespace pavona::platform;

// A keyboard-like picture: candidate bar with words and emoji, three rows of keys and a
// bottom row, enough to see fonts, colours, borders and corners.
std::shared_ptr<View> demoTree(double width, double height) {
  // The root fills the whole size, and every frame below is in its coordinates.
  auto root = std::make_shared<View>(Rect{0, 0, width, height});
  root->setBackgroundColor(Color::rgb255(227, 229, 232));

  // The bar's fixed 45-point height is where the key rows begin, so 45 comes back in every row
  // offset below.
  auto bar = std::make_shared<View>(Rect{0, 0, width, 45});
  bar->setBackgroundColor(Color::whiteColor());
  auto line = std::make_shared<Layer>();
  // A half-point rule at y 44.5 runs along the bar's bottom edge, inside its 45 points.
  line->frame = {0, 44.5, width, 0.5};
  line->backgroundColor = Color::rgb255(183, 189, 191);
  bar->layer().addSublayer(line);
  auto pinyin = std::make_shared<Label>(Rect{6, 2, 120, 14});
  pinyin->setText("ni'hao");
  pinyin->setFont(Font::named("HelveticaNeue-Light", 13));
  pinyin->setTextColor(Color::rgb255(118, 118, 118));
  bar->addSubview(pinyin);
  // x steps 68 per word, a 64-wide label plus a 4-point gap, so the five labels start at 6, 74,
  // 142, 210 and 278.
  double x = 6;
  for (std::string word : {"你好", "拟好", "你号", "😀👍", "泥"}) {
    auto label = std::make_shared<Label>(Rect{x, 14, 64, 30});
    AttributedString text;
    // Only 你好 gets a colour of its own; the other words pass nullopt and so keep the label's text
    // colour.
    text.append({word,
                 {},
                 word == "你好" ? std::optional(Color::rgb255(182, 83, 76)) : std::nullopt,
                 false});
    label->setAttributedText(text);
    label->setFont(Font::named("HelveticaNeue-Light", 20));
    label->setTextAlignment(TextAlignment::Center);
    bar->addSubview(label);
    x += 68;
  }
  root->addSubview(bar);

  const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  // Ten keys with 6-point gaps share the width: 375 gives 369 / 10 - 6 = 30.9. Four rows with five
  // 10-point gaps share the height under the bar: 253 gives (253 - 45 - 50) / 4 = 39.5.
  double keyW = (width - 6) / 10 - 6, keyH = (height - 45 - 5 * 10) / 4;
  for (int r = 0; r < 3; ++r) {
    std::string keys = rows[r];
    // Shorter rows are centred. At width 375 the nine-key row spans 9 × 36.9 = 332.1, so rowX =
    // (375 - 332.1) / 2 + 3 ≈ 24.45.
    double rowX = (width - keys.size() * (keyW + 6)) / 2 + 3;
    for (size_t i = 0; i < keys.size(); ++i) {
      auto key = Button::create(ButtonType::Custom,
                                {rowX + i * (keyW + 6), 45 + 10 + r * (keyH + 10), keyW, keyH});
      key->setTitle(std::string(1, keys[i]));
      key->setTitleColor(Color::black());
      key->titleLabel().setFont(Font::named("HelveticaNeue-Light", 20));
      key->setBackgroundColor(Color::whiteColor());
      key->layer().cornerRadius = 5;
      key->layer().shadowOpacity = 0.35;
      key->layer().shadowOffset = {0, 1};
      root->addSubview(key);
    }
  }
  // The bottom row sits under the bar, one 10-point gap and three rows of keys, each with its gap.
  double bottomY = 45 + 10 + 3 * (keyH + 10);
  // The bottom row is sized in fractions of the width: globe 2–23%, space 25–75%, ok 77–98%.
  auto space = Button::create(ButtonType::Custom, {width * 0.25, bottomY, width * 0.5, keyH});
  space->setTitle("space");
  space->setTitleColor(Color::darkGray());
  space->setBackgroundColor(Color::whiteColor());
  space->layer().cornerRadius = 5;
  root->addSubview(space);
  auto ok = Button::create(ButtonType::Custom, {width * 0.77, bottomY, width * 0.21, keyH});
  ok->setTitle("确定");
  // Deep enough for its white title to read.
  ok->setBackgroundColor(Color::rgb255(196, 58, 48));
  ok->layer().cornerRadius = 5;
  ok->layer().borderWidth = 1;
  ok->layer().borderColor = Color::rgb255(200, 90, 80);
  root->addSubview(ok);
  auto globe = Button::create(ButtonType::Custom, {width * 0.02, bottomY, width * 0.21, keyH});
  globe->setTitle("中/英");
  globe->setTitleColor(Color::black());
  globe->setBackgroundColor(Color::rgb255(171, 178, 190));
  globe->layer().cornerRadius = 5;
  root->addSubview(globe);
  // One layout pass before returning, so the picture shows laid-out subviews.
  root->layoutIfNeeded();
  return root;
}

}  // namespace

void registerDemoScenes(SceneRegistry& registry) {
  registry.add(
      {"demo/keyboard", "A keyboard-like tree of plain kit views: fonts, colours, borders", [] {
         double width = keyboardWidth();
         // 264 on a tablet, 201 on a screen wider than 500 points, otherwise 253.
         double height = Device::current().isPad()               ? 264
                         : Screen::main().bounds().width() > 500 ? 201
                                                                 : 253;
         // The tree is the whole picture, so the owner is nullptr.
         return ScenePicture{demoTree(width, height), nullptr};
       }});
}

}  // namespace pavona::scenes
