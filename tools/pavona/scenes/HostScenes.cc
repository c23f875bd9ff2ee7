/*
 * Builds the keyboard host's key-panel and pop-up scenes and registers them. Each builder calls
 * freshHost, then makes either a phone panel on its own or the tablet panel that holds one. It
 * installs ScriptedSearch so that candidates come from fixed tables, and it drives the panel with
 * taps and clicks into the wanted state. It returns the tree together with an optional owner: a
 * pointer that holds nothing but whose deleter restores a replaced search queue or clock when the
 * picture goes. Settings are written before a panel is built, and the scripted search is in place
 * before any typing.
 */
#include <algorithm>
#include <memory>
#include <string>

#include "keyboard/candidates/KLCandidateView.h"
#include "keyboard/data/KLNineKeyWord.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/data/KLSearching.h"
#include "keyboard/data/KLUserDictOperate.h"
#include "keyboard/host/KL26KeyBoardView.h"
#include "keyboard/host/KLBoardButton.h"
#include "keyboard/host/KLIPadInputView.h"
#include "keyboard/host/KLKeyboardBaseView.h"
#include "keyboard/host/KLLongPressViewForNine.h"
#include "keyboard/host/KLLongPressViewForQWERT.h"
#include "keyboard/host/KLMailView.h"
#include "keyboard/host/KLNineKeyBoardView.h"
#include "keyboard/host/KLNumericInputView.h"
#include "keyboard/host/KLTimeView.h"
#include "keyboard/ui/KLDeviceUtil.h"
#include "keyboard/ui/KLSettings.h"
#include "keyboard/ui/KLSizeUtil.h"
#include "platform/Button.h"
#include "platform/Clock.h"
#include "platform/DispatchQueue.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/SettingsStore.h"
#include "platform/TouchDriver.h"
#include "tools/pavona/scenes/Scenes.h"

namespace pavona::scenes {
namespace {

using namespace pavona::platform;

// 2015-03-07 14:05 UTC: an afternoon, where a 12-hour hour would differ.
constexpr double kSceneMoment = 1425737100;

// Every host scene starts from the device the scene runs on, with no controller (the scene
// installs the host's width).
void freshHost() {
  // Both resets run before any panel is made, so a controller or device state left by an earlier
  // scene in the same process does not carry into this one.
  KLDeviceUtil::resetForTesting();
  KLResourceManager::setSharedManager(nullptr);
}

// Scripted engine candidates for the panel's scenes, so that they need no dictionary.
struct ScriptedWords {
  // A search answers with this entry only when its letters equal this string exactly.
  const char* pinyin;
  // Syllable offsets copied into splArray. For "nihao", 0, 2 and 5 mark ni, hao and the end; for
  // "laoshihao", 0, 3, 6 and 9 mark lao, shi, hao and the end.
  std::vector<int32_t> starts;
  // Candidates in display order; each word's position is its index here.
  std::vector<const char*> words;
};
// Only these two spellings answer; any other letters give an empty list.
const ScriptedWords kScripted[] = {
    // As many as the engine gives for nihao: the open grid fills its rows.
    {"nihao", {0, 2, 5}, {"你好", "你", "尼", "泥", "拟", "逆", "腻", "匿",
                          "妮",   "倪", "霓", "溺", "昵", "呢", "坭", "旎",
                          "睨",   "怩", "鲵", "铌", "伲", "猊", "祢", "拟好"}},
    {"laoshihao", {0, 3, 6, 9}, {"老师好", "老实", "老师", "老", "劳", "牢"}},
};

// The key panels' scenes answer from a few scripted searches instead of the engine, so that
// they paint the same on every machine.
class ScriptedSearch : public KLSearching {
 public:
  // Answers only a digit string exactly equal to "64426" or "426". Anything else, including a
  // missing string (read as empty), gives an empty list.
  KLCandidateListRef searchNineKey(const std::optional<std::string>& digits,
                                   const std::optional<std::string>& fixed) override {
    // Each row ties one digit string to one candidate and its pinyin.
    struct Row {
      const char* digits;
      const char* hanzi;
      const char* pinyin;
    };
    static const Row kRows[] = {
        {"64426", "你好", "ni'hao"}, {"64426", "你", "ni"}, {"64426", "尼", "ni"},
        {"64426", "泥", "ni"},       {"64426", "米", "mi"}, {"64426", "逆", "ni"},
        {"64426", "拟", "ni"},       {"64426", "腻", "ni"}, {"64426", "倪", "ni"},
        {"64426", "霓", "ni"},       {"64426", "匿", "ni"}, {"64426", "昵", "ni"},
        {"64426", "妮", "ni"},       {"64426", "溺", "ni"}, {"64426", "呢", "ni"},
        {"64426", "旎", "ni"},       {"64426", "睨", "ni"}, {"64426", "怩", "ni"},
        {"64426", "鲵", "ni"},       {"64426", "坭", "ni"}, {"426", "好", "hao"},
        {"426", "号", "hao"},        {"426", "高", "gao"},  {"426", "搞", "gao"},
        {"426", "告", "gao"},        {"426", "耗", "hao"},  {"426", "郝", "hao"},
    };
    auto list = std::make_shared<KLCandidateList>();
    const std::string key = digits.value_or("");
    int32_t position = 0;
    for (const Row& row : kRows) {
      // Rows match on the whole string, not a prefix, so "6442" matches nothing.
      if (key != row.digits) continue;
      // When part of the input is already fixed, the row's pinyin follows it after an apostrophe:
      // fixed "ni" with row "hao" gives "ni'hao".
      auto word = KLNineKeyWord::wordWithPinyin(fixed && !fixed->empty() ? *fixed + "'" + row.pinyin
                                                                         : std::string(row.pinyin));
      word->setHanzi(row.hanzi);
      // Positions count matched rows only, so the seven "426" rows are numbered 0 to 6.
      word->setPosition(position++);
      word->setFullPinyin(true);
      list->emplace_back(word);
    }
    return list;
  }
  std::optional<std::vector<std::string>> getCurrentPinyin(
      const std::optional<std::string>& digits) override {
    // The pinyin column's choices. Any other digits give an empty vector, not nullopt.
    if (digits == "64426") return std::vector<std::string>{"ni", "mi"};
    if (digits == "426") return std::vector<std::string>{"hao", "gao"};
    return std::vector<std::string>{};
  }
  // Returns the matching entry's offsets and words. With no match, splArray keeps its default and
  // the list stays empty.
  KLDataOperate::SearchResult searchLetters(const std::string& letters) override {
    KLDataOperate::SearchResult r;
    r.pinyin = letters;
    r.list = std::make_shared<KLCandidateList>();
    for (const auto& s : kScripted) {
      if (letters != s.pinyin) continue;
      r.splArray = s.starts;
      for (const char* w : s.words) {
        auto word = std::make_shared<KLNineKeyWord>();
        word->setHanzi(std::string(w));
        word->setPinyin(letters);
        // Each word's number char is the typed letters themselves.
        word->setNumberChar(letters);
        word->setPosition(static_cast<int32_t>(r.list->size()));
        r.list->push_back(word);
      }
    }
    // count equals the list size: 24 for nihao, 6 for laoshihao.
    r.count = static_cast<int32_t>(r.list->size());
    return r;
  }

  // After choosing 老实 from laoshihao: what follows for "hao".
  KLDataOperate::ChooseResult chooseCandidate(int32_t,
                                              const std::optional<std::string>& chosen) override {
    // The position and the choice do not change what comes back: the same five words every time.
    // `chosen` only ends up as each word's number char.
    KLDataOperate::ChooseResult r;
    r.list = std::make_shared<KLCandidateList>();
    for (const char* w : {"老实好", "好", "号", "豪", "毫"}) {
      auto word = std::make_shared<KLNineKeyWord>();
      word->setHanzi(std::string(w));
      word->setNumberChar(chosen);
      word->setPosition(static_cast<int32_t>(r.list->size()));
      r.list->push_back(word);
    }
    r.count = static_cast<int32_t>(r.list->size());
    // The same offsets as the laoshihao entry, so the syllable that is left keeps its place.
    r.splArray = {0, 3, 6, 9};
    return r;
  }
};

// A tablet keyboard: the tablet panel as the controller installs it, at the keyboard's
// width, its key panel chosen by `choice` beside the selection strip on the side `side`
// names. On a tablet every key panel scene shows the whole of it.
std::shared_ptr<KLIPadInputView> tabletPanel(KLKeyboardSwitch choice, int side = 0) {
  freshHost();
  // The key panel and the strip side go into settings after the reset and before create.
  KLSettings::setKeyboardSwitch(choice);
  KLSettings::setLeftOrRight(side);
  auto panel =
      KLIPadInputView::create({0, 0, keyboardWidth(), KLIPadInputView::keyboardHeight()}, nullptr);
  panel->setOkButtonTitle("发送");
  panel->resetFrame(false);
  // Either key panel may be absent. Each one present gets its own ScriptedSearch.
  if (auto* nine = panel->nineKeyPanel()) nine->setSearch(std::make_shared<ScriptedSearch>());
  if (auto* qwerty = panel->qwertyPanel()) qwerty->setSearch(std::make_shared<ScriptedSearch>());
  // The symbol column takes its list on the next turn of the loop.
  RunLoop::main()->advance(0);
  return panel;
}

// What the nine-key scenes show.
enum class NineKeyState {
  // Nothing typed.
  Idle,
  // 64426 typed.
  Composing,
  // 64426 typed, then the candidate at index 1 chosen.
  Partial,
  // 64426 typed, with the candidates opened into the grid.
  Expanded,
  // The option buttons' lists: emoticons, numbers and symbols.
  Emoticons,
  Numbers,
  Symbols,
  // A long-press pop-up over one key.
  LongPress
};

// `panel` is a raw pointer. On a tablet, `tablet` keeps it alive; on a phone, `own` does.
ScenePicture nineKeyPanel(NineKeyState state) {
  std::shared_ptr<KLIPadInputView> tablet;
  std::shared_ptr<KLNineKeyBoardView> own;
  KLNineKeyBoardView* panel = nullptr;
  if (Device::current().isPad()) {
    tablet = tabletPanel(KLKeyboardSwitch::kNineKey);
    panel = tablet->nineKeyPanel();
  } else {
    freshHost();
    // Made with an empty rect. The height used for clipping below is read back from the panel's
    // frame.
    own = std::make_shared<KLNineKeyBoardView>(Rect{});
    panel = own.get();
    panel->setSearch(std::make_shared<ScriptedSearch>());
    // Landscape is read after freshHost has reset the device state.
    panel->setLandscape(KLDeviceUtil::isLandScape());
    // The symbol column takes its list on the next turn of the loop.
    RunLoop::main()->advance(0);
  }
  // Finds the option button by tag and casts it unchecked, so the tag must name a Button in the
  // panel.
  auto option = [&](int tag) {
    panel->optionButtonTapped(*static_cast<Button*>(panel->viewWithTag(tag)));
  };
  // The digits go in order 6, 4, 4, 2, 6, the one string ScriptedSearch answers in full.
  auto type64426 = [&] {
    for (int digit : {6, 4, 4, 2, 6}) panel->characterButtonTapped(*panel->keypadKey(digit));
  };
  switch (state) {
    case NineKeyState::Idle:
      break;
    case NineKeyState::Composing:
      type64426();
      break;
    case NineKeyState::Partial:
      type64426();
      // Index 1 of the scripted 64426 rows is 你, which leaves the 426 part to be searched.
      panel->candidateView(panel->candidateCollectioView(), 1);
      break;
    case NineKeyState::Expanded:
      type64426();
      panel->expandCandidate();
      break;
    case NineKeyState::Emoticons:
      option(KLNineKeyBoardView::kEmotionTag);
      break;
    case NineKeyState::Numbers:
      option(KLNineKeyBoardView::kNumberTag);
      break;
    case NineKeyState::Symbols:
      option(KLNineKeyBoardView::kSymbolTag);
      break;
    case NineKeyState::LongPress: {
      // The key is found by tag and turned into a shared pointer. shared_from_this needs it to be
      // owned by a shared_ptr already.
      auto key = std::static_pointer_cast<Button>(panel->viewWithTag(29298)->shared_from_this());
      // The pop-up covers the panel's whole bounds and is attached before its owner key is given.
      auto popUp = std::make_shared<KLLongPressViewForNine>(panel->bounds());
      panel->addSubview(popUp);
      popUp->setOwnerButton(key);
      break;
    }
  }
  panel->layoutIfNeeded();
  if (tablet) {
    tablet->layoutIfNeeded();
    // The tablet panel is the root, so nothing else needs an owner.
    return {tablet, nullptr};
  }
  // The panel keeps its upright height; a turned phone's keyboard shows only its own height
  // of it, and so does the picture. The keyboard holds it upright too, so that a turn finds
  // the same tree.
  const double shown = KLNineKeyBoardView::keyboardHeight(KLDeviceUtil::isLandScape());
  // The picture is as high as the smaller of the two: on a turned phone, the shorter landscape
  // height, with clipping hiding the rest.
  auto keyboard = std::make_shared<View>(
      Rect{0, 0, panel->frame().width(), std::min(shown, panel->frame().height())});
  keyboard->setClipsToBounds(true);
  keyboard->addSubview(own);
  // `own` is both a subview and the owner.
  return {keyboard, own};
}

// ---- QWERTY panel -----------------------------------------------------------------------------

// The panel's searches run at once on the scene's thread; the returned owner puts the
// shared queue back when the picture goes.
std::shared_ptr<void> scriptedQueue() {
  // A manual queue keeps queued searches waiting until settleSearches steps them on this thread.
  auto queue = std::make_shared<DispatchQueue>("scene.26key");
  queue->setManual(true);
  KL26KeyBoardView::setSearchQueueForTesting(queue);
  // A null pointer with a custom deleter: it holds nothing, and when its last copy goes it clears
  // the test queue.
  return std::shared_ptr<void>(nullptr,
                               [](void*) { KL26KeyBoardView::setSearchQueueForTesting(nullptr); });
}

void settleSearches() {
  auto queue = KL26KeyBoardView::searchQueue();
  // Steps the queue and the main loop in turn. It stops only when a pass finds neither a queued
  // task nor pending main-loop work, since a search may post to main and main may queue more.
  while (queue->runNext() || RunLoop::main()->runPending() > 0) {
  }
}

// A QWERTY panel as the controller sets it up: Chinese or English, laid out for the scene's
// orientation.
std::shared_ptr<KL26KeyBoardView> qwertyPanel(bool chinese) {
  freshHost();
  KLSettings::setKeyboardSwitch(chinese ? KLKeyboardSwitch::kQwertyChinese
                                        : KLKeyboardSwitch::kEnglishFromQwerty);
  const bool landscape = KLDeviceUtil::isLandScape();
  // 1 for Chinese, 0 for English, used only to pick the panel's height.
  const int status = chinese ? 1 : 0;
  auto panel = std::make_shared<KL26KeyBoardView>(Rect{
      0, 0, KL26KeyBoardView::layoutWidth(), KL26KeyBoardView::panelHeight(status, landscape)});
  panel->setCurrentLandscape(landscape);
  if (chinese) {
    panel->initToChinese();
  } else {
    panel->initToEnglish();
  }
  panel->setOkButtonTitle("发送");
  return panel;
}

void typeLetters(KL26KeyBoardView& panel, const std::string& letters) {
  for (char c : letters) {
    // Expects a lowercase letter a to z: 'n' becomes "N", the form in which the labels in
    // inputArray are compared.
    const std::string upper(1, static_cast<char>(c - 'a' + 'A'));
    const auto& keys = panel.inputArray();
    // Every key whose label matches is clicked. Its tag is kFirstKeyTag plus its index in
    // inputArray.
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == upper)
        panel.buttonClicked(*panel.key(KL26KeyBoardView::kFirstKeyTag + static_cast<int>(i)));
    }
    // Each letter's search is settled before the next tap, so every letter sees the last one's
    // results.
    settleSearches();
  }
}

// Keeps the scene's fixed moment while the picture is alive.
std::shared_ptr<void> fixedClock() {
  // setShared hands back the previous clock, which the deleter captures.
  auto previous = Clock::setShared(std::make_shared<ManualClock>(kSceneMoment));
  // The same empty-pointer pattern as scriptedQueue: dropping the owner puts the previous clock
  // back.
  return std::shared_ptr<void>(nullptr, [previous](void*) { Clock::setShared(previous); });
}

// The keyboard a pop-up opens over, as the controller shows it: the QWERTY panel on a phone,
// the tablet panel with its QWERTY panel on a tablet. `panel` is the key panel the pop-up
// belongs to (it opens the pop-up over its own bounds).
struct PopUpHost {
  // The tree the picture shows.
  std::shared_ptr<View> root;
  // Points into root's tree, so it is valid only while root lives.
  KL26KeyBoardView* panel = nullptr;
};

PopUpHost popUpHost(bool chinese) {
  if (Device::current().isPad()) {
    auto tablet = tabletPanel(chinese ? KLKeyboardSwitch::kQwertyChinese
                                      : KLKeyboardSwitch::kEnglishFromQwerty);
    return {tablet, tablet->qwertyPanel()};
  }
  auto panel = qwertyPanel(chinese);
  // On a phone, root and panel are the same object.
  return {panel, panel.get()};
}

ScenePicture numericPanel() {
  // The English panel, whose own numeric pad is shown.
  PopUpHost host = popUpHost(false);
  // The panel's own pad, which the panel lays out again when the device turns.
  const auto& numeric = host.panel->numericView();
  numeric->setOkButtonTitle("发送");
  numeric->setHidden(false);
  return {host.root, nullptr};
}

ScenePicture timePopUp(int style) {
  // The clock is fixed before the time view is built, and the returned owner keeps it fixed while
  // the picture lives.
  auto owner = fixedClock();
  PopUpHost host = popUpHost(true);
  // The style is passed through: the registrations use 0 for the time and 1 for the date.
  host.panel->addSubview(std::make_shared<KLTimeView>(host.panel->bounds(), style));
  return {host.root, owner};
}

ScenePicture mailPopUp() {
  PopUpHost host = popUpHost(true);
  // Both entries carry the same current time.
  const double now = Clock::now();
  // The user dictionary is seeded with a contact name and a name-and-number entry, both spelled
  // "liming", before the mail view is made.
  KLUserDictOperate::insertDataToWordList(
      {"李明", 1, "liming", -1, now, "li'ming", KLWordDataType::kContactName}, 0);
  KLUserDictOperate::insertDataToWordList(
      {"李明:13912345678", 1, "liming", -1, now, "li'ming", KLWordDataType::kContactPhone}, 0);
  // The word the mail view is built for, marked as a contact name.
  auto word = KLNineKeyWord::wordWithPinyin("li'ming", "liming");
  word->setHanzi("李明");
  word->setDatatype(KLWordDataType::kContactName);
  host.panel->addSubview(std::make_shared<KLMailView>(host.panel->bounds(), word, 0));
  return {host.root, nullptr};
}

ScenePicture longPress(int tag, double fingerDx) {
  PopUpHost host = popUpHost(false);
  // dynamic_pointer_cast gives null if the key found by tag is not a Button.
  auto key = std::dynamic_pointer_cast<Button>(host.panel->key(tag)->shared_from_this());
  auto popUp = std::make_shared<KLLongPressViewForQWERT>(host.panel->bounds());
  host.panel->addSubview(popUp);
  popUp->setOwnerButton(key);
  // A zero offset leaves the gesture point unset. Otherwise the finger sits fingerDx points from
  // the key's centre, in the pop-up's coordinates: -30 puts it left of P.
  if (fingerDx != 0) {
    Point centre = key->convertPointToView(key->bounds().center(), popUp.get());
    popUp->setGesturePoint({centre.x + fingerDx, centre.y});
  }
  return {host.root, nullptr};
}

ScenePicture deleteHint() {
  PopUpHost host = popUpHost(true);
  host.panel->threeTapAction();
  return {host.root, nullptr};
}

ScenePicture qwertyIdle(bool chinese) {
  // Only the tablet path swaps in the manual queue and settles what the new panel queued; the
  // phone path does neither.
  if (Device::current().isPad()) {
    auto owner = scriptedQueue();
    auto tablet = tabletPanel(chinese ? KLKeyboardSwitch::kQwertyChinese
                                      : KLKeyboardSwitch::kEnglishFromQwerty);
    settleSearches();
    return {tablet, owner};
  }
  return {qwertyPanel(chinese), nullptr};
}

ScenePicture qwertyComposing(bool partial, bool grid) {
  auto owner = scriptedQueue();
  auto panel = qwertyPanel(true);
  panel->setSearch(std::make_shared<ScriptedSearch>());
  // Both spellings match ScriptedSearch entries; laoshihao is the one whose choice leaves a
  // syllable over.
  typeLetters(*panel, partial ? "laoshihao" : "nihao");
  if (partial)
    panel->selectWordClicked(KLCandidateItem(std::string("老实")), 1, KLCandidateListType::kWords);
  if (grid) panel->candidateView()->pushClicked();
  return {panel, owner};
}

// One tap on shift (one capital) or a double tap (caps lock), as a finger gives them.
ScenePicture qwertyShift(int taps) {
  auto panel = qwertyPanel(false);
  // TouchDriver taps the shift key `taps` times as touches: 1 gives one capital, 2 gives caps
  // lock.
  TouchDriver driver(panel);
  driver.tap(*panel->shiftEngBtn(), taps);
  return {panel, nullptr};
}

ScenePicture qwertyList(bool chinese, const char* which) {
  // `which` is compared as a string; an unknown name opens nothing.
  const std::string w = which;
  auto open = [&](KL26KeyBoardView& panel) {
    if (w == "symbols") panel.symbolBtnClicked();
    if (w == "numbers") panel.numberBtnClicked();
    if (w == "at") panel.atBtnClicked();
  };
  if (Device::current().isPad()) {
    auto owner = scriptedQueue();
    auto tablet = tabletPanel(chinese ? KLKeyboardSwitch::kQwertyChinese
                                      : KLKeyboardSwitch::kEnglishFromQwerty);
    settleSearches();
    // The list opens only after the tablet's searches have settled.
    open(*tablet->qwertyPanel());
    tablet->layoutIfNeeded();
    return {tablet, owner};
  }
  auto panel = qwertyPanel(chinese);
  open(*panel);
  return {panel, nullptr};
}

ScenePicture qwertyBubble(int tag) {
  auto panel = qwertyPanel(true);
  // Only the key-down is sent, with no release, so the bubble stays up.
  panel->buttenClickedDown(*panel->key(tag));
  return {panel, nullptr};
}

// A long press on the QWERTY panel's key `index` (0 Q ... 9 P, 15 H), as the panel opens it.
ScenePicture qwertyLongPress(int index) {
  auto panel = qwertyPanel(false);
  // The key's tag is kFirstKeyTag plus index.
  auto* key = panel->key(KL26KeyBoardView::kFirstKeyTag + index);
  auto popUp = std::make_shared<KLLongPressViewForQWERT>(panel->bounds());
  panel->addSubview(popUp);
  popUp->setOwnerButton(std::dynamic_pointer_cast<Button>(key->shared_from_this()));
  // The pop-up is also returned as the owner.
  return {panel, popUp};
}

// The tablet panel as the controller installs it, with the nine-key or the QWERTY panel
// beside the selection strip (on the side `side` names), composing "nihao" when asked.
ScenePicture ipadPanel(bool nineKey, int side, bool composing) {
  // Only the QWERTY path searches on the queue, so the nine-key path gets an empty owner.
  auto owner = nineKey ? std::shared_ptr<void>() : scriptedQueue();
  auto panel =
      tabletPanel(nineKey ? KLKeyboardSwitch::kNineKey : KLKeyboardSwitch::kQwertyChinese, side);
  if (nineKey) {
    auto* nine = panel->nineKeyPanel();
    if (composing)
      for (int digit : {6, 4, 4, 2, 6}) nine->characterButtonTapped(*nine->keypadKey(digit));
  } else {
    settleSearches();
    // Typing starts after the first settle, and typeLetters settles again after each letter.
    if (composing) typeLetters(*panel->qwertyPanel(), "nihao");
  }
  panel->layoutIfNeeded();
  return {panel, owner};
}

}  // namespace

void registerHostScenes(SceneRegistry& registry) {
  using Turned = SceneOrientations;
  registry.add(Scene{"host/numeric-panel", "The numeric panel over a key panel, phone portrait",
                     numericPanel}
                   .onlyOn(phoneDevices())
                   .onlyIn(Turned::Portrait));
  registry.add(Scene{"host/numeric-panel-landscape", "The numeric panel in phone landscape",
                     numericPanel, "iphone6", true}
                   .onlyOn(phoneDevices())
                   .onlyIn(Turned::Landscape));
  // On a tablet, the numeric scene is the nine-key panel in its Numbers state, not numericPanel.
  registry.add(Scene{"host/numeric-panel-tablet", "The numeric panel inside the tablet panel",
                     [] { return nineKeyPanel(NineKeyState::Numbers); }, "ipad"}
                   .onlyOn(tabletDevices()));
  // timePopUp's style: 0 for the time, 1 for the date.
  registry.add({"host/time-popup", "The time pop-up: four renderings of 14:05",
                [] { return timePopUp(0); }});
  registry.add({"host/date-popup", "The date pop-up: four renderings of 7 March 2015",
                [] { return timePopUp(1); }, "iphone6plus"});
  registry.add(
      {"host/mail-popup", "The contact pop-up with a name and a name-and-number entry", mailPopUp});
  registry.add({"host/longpress-q", "Long press on Q: the card opens rightwards, Q selected",
                [] { return longPress(10000, 0); }});
  registry.add({"host/longpress-p", "Long press on P, finger slid onto p: the card opens leftwards",
                [] { return longPress(10009, -30); }});
  registry.add({"host/delete-hint", "The delete-gesture hint over a key panel", deleteHint});
  // Where a scene belongs: every phone, every tablet, or the one device it is named for.
  const std::vector<std::string> phones = phoneDevices(), tablets = tabletDevices();
  // Wraps one device name as a one-element list, for scenes tied to that device.
  auto one = [](const char* device) { return std::vector<std::string>{device}; };
  struct NineKeyScene {
    const char* name;
    const char* what;
    NineKeyState state;
    const char* device;
    bool landscape;
    std::vector<std::string> devices;
    SceneOrientations turned;
  };
  const NineKeyScene kNineKey[] = {
      {"host/ninekey", "Nine-key panel, idle: symbols in the column", NineKeyState::Idle, "iphone6",
       false, phones, Turned::Portrait},
      {"host/ninekey-iphone5", "Nine-key panel, idle, on a 320-point phone", NineKeyState::Idle,
       "iphone5", false, one("iphone5"), Turned::Portrait},
      {"host/ninekey-iphone6plus", "Nine-key panel, idle, on the large phone", NineKeyState::Idle,
       "iphone6plus", false, one("iphone6plus"), Turned::Portrait},
      {"host/ninekey-landscape", "Nine-key panel, idle, phone landscape", NineKeyState::Idle,
       "iphone6", true, phones, Turned::Landscape},
      {"host/ninekey-iphone5-landscape", "Nine-key panel, idle, small phone landscape",
       NineKeyState::Idle, "iphone5", true, one("iphone5"), Turned::Landscape},
      {"host/ninekey-ipad", "Nine-key panel on a tablet", NineKeyState::Idle, "ipad", false,
       one("ipad"), Turned::Portrait},
      {"host/ninekey-ipad-landscape", "Nine-key panel on a tablet, landscape", NineKeyState::Idle,
       "ipad", true, one("ipad"), Turned::Landscape},
      {"host/ninekey-iphone4s", "Nine-key panel, idle, on the 480-point phone", NineKeyState::Idle,
       "iphone4s", false, one("iphone4s"), Turned::Both},
      {"host/ninekey-iphone6plus-landscape", "Nine-key panel on the large phone, landscape",
       NineKeyState::Idle, "iphone6plus", true, one("iphone6plus"), Turned::Landscape},
      {"host/ninekey-ipadmini", "Nine-key panel on a tablet mini", NineKeyState::Idle, "ipadmini",
       false, one("ipadmini"), Turned::Both},
      {"host/ninekey-apponipad", "Nine-key panel of a phone application on a tablet",
       NineKeyState::Idle, "iphoneapponipad", false, one("iphoneapponipad"), Turned::Both},
      {"host/ninekey-composing", "64426 typed: the pinyin column and the candidates",
       NineKeyState::Composing, "iphone6", false, phones, Turned::Portrait},
      {"host/ninekey-composing-iphone6plus", "64426 typed, on the large phone",
       NineKeyState::Composing, "iphone6plus", false, one("iphone6plus"), Turned::Both},
      {"host/ninekey-composing-landscape", "64426 typed, phone landscape", NineKeyState::Composing,
       "iphone5", true, phones, Turned::Landscape},
      {"host/ninekey-partial", "你 chosen for 64426: the rest of the digits searched",
       NineKeyState::Partial, "iphone6", false, phones, Turned::Both},
      {"host/ninekey-expanded", "The candidates of 64426 in the expanded grid",
       NineKeyState::Expanded, "iphone6", false, phones, Turned::Portrait},
      {"host/ninekey-expanded-landscape", "The expanded grid in phone landscape",
       NineKeyState::Expanded, "iphone5", true, phones, Turned::Landscape},
      {"host/ninekey-emoticons", "The emoticon list", NineKeyState::Emoticons, "iphone6", false,
       phones, Turned::Both},
      {"host/ninekey-numbers", "The number list with the numeric panel over the keys",
       NineKeyState::Numbers, "iphone6", false, phones, Turned::Both},
      {"host/ninekey-symbols", "The Chinese symbol list", NineKeyState::Symbols, "iphone6", false,
       phones, Turned::Both},
      {"host/ninekey-longpress", "Long press on MNO: M N O m n o, O selected",
       NineKeyState::LongPress, "iphone6", false, phones, Turned::Both},
      {"host/ninekey-longpress-iphone5", "Long press on MNO on a 320-point phone",
       NineKeyState::LongPress, "iphone5", false, one("iphone5"), Turned::Both},
  };
  // The state is copied out so that the closure captures a value, not the array element.
  for (const NineKeyScene& scene : kNineKey) {
    const NineKeyState state = scene.state;
    registry.add(Scene{scene.name, scene.what, [state] { return nineKeyPanel(state); },
                       scene.device, scene.landscape}
                     .onlyOn(scene.devices)
                     .onlyIn(scene.turned));
  }
  // The QWERTY panel: on every phone (the named ones on their own), upright or turned.
  for (const char* device : {"iphone5", "iphone6", "iphone6plus"}) {
    for (bool landscape : {false, true}) {
      // The iphone5 scenes keep the plain names and run on every phone. The others get a device
      // suffix and run only there: iphone6 in landscape gives
      // "host/26key-chinese-landscape-iphone6".
      const bool named = std::string(device) != "iphone5";
      const std::string suffix =
          std::string(landscape ? "-landscape" : "") + (named ? "-" + std::string(device) : "");
      const auto devices = named ? one(device) : phones;
      const auto turned = landscape ? Turned::Landscape : Turned::Portrait;
      registry.add(Scene{"host/26key-chinese" + suffix,
                         "The QWERTY panel in Chinese, nothing composed",
                         [] { return qwertyIdle(true); }, device, landscape}
                       .onlyOn(devices)
                       .onlyIn(turned));
      registry.add(Scene{"host/26key-english" + suffix, "The QWERTY panel in English",
                         [] { return qwertyIdle(false); }, device, landscape}
                       .onlyOn(devices)
                       .onlyIn(turned));
    }
  }
  registry.add(Scene{"host/26key-chinese-tablet", "The QWERTY panel inside the tablet panel",
                     [] { return qwertyIdle(true); }, "ipad"}
                   .onlyOn(tablets));
  registry.add(Scene{"host/26key-english-tablet-landscape", "The tablet's QWERTY panel in English",
                     [] { return qwertyIdle(false); }, "ipad", true}
                   .onlyOn(tablets)
                   .onlyIn(Turned::Landscape));
  // The states of a phone's QWERTY panel.
  auto phoneQwerty = [&](Scene scene, Turned turned = Turned::Both) {
    registry.add(std::move(scene).onlyOn(phones).onlyIn(turned));
  };
  phoneQwerty({"host/26key-shift", "English with shift pressed once: the next letter is a capital",
               [] { return qwertyShift(1); }, "iphone6"});
  phoneQwerty({"host/26key-capslock", "English with caps lock on (shift tapped twice)",
               [] { return qwertyShift(2); }, "iphone6"});
  phoneQwerty({"host/26key-composing", "Composing nihao: candidates and the spelled ni'hao",
               [] { return qwertyComposing(false, false); }, "iphone6"},
              Turned::Portrait);
  phoneQwerty({"host/26key-composing-landscape", "Composing nihao in landscape",
               [] { return qwertyComposing(false, false); }, "iphone6", true},
              Turned::Landscape);
  phoneQwerty({"host/26key-partial", "laoshihao after choosing 老实: what follows for hao",
               [] { return qwertyComposing(true, false); }, "iphone6"});
  phoneQwerty({"host/26key-grid", "Composing nihao with the candidate grid open",
               [] { return qwertyComposing(false, true); }, "iphone6"});
  phoneQwerty({"host/26key-symbols", "The Chinese symbol list",
               [] { return qwertyList(true, "symbols"); }, "iphone6"});
  phoneQwerty({"host/26key-numbers", "The number list with the numeric panel",
               [] { return qwertyList(true, "numbers"); }, "iphone6"});
  phoneQwerty({"host/26key-at", "English after \"@\": the mail domains and their close key",
               [] { return qwertyList(false, "at"); }, "iphone6"});
  phoneQwerty({"host/26key-bubble-q", "The bubble over Q",
               [] { return qwertyBubble(KL26KeyBoardView::kFirstKeyTag); }, "iphone6"});
  phoneQwerty({"host/26key-bubble-g", "The bubble over G",
               [] { return qwertyBubble(KL26KeyBoardView::kFirstKeyTag + 14); }, "iphone6plus"});
  // No device is named here, so the Scene's default device is used.
  phoneQwerty({"host/26key-bubble-p", "The bubble over P",
               [] { return qwertyBubble(KL26KeyBoardView::kFirstKeyTag + 9); }});
  phoneQwerty({"host/26key-longpress", "A long press on H: h and H, H selected",
               [] { return qwertyLongPress(15); }, "iphone6"});
  phoneQwerty({"host/26key-longpress-q", "A long press on Q: the top row's card inside the panel",
               [] { return qwertyLongPress(0); }, "iphone6"});
  phoneQwerty({"host/26key-longpress-p", "A long press on P on the large phone",
               [] { return qwertyLongPress(9); }, "iphone6plus"});
  // The tablet panel's scenes.
  struct IPadScene {
    const char* name;
    const char* what;
    bool nineKey;
    int side;
    bool composing;
    const char* device;
    SceneOrientations turned;
  };
  // The QWERTY entries with side 1 put the key panel left and the strip right, as the nine-key
  // ones do.
  static const IPadScene kIPad[] = {
      {"host/ipad-panel-ninekey", "Tablet panel: nine-key panel right, 64426 typed", true, 0, true,
       "ipad", Turned::Portrait},
      {"host/ipad-panel-ninekey-right", "Tablet panel: nine-key panel left, strip right, composing",
       true, 1, true, "ipad", Turned::Both},
      {"host/ipad-panel-ninekey-landscape", "Tablet panel: nine-key panel, landscape, composing",
       true, 0, true, "ipad", Turned::Landscape},
      {"host/ipad-panel-ninekey-idle", "Tablet panel: nine-key panel, nothing typed", true, 0,
       false, "ipadmini", Turned::Both},
      {"host/ipad-panel-26key", "Tablet panel: QWERTY panel right, nihao typed", false, 0, true,
       "ipad", Turned::Portrait},
      {"host/ipad-panel-26key-right", "Tablet panel: QWERTY panel left, strip right, composing",
       false, 1, true, "ipad", Turned::Both},
      {"host/ipad-panel-26key-landscape", "Tablet panel: QWERTY panel on a mini, landscape", false,
       1, true, "ipadmini", Turned::Landscape},
  };
  registry.add(Scene{"host/ipad-panel-26key-symbols",
                     "Tablet panel: the QWERTY panel's Chinese symbol list in its bar",
                     [] { return qwertyList(true, "symbols"); }, "ipad"}
                   .onlyOn(tablets));
  registry.add(Scene{"host/ipad-panel-26key-at",
                     "Tablet panel: English after \"@\", the mail domains in the QWERTY bar",
                     [] { return qwertyList(false, "at"); }, "ipad"}
                   .onlyOn(tablets));
  for (const IPadScene& scene : kIPad) {
    // Fields are copied so that the [=] closure holds values, not a reference into the array.
    const bool nineKey = scene.nineKey, composing = scene.composing;
    const int side = scene.side;
    // Only Landscape-only entries pass true here; entries for both orientations get false.
    registry.add(Scene{scene.name, scene.what, [=] { return ipadPanel(nineKey, side, composing); },
                       scene.device, scene.turned == Turned::Landscape}
                     .onlyOn(tablets)
                     .onlyIn(scene.turned));
  }
}

}  // namespace pavona::scenes
