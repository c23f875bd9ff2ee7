#include "tools/pavona/sim/SimKeyboard.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string_view>
#include <thread>
#include <vector>

#include "keyboard/candidates/KLCandidateCollectionView.h"
#include "keyboard/candidates/KLCandidateView.h"
#include "keyboard/candidates/KLExpandButton.h"
#include "keyboard/candidates/KLFirstCandidateButton.h"
#include "keyboard/host/KL26KeyBoardView.h"
#include "keyboard/host/KLDeleteBtn.h"
#include "keyboard/host/KLNineKeyBoardView.h"
#include "keyboard/ui/KLConfig.h"
#include "platform/Button.h"
#include "platform/CollectionView.h"
#include "platform/DispatchQueue.h"
#include "platform/Label.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/Termination.h"
#include "platform/Utf.h"
#include "tools/pavona/sim/KeyboardFactory.h"
#include "tools/pavona/sim/PictureKeys.h"
#include "tools/pavona/sim/PngFile.h"
#include "tools/pavona/sim/ScreenReader.h"
#include "tools/pavona/sim/ViewFinder.h"

namespace pavona::sim {

using namespace pavona::platform;

namespace {

// The picture keys of the candidate bar (both the 26-key bar and the strip carry them).
template <typename Bar>
Button* barKey(Bar& bar, const std::string& key) {
  if (key == "emoji") return bar.btnEmoji();
  if (key == "settings") return bar.settingBtn();
  if (key == "promotion") return bar.promotionBtn();
  return bar.keyboardBtn();
}

}  // namespace

SimKeyboard::SimKeyboard(KeyboardHostHarness::Factory factory, DeviceProfile device, bool landscape,
                         bool settleAtStart)
    : harness_(std::move(factory), std::move(device)) {
  harness_.start();
  // The first start installs the data files behind a cover: wait for it, as a person would.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (keyboardBusy(harness_.controller()) && std::chrono::steady_clock::now() < deadline &&
         !Termination::requested()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    harness_.settle();
  }
  if (landscape) harness_.rotate(Orientation::LandscapeLeft);
  if (settleAtStart) settle();
}

void settleBackgroundWork() {
  // A hand-back can queue more background work (a search after a choice): go round until
  // the queues are idle and the main loop has nothing left.
  for (int round = 0; round < 50 && !Termination::requested(); ++round) {
    const bool idle = DispatchQueue::waitUntilAllIdle(10);
    const std::size_t ran = RunLoop::main()->runPending();
    if (idle && ran == 0) break;
  }
}

void SimKeyboard::settle() {
  settleBackgroundWork();
  harness_.settle();
}

std::string SimKeyboard::hostText() const {
  return const_cast<KeyboardHostHarness&>(harness_).textField().text();
}

namespace {

// The phone keypad: the letters each digit's key carries.
constexpr const char* kKeypadLetters[] = {"ABC", "DEF", "GHI", "JKL", "MNO", "PQRS", "TUV", "WXYZ"};

// The keypad key that carries `key`: its digit (6 is MNO) or one of its letters (n is MNO).
std::optional<std::string> keypadKeyFor(const std::string& key) {
  if (key.size() != 1) return std::nullopt;
  const char c = key[0];
  if (c >= '2' && c <= '9') return kKeypadLetters[c - '2'];
  const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  for (const char* letters : kKeypadLetters) {
    if (upper >= 'A' && upper <= 'Z' &&
        std::string_view(letters).find(upper) != std::string_view::npos)
      return letters;
  }
  return std::nullopt;
}

}  // namespace

View* SimKeyboard::findKey(const std::string& key) {
  View& root = harness_.inputView();
  // As a finger finds it: shown, front-most at its centre, taking touches.
  auto reachable = [&root](View& v) { return isReachable(root, v); };
  if (key.size() > 1 && key[0] == '#') {
    int tag = 0;
    auto [end, ec] = std::from_chars(key.data() + 1, key.data() + key.size(), tag);
    if (ec != std::errc() || end != key.data() + key.size()) return nullptr;
    return findFirst(root, [&](View& v) { return v.tag() == tag && reachable(v); });
  }
  // On the keypad a digit or a letter is the key that carries it, as typed on a phone; it goes
  // first, so that a letter never picks a spelling of the same letter in the keypad's column.
  if (auto letters = keypadKeyFor(key)) {
    if (View* found = findShowing(root, *letters, reachable)) return found;
  }
  if (View* found = findShowing(root, key, reachable)) return found;
  // Keys that carry a character without showing it alone, as a person would find them.
  if (key == "backspace" || key == "delete") {
    return findFirst(root, [&](View& v) { return dynamic_cast<KLDeleteBtn*>(&v) && reachable(v); });
  }
  if (key == "return") {
    if (View* found =
            findShowing(root, KLConfig::sharedInstans().okButtonTitle().value_or(""), reachable))
      return found;
    for (const char* title : {"发送", "换行", "确定", "前往", "搜索", "下一项", "完成"}) {
      if (View* found = findShowing(root, title, reachable)) return found;
    }
    return nullptr;
  }
  if (key == "space") return findShowing(root, "空格", reachable);
  if (key == "expand") {
    return findFirst(root,
                     [&](View& v) { return dynamic_cast<KLExpandButton*>(&v) && reachable(v); });
  }
  // The candidate bar's picture keys, by what they do.
  if (key == "emoji" || key == "settings" || key == "hide" || key == "promotion") {
    Button* found = nullptr;
    findFirst(root, [&](View& v) {
      if (auto* bar = dynamic_cast<KLCandidateView*>(&v)) found = barKey(*bar, key);
      if (auto* strip = dynamic_cast<KLCandidateCollectionView*>(&v)) found = barKey(*strip, key);
      if (found != nullptr && !reachable(*found)) found = nullptr;
      return found != nullptr;
    });
    return found;
  }
  // The panels' picture keys, by what they show or do.
  if (key == "中" || key == "英" || key == "中/英" || key == "shift" || key == "globe") {
    View* found = nullptr;
    findFirst(root, [&](View& v) {
      if (auto* qwerty = dynamic_cast<KL26KeyBoardView*>(&v)) {
        found = key == "shift"   ? qwerty->shiftEngBtn()
                : key == "globe" ? qwerty->switchBtn()
                                 : qwerty->chineseEngBtn();
      } else if (auto* keypad = dynamic_cast<KLNineKeyBoardView*>(&v); keypad && key != "shift") {
        found = keypad->viewWithTag(key == "globe" ? KLNineKeyBoardView::kGlobeTag
                                                   : KLNineKeyBoardView::kChineseEnglishTag);
      }
      if (found != nullptr && !reachable(*found)) found = nullptr;
      return found != nullptr;
    });
    return found;
  }
  return nullptr;
}

std::optional<Point> SimKeyboard::locate(const std::string& key) {
  if (isKeyPoint(key)) {
    // A point off the keyboard reaches nothing of it: the step fails, as one on no key would.
    const auto point = keyPoint(key);
    const platform::Rect bounds = harness_.inputView().bounds();
    if (!point || !(point->first >= bounds.minX() && point->first < bounds.maxX() &&
                    point->second >= bounds.minY() && point->second < bounds.maxY()))
      return std::nullopt;
    return Point{point->first, point->second};
  }
  View* view = findKey(key);
  if (view == nullptr) return std::nullopt;
  return harness_.driver().centerOf(*view);
}

std::string SimKeyboard::missingKey(const std::string& key) {
  if (isKeyPoint(key)) {
    const platform::Rect bounds = harness_.inputView().bounds();
    auto shown = [](double x, double y) {
      char text[64];
      std::snprintf(text, sizeof text, "%g,%g", x, y);
      return std::string(text);
    };
    return "the point " + key.substr(1) + " is off the keyboard (" +
           shown(bounds.minX(), bounds.minY()) + " to " + shown(bounds.maxX(), bounds.maxY()) + ")";
  }
  // Name what a finger could tap instead, so that a script is mended at a glance.
  std::string shown;
  std::size_t count = 0;
  View& root = harness_.inputView();
  for (const ShownItem& item : readScreen(root, pictureKeyName)) {
    if (item.kind != ShownItem::Kind::Button && item.kind != ShownItem::Kind::Cell) continue;
    if (++count > 40) {
      shown += " …";
      break;
    }
    shown += " " + item.text;
  }
  return "no key shows \"" + Log::escape(key) + "\" (shown:" + (shown.empty() ? " none" : shown) +
         ")";
}

std::optional<std::string> SimKeyboard::tapKey(const std::string& key) {
  auto point = locate(key);
  if (!point) return missingKey(key);
  harness_.driver().tap(*point);
  settle();
  return std::nullopt;
}

namespace {

// Where the strip's owner shows the first candidate large: the keypad's first-candidate
// button or the 26-key bar's lower row, the nearest one around the strip.
View* firstCandidateTarget(KLCandidateCollectionView& list);

// The candidate list a person reads: the strip above the keys, or the grid it opens into;
// never the keypad's column of spellings. A strip whose only candidate is the first, shown
// large by its owner, counts although its own row is empty.
KLCandidateCollectionView* shownList(View& root) {
  auto find = [&root](bool loneFirst) {
    return static_cast<KLCandidateCollectionView*>(findFirst(root, [loneFirst](View& v) {
      auto* list = dynamic_cast<KLCandidateCollectionView*>(&v);
      if (list == nullptr || !isShown(v) || list->type() == KLCandidateLayoutType::kColumn ||
          list->type() == KLCandidateLayoutType::kTabletColumn)
        return false;
      if (list->numberOfItems(0) > 0) return true;
      return loneFirst && list->ignoreFirstCandidate() && firstCandidateTarget(*list) != nullptr;
    }));
  };
  KLCandidateCollectionView* list = find(false);
  return list != nullptr ? list : find(true);
}

View* firstCandidateTarget(KLCandidateCollectionView& list) {
  for (View* around = list.superview(); around != nullptr; around = around->superview()) {
    if (auto* bar = dynamic_cast<KLCandidateView*>(around)) {
      Button* row = bar->titleButton();
      if (row != nullptr && isShown(*row)) return row;
    }
    View* button = findFirst(*around, [](View& v) {
      auto* first = dynamic_cast<KLFirstCandidateButton*>(&v);
      return first != nullptr && first->isEnabled() && isShown(v);
    });
    if (button != nullptr) return button;
  }
  return nullptr;
}

}  // namespace

std::vector<SimKeyboard::Shown> SimKeyboard::shownCandidates() {
  std::vector<Shown> shown;
  KLCandidateCollectionView* list = shownList(harness_.inputView());
  if (list == nullptr) return shown;
  const KLCandidateListRef& all = list->candidates();
  if (list->ignoreFirstCandidate() && all && !all->empty()) {
    if (View* target = firstCandidateTarget(*list)) {
      shown.push_back({candidateText(all->front()).value_or(""), target, nullptr, 0});
    }
  }
  for (int item = 0; item < list->numberOfItems(0); ++item) {
    const KLCandidateItem* element = list->elementForItem(item);
    std::string text = element ? candidateText(*element).value_or("") : "";
    shown.push_back({std::move(text), nullptr, list, item});
  }
  return shown;
}

std::vector<std::string> SimKeyboard::candidates() {
  std::vector<std::string> texts;
  for (const Shown& c : shownCandidates()) texts.push_back(c.text);
  return texts;
}

std::optional<std::string> SimKeyboard::tapCandidate(const Shown& candidate) {
  View& root = harness_.inputView();
  View* target = candidate.target;
  std::shared_ptr<CollectionViewCell> cell;
  if (target == nullptr) {
    const IndexPath at{0, candidate.item};
    CollectionView& list = *candidate.list;
    list.scrollToItem(at);
    cell = list.cellForItem(at);
    // Scrolled just into view, an item may still lie under the keys at the strip's end (the
    // expand key): a finger scrolls on until it is at the strip's start, as far as it goes.
    if (cell && !isReachable(root, *cell)) {
      if (auto item = list.layoutAttributesForItem(at)) {
        const Size room = list.bounds().size;
        const Size content = list.contentSize();
        list.setContentOffset(
            {std::clamp(item->frame.origin.x, 0.0, std::max(0.0, content.width - room.width)),
             std::clamp(item->frame.origin.y, 0.0, std::max(0.0, content.height - room.height))});
        cell = list.cellForItem(at);
      }
    }
    target = cell.get();
  }
  if (target == nullptr) return "cannot tap \"" + candidate.text + "\"";
  if (!isReachable(root, *target)) return "\"" + candidate.text + "\" is covered";
  harness_.driver().tap(*target);
  settle();
  return std::nullopt;
}

std::optional<std::string> SimKeyboard::pick(const SimStep& step) {
  std::vector<Shown> shown = shownCandidates();
  if (step.kind == SimStep::Kind::PickText) {
    for (const Shown& c : shown) {
      if (c.text == step.text) return tapCandidate(c);
    }
    // Anything else showing the text: a spelling in the keypad's column, a symbol.
    View& root = harness_.inputView();
    View* view = findFirst(root, [&](View& v) {
      auto* label = dynamic_cast<Label*>(&v);
      return label != nullptr && label->text() == step.text && isReachable(root, v);
    });
    if (view == nullptr) {
      // Name what is there, so that a script is mended at a glance.
      std::string there;
      for (std::size_t i = 0; i < shown.size() && i < 10; ++i) there += " " + shown[i].text;
      return "no candidate shows \"" + Log::escape(step.text) +
             "\" (shown:" + (there.empty() ? " none" : there) + ")";
    }
    harness_.driver().tap(*view);
    settle();
    return std::nullopt;
  }
  if (shown.empty()) return std::string("no candidates are shown");
  if (step.index >= static_cast<int>(shown.size())) {
    return "only " + std::to_string(shown.size()) + " candidates are shown";
  }
  return tapCandidate(shown[static_cast<std::size_t>(step.index)]);
}

std::optional<std::string> SimKeyboard::run(const SimStep& step) {
  switch (step.kind) {
    case SimStep::Kind::Tap:
      return tapKey(step.text);
    case SimStep::Kind::Type:
      for (const std::string& ch : Utf::codePoints(step.text)) {
        // A long word is many keystrokes: the end a signal asks for is taken between them.
        if (Termination::requested()) return std::nullopt;
        if (auto error = tapKey(ch)) return error;
      }
      return std::nullopt;
    case SimStep::Kind::Pick:
    case SimStep::Kind::PickText:
      return pick(step);
    case SimStep::Kind::Hold: {
      auto point = locate(step.text);
      if (!point) return missingKey(step.text);
      harness_.driver().hold(*point, step.seconds);
      settle();
      return std::nullopt;
    }
    case SimStep::Kind::Swipe: {
      auto point = locate(step.text);
      if (!point) return missingKey(step.text);
      Point from = *point;
      Point to = from;
      const double d = 60;
      if (step.direction == "left") to.x -= d;
      if (step.direction == "right") to.x += d;
      if (step.direction == "up") to.y -= d;
      if (step.direction == "down") to.y += d;
      harness_.driver().swipe(from, to);
      settle();
      return std::nullopt;
    }
    case SimStep::Kind::DoubleTap: {
      auto point = locate(step.text);
      if (!point) return missingKey(step.text);
      harness_.driver().tap(*point, 2);
      settle();
      return std::nullopt;
    }
    case SimStep::Kind::Press: {
      auto point = locate(step.text);
      if (!point) return missingKey(step.text);
      fingers_.push_back(harness_.driver().touchDown(*point));
      settle();
      return std::nullopt;
    }
    case SimStep::Kind::Lift:
      for (int finger : fingers_) harness_.driver().touchUp(finger);
      fingers_.clear();
      settle();
      return std::nullopt;
    case SimStep::Kind::Hide:
      harness_.hide();
      settle();
      return std::nullopt;
    case SimStep::Kind::Show:
      harness_.show();
      settle();
      return std::nullopt;
    case SimStep::Kind::Rotate: {
      bool landscape = Screen::main().bounds().width() > Screen::main().bounds().height();
      bool want = step.text.empty() ? !landscape : step.text == "landscape";
      harness_.rotate(want ? Orientation::LandscapeLeft : Orientation::Portrait);
      settle();
      return std::nullopt;
    }
    case SimStep::Kind::Wait:
      harness_.driver().wait(step.seconds);
      settle();
      return std::nullopt;
    case SimStep::Kind::Shot:
      return writePngFile(harness_.inputView(), step.text);
  }
  return std::nullopt;
}

std::optional<std::string> SimKeyboard::runScript(std::string_view script) {
  SimScriptResult parsed = parseSimScript(script);
  if (parsed.error) return parsed.error;
  return runSteps(parsed.steps);
}

std::optional<std::string> SimKeyboard::runSteps(const std::vector<SimStep>& steps) {
  for (const SimStep& step : steps) {
    // A signal asked for the end: the steps stop here, and the program ends in order.
    if (Termination::requested()) return std::nullopt;
    if (auto error = run(step)) {
      return "step " + std::to_string(step.number) + ": " + *error;
    }
  }
  return std::nullopt;
}

}  // namespace pavona::sim
