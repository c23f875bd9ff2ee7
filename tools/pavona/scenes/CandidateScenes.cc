#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "keyboard/candidates/KLCandidateCollectionView.h"
#include "keyboard/candidates/KLCandidateMetrics.h"
#include "keyboard/candidates/KLCandidateView.h"
#include "keyboard/candidates/KLExpandButton.h"
#include "keyboard/candidates/KLExpandedDeleteButton.h"
#include "keyboard/candidates/KLFirstCandidateButton.h"
#include "keyboard/candidates/KLIPadSelectionView.h"
#include "keyboard/data/KLNineKeyWord.h"
#include "keyboard/host/KLIPadInputView.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLSettings.h"
#include "keyboard/ui/KLSizeUtil.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/SettingsStore.h"
#include "tools/pavona/scenes/Scenes.h"

namespace pavona::scenes {
namespace {

using namespace pavona::platform;

std::shared_ptr<KLNineKeyWord> word(const std::string& hanzi,
                                    KLWordDataType datatype = KLWordDataType::kTyped,
                                    bool english = false) {
  auto w = std::make_shared<KLNineKeyWord>();
  w->setHanzi(hanzi);
  w->setDatatype(datatype);
  w->setEnglish(english);
  w->setPosition(datatype == KLWordDataType::kTyped && !english ? 0 : -1);
  return w;
}

// The scenes run with the device applied; the kept device kind must follow it. Returns the
// keyboard's width, which every part is laid out at.
double prepare() {
  KLDeviceUtil::resetForTesting();
  return keyboardWidth();
}

std::shared_ptr<View> panelBackground(double width, double height) {
  auto root = std::make_shared<View>(Rect{0, 0, width, height});
  root->setBackgroundColor(Color::rgb255(227, 229, 232));
  return root;
}

KLCandidateListRef mixedWords() {
  return std::make_shared<KLCandidateList>(
      KLCandidateList{word("你好"), word("拟好"), word("hello", KLWordDataType::kEnglish, true),
                      word("张三", KLWordDataType::kContactName),
                      word("李四:13800138000", KLWordDataType::kContactPhone),
                      word("12:30", KLWordDataType::kTime), word("你"), word("泥嚎"), word("妮")});
}

// `list` followed by single characters read ni and hao, as many as an open grid fills its
// rows with on every device (the engine lists more than that for nihao).
KLCandidateListRef filledForGrid(KLCandidateListRef list) {
  for (const char* hanzi : {"泥", "倪", "霓", "匿", "溺", "昵", "呢", "坭", "旎", "睨", "怩",
                            "鲵", "铌", "腻", "逆", "拟", "好", "号", "豪", "浩", "毫", "耗",
                            "郝", "昊", "皓", "嚎", "蚝", "濠", "壕", "灏", "颢", "镐"})
    list->push_back(word(hanzi));
  return list;
}

// A one-row strip of mixed candidates (the first is shown large by the owner, so the strip
// starts at the second) above a second strip of symbols in their mode.
ScenePicture stripMixed() {
  const double width = prepare();
  const double row = KLCandidateMetrics::rowHeight();
  auto root = panelBackground(width, 2 * row + 10);
  auto strip = KLCandidateCollectionView::create({0, 0, width, row}, KLCandidateLayoutType::kStrip);
  strip->setFunctionType(KLCandidateFunctionType::kMainStrip);
  strip->setContentInset({0, 0, 0, 40});
  strip->setCandidates(mixedWords());
  root->addSubview(strip);
  // The expand key as the 26-key bar dresses it: opaque, so the strip's end scrolls under it.
  auto expand = KLExpandButton::create();
  expand->setQwertyExpandButton(true);
  expand->expandFrameStateInWidth(width);
  expand->setBackgroundColor(Color::whiteColor());
  expand->layer().borderWidth = KLCandidateMetrics::onePixel();
  expand->layer().borderColor = Color::rgb255(183, 189, 191);
  root->addSubview(expand);
  auto symbols =
      KLCandidateCollectionView::create({0, row + 10, width, row}, KLCandidateLayoutType::kStrip);
  symbols->setFunctionType(KLCandidateFunctionType::kMainStrip);
  symbols->setListType(KLCandidateListType::kSymbols);
  symbols->setCandidates(std::make_shared<KLCandidateList>(
      KLCandidateList{std::string("，"), std::string("。"), std::string("？"), std::string("！"),
                      std::string("、"), std::string("……"), std::string("“”")}));
  root->addSubview(symbols);
  return {root, nullptr};
}

// The expanded grid as the nine-key panel lays it out: the pinyin row with the pull-back key,
// the grid of quarter columns across the width, and along the bottom the syllable strip with
// the delete key at its right end.
ScenePicture expandedGrid() {
  const double width = prepare();
  const double row = KLCandidateMetrics::rowHeight();
  const double quarter = KLCandidateMetrics::barWidth() / 4;
  auto root = panelBackground(width, 5 * row);
  auto head = KLFirstCandidateButton::create({0, 0, 10, 10});
  head->setFullPinyin("ni'hao", "你好", 5, "ni", std::nullopt);
  head->setState(KLFirstCandidateState::kNineKeyExpanded, width - quarter);
  root->addSubview(head);
  auto expand = KLExpandButton::create();
  expand->shrinkFrameStateInWidth(width);
  root->addSubview(expand);
  auto grid = KLCandidateCollectionView::create({0, 0, width, row}, KLCandidateLayoutType::kStrip);
  grid->setFunctionType(KLCandidateFunctionType::kMainStrip);
  grid->setType(KLCandidateLayoutType::kGrid);
  grid->setFrame({0, row, width, 4 * row});
  grid->setContentInset({0, 0, row, 0});
  auto words = mixedWords();
  for (const char* w :
       {"你好吗", "你好世界", "逆号", "你浩", "拟好的文件", "你好你好你好你好你好", "泥", "尼"})
    words->push_back(word(w));
  grid->setCandidates(words);
  root->addSubview(grid);
  auto syllables =
      KLCandidateCollectionView::create({0, 4 * row, width, row}, KLCandidateLayoutType::kStrip);
  syllables->setFunctionType(KLCandidateFunctionType::kNineKeyColumn);
  syllables->setType(KLCandidateLayoutType::kExpandedStrip);
  syllables->setFrame({0, 4 * row, width, row});
  syllables->setContentInset({0, 0, 0, quarter});
  syllables->setCandidates(std::make_shared<KLCandidateList>(KLCandidateList{
      std::string("mi"), std::string("ni"), std::string("o"), std::string("m"), std::string("n")}));
  root->addSubview(syllables);
  auto del = KLExpandedDeleteButton::create({width - quarter, 4 * row, quarter, row});
  root->addSubview(del);
  return {root, nullptr};
}

// The first-candidate button in each showing state, one above the other.
ScenePicture firstCandidateStates() {
  const double width = prepare();
  auto root = panelBackground(width, 0);
  double y = 6;
  using enum KLFirstCandidateState;
  auto add = [&](KLFirstCandidateState state, bool content, double w) {
    auto button = KLFirstCandidateButton::create({6, y, 10, 10});
    button->setState(state, w);
    // The owners size the one-row states and the tablet card themselves.
    if (state != kNineKeyCollapsed) {
      Rect f = button->frame();
      f.size = state == kNineKeyExpanded  ? Size{w, KLCandidateMetrics::rowHeight()}
               : state == kTabletExpanded ? Size{w, 50}
                                          : Size{w, 180};
      button->setFrame(f);
      button->setState(state, w);
    }
    if (content)
      button->setFullPinyin("ni'hao'shi'jie", "你好世界", 14, "ni'hao", "你好");
    else
      button->setFullPinyin(std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt);
    root->addSubview(button);
    y += button->frame().height() + 6;
  };
  add(kNineKeyCollapsed, true, 0);
  add(kNineKeyCollapsed, false, 0);
  add(kNineKeyExpanded, true, width - 12 - KLCandidateMetrics::barWidth() / 4);
  add(kTabletExpanded, true, width - 12);
  add(kTabletCollapsed, true, std::min(width - 12, 260.0));
  add(kTabletCollapsed, false, std::min(width - 12, 260.0));
  root->setFrame({0, 0, width, y});
  return {root, nullptr};
}

// The function row of an empty strip, with and without full access (the emoji button then
// shows its reminder badge).
ScenePicture functionRow() {
  const double width = prepare();
  const double row = KLCandidateMetrics::rowHeight();
  auto root = panelBackground(width, 2 * row + 10);
  Environment::setFullAccess(true);
  auto granted =
      KLCandidateCollectionView::create({0, 0, width, row}, KLCandidateLayoutType::kStrip);
  granted->setFunctionType(KLCandidateFunctionType::kMainStrip);
  granted->setCandidates(std::make_shared<KLCandidateList>());
  root->addSubview(granted);
  Environment::setFullAccess(false);
  auto reminded =
      KLCandidateCollectionView::create({0, row + 10, width, row}, KLCandidateLayoutType::kStrip);
  reminded->setFunctionType(KLCandidateFunctionType::kMainStrip);
  reminded->setCandidates(std::make_shared<KLCandidateList>());
  root->addSubview(reminded);
  return {root, nullptr};
}

// The tablet selection strip's parts: the top strip in its side image, the expand key of
// the tablet kind and the collapsed first-candidate card below.
ScenePicture tabletStrip() {
  const double width = prepare();
  auto root = panelBackground(width, 50 + 150);
  auto strip = KLCandidateCollectionView::create({0, 0, width, 50}, KLCandidateLayoutType::kStrip);
  strip->setFunctionType(KLCandidateFunctionType::kTabletTopStrip);
  strip->setIPadHideFunctionButton(true);
  strip->setContentInset({0, 0, 0, 40});
  strip->setCandidates(mixedWords());
  root->addSubview(strip);
  auto expand = KLExpandButton::create();
  expand->setIPadSelectButton(true);
  expand->expandFrameStateInWidth(width);
  root->addSubview(expand);
  auto card = KLFirstCandidateButton::create({0, 50, 10, 10});
  card->setState(KLFirstCandidateState::kTabletCollapsed, 0);
  card->setFrame({0, 50, 180, 140});
  card->setState(KLFirstCandidateState::kTabletCollapsed, 0);
  card->setFullPinyin(std::nullopt, "你好", 5, std::nullopt, std::nullopt);
  root->addSubview(card);
  return {root, nullptr};
}

// The 26-key bar on a panel-sized background, showing `items` of list type `type` in its one
// row (words under the line the panel writes the pinyin in); `grid` opens the expand key's
// grid over the panel.
// (A tablet's 26-key panel shows inside the tablet panel, which its own scenes paint.)
ScenePicture bar(KLCandidateListRef items, KLCandidateListType type, bool grid) {
  const double width = prepare();
  const double panelHeight = 216;
  auto root = panelBackground(width, panelHeight);
  auto candidateBar = KLCandidateView::create(nullptr, {0, 0, width, KLCandidateView::rowHeight()});
  root->addSubview(candidateBar);
  candidateBar->reSetCandidateByArray(std::move(items), type);
  if (grid) candidateBar->pushClicked();
  return {root, candidateBar};
}

KLCandidateListRef strings(std::vector<std::string> texts) {
  auto out = std::make_shared<KLCandidateList>();
  for (auto& text : texts) out->push_back(std::move(text));
  return out;
}

ScenePicture barWords() { return bar(mixedWords(), KLCandidateListType::kWords, false); }
ScenePicture barGrid() {
  return bar(filledForGrid(mixedWords()), KLCandidateListType::kWords, true);
}
ScenePicture barSymbols() {
  return bar(strings({"，", "。", "？", "！", "、", "：", "；", "……", "“”", "（）"}),
             KLCandidateListType::kSymbols, false);
}
ScenePicture barMail() {
  return bar(strings({"@qq.com", "@163.com", "@126.com", "@gmail.com", "@sina.com"}),
             KLCandidateListType::kMailDomains, false);
}
// With full access, so that the emoji key shows its usual look (the scene below, its other).
ScenePicture barFunctionRow() {
  Environment::setFullAccess(true);
  return bar(nullptr, KLCandidateListType::kWords, false);
}
ScenePicture barFunctionRowNoAccess() {
  Environment::setFullAccess(false);
  return bar(nullptr, KLCandidateListType::kWords, false);
}

// The tablet selection strip while composing "nihao": the words in the strip (the first on
// the card), syllables in the left column; `side` 1 puts the column on the right.
ScenePicture ipadStrip(int side, bool expanded) {
  const double width = prepare();
  KLSettings::setKeyboardSwitch(KLKeyboardSwitch::kNineKey);
  KLSettings::setLeftOrRight(side);
  // Beside the nine-key panel, in the tablet panel as the controller installs it, with a
  // strip's worth of words (the list ends before the key panel on every tablet), or a grid's
  // worth when the grid is open.
  auto panel = KLIPadInputView::create({0, 0, width, KLIPadInputView::keyboardHeight()}, nullptr);
  panel->resetFrame(false);
  RunLoop::main()->advance(0);
  auto strip = panel->selectView();
  auto words = std::make_shared<KLCandidateList>(
      KLCandidateList{word("你好"), word("拟好"), word("你"), word("泥嚎"), word("妮"), word("尼"),
                      word("逆"), word("腻")});
  strip->setCandidates(expanded ? filledForGrid(words) : words);
  strip->setLeftCandidates(strings({"ni", "mi", "ph", "oi", "n", "m", "o"}));
  strip->setPinyin("nihao", "你好", std::nullopt, std::nullopt);
  if (expanded) strip->expandCandidate();
  panel->layoutIfNeeded();
  return {panel, nullptr};
}
ScenePicture ipadStripCollapsed() { return ipadStrip(0, false); }
ScenePicture ipadStripExpanded() { return ipadStrip(0, true); }
ScenePicture ipadStripCollapsedRight() { return ipadStrip(1, false); }
ScenePicture ipadStripExpandedRight() { return ipadStrip(1, true); }

// A part on the phones, again on the large phone alone and, with `tablets`, on the tablets.
void addOnDevices(SceneRegistry& registry, const std::string& name, const std::string& what,
                  ScenePicture (*build)(), bool tablets = true) {
  registry.add(Scene{name, what + " (375 x 667)", build, "iphone6"}.onlyOn(phoneDevices()));
  registry.add(
      Scene{name + "-6plus", what + " (414 x 736)", build, "iphone6plus"}.onlyOn({"iphone6plus"}));
  if (tablets)
    registry.add(Scene{name + "-ipad", what + " (tablet)", build, "ipad"}.onlyOn(tabletDevices()));
}

}  // namespace

void registerCandidateScenes(SceneRegistry& registry) {
  addOnDevices(registry, "candidates/strip-mixed",
               "One-row strip of words, an English word, contacts and a time; a symbol strip",
               stripMixed);
  addOnDevices(registry, "candidates/grid",
               "Expanded candidate grid with pinyin row and delete key", expandedGrid);
  addOnDevices(registry, "candidates/first-candidate",
               "First-candidate button: states 0 (word, logo), 1, 2 and 3 (word, logo)",
               firstCandidateStates);
  addOnDevices(registry, "candidates/function-row",
               "Function buttons of an empty strip, with and without full access", functionRow);
  registry.add(
      Scene{"candidates/bar-words-5", "26-key bar: a word list (320 x 568)", barWords, "iphone5"}
          .onlyOn({"iphone5"}));
  // The 26-key bar on the phones; a tablet shows its lists in the tablet panel (host scenes).
  addOnDevices(registry, "candidates/bar-words", "26-key bar: a word list under the pinyin line",
               barWords, false);
  addOnDevices(registry, "candidates/bar-grid", "26-key bar with its grid open over the panel",
               barGrid, false);
  addOnDevices(registry, "candidates/bar-symbols",
               "26-key bar in Chinese mode with the symbol list in the function row's place",
               barSymbols, false);
  addOnDevices(registry, "candidates/bar-mail", "26-key bar in English mode with mail domains",
               barMail, false);
  addOnDevices(registry, "candidates/bar-function-row",
               "26-key bar with nothing to choose: the function row", barFunctionRow, false);
  registry.add(Scene{"candidates/bar-function-row-no-access",
                     "26-key bar function row without full access (emoji key's other look)",
                     barFunctionRowNoAccess, "iphone6"}
                   .onlyOn(phoneDevices()));
  // The tablet selection strip.
  auto tablet = [&](Scene scene) { registry.add(std::move(scene).onlyOn(tabletDevices())); };
  tablet({"candidates/tablet-strip", "Tablet selection strip parts", tabletStrip, "ipad"});
  tablet({"candidates/ipad-strip-collapsed",
          "Tablet selection strip composing: strip, card and pinyin column on the left",
          ipadStripCollapsed, "ipad"});
  tablet({"candidates/ipad-strip-expanded",
          "Tablet selection strip with its grid open, pinyin column on the left", ipadStripExpanded,
          "ipad"});
  tablet({"candidates/ipad-strip-collapsed-right",
          "Tablet selection strip composing, pinyin column on the right", ipadStripCollapsedRight,
          "ipad"});
  tablet({"candidates/ipad-strip-expanded-right",
          "Tablet selection strip with its grid open, pinyin column on the right",
          ipadStripExpandedRight, "ipad"});
  registry.add(Scene{"candidates/ipad-strip-collapsed-mini",
                     "Tablet selection strip composing on an iPad mini in landscape",
                     ipadStripCollapsed, "ipadmini", true}
                   .onlyOn({"ipadmini"})
                   .onlyIn(SceneOrientations::Landscape));
}

}  // namespace pavona::scenes
