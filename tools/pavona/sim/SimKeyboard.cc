#include "tools/pavona/sim/SimKeyboard.h"

#include <charconv>
#include <chrono>
#include <functional>
#include <string_view>
#include <thread>
#include <vector>

#include "keyboard/host/KLDeleteBtn.h"
#include "keyboard/ui/KLConfig.h"
#include "platform/Button.h"
#include "platform/CollectionView.h"
#include "platform/DispatchQueue.h"
#include "platform/Label.h"
#include "platform/RunLoop.h"
#include "tools/pavona/sim/KeyboardFactory.h"

namespace pavona::sim {

using namespace pavona::platform;

namespace {

bool lowerEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Visible and touchable: no hidden or transparent ancestor, interaction on.
bool isShown(const View& view) {
  for (const View* v = &view; v != nullptr; v = v->superview()) {
    if (v->isHidden() || v->alpha() <= 0.01 || !v->isUserInteractionEnabled()) return false;
  }
  return view.frame().width() > 0 && view.frame().height() > 0;
}

// Depth first, front-most (last added) first, as a finger would meet them.
View* findFirst(View& view, const std::function<bool(View&)>& match) {
  const auto& subs = view.subviews();
  for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
    if (View* found = findFirst(**it, match)) return found;
  }
  return match(view) ? &view : nullptr;
}

bool showsText(View& view, const std::string& text) {
  if (auto* button = dynamic_cast<Button*>(&view)) {
    if (lowerEquals(button->currentTitle(), text)) return true;
  }
  if (auto* label = dynamic_cast<Label*>(&view)) return lowerEquals(label->text(), text);
  return false;
}

// One string per code point (a key carries one character).
std::vector<std::string> codePoints(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = 1;
    while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
    out.emplace_back(text.substr(i, n));
    i += n;
  }
  return out;
}

// A control showing the text, or the nearest control holding a label that shows it.
View* findShowing(View& root, const std::string& text) {
  if (text.empty()) return nullptr;
  return findFirst(root, [&](View& v) {
    if (!isShown(v) || dynamic_cast<Control*>(&v) == nullptr) return false;
    if (showsText(v, text)) return true;
    return findFirst(v, [&](View& inner) { return showsText(inner, text); }) != nullptr;
  });
}

}  // namespace

SimKeyboard::SimKeyboard(KeyboardHostHarness::Factory factory, DeviceProfile device, bool landscape)
    : harness_(std::move(factory), std::move(device)) {
  harness_.start();
  // The first start installs the data files behind a cover: wait for it, as a person would.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (keyboardBusy(harness_.controller()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    harness_.settle();
  }
  if (landscape) harness_.rotate(Orientation::LandscapeLeft);
  settle();
}

void SimKeyboard::settle() {
  // A hand-back can queue more background work (a search after a choice): go round until
  // the queues are idle and the main loop has nothing left, within reason.
  for (int round = 0; round < 50; ++round) {
    const bool idle = DispatchQueue::waitUntilAllIdle(10);
    const std::size_t ran = RunLoop::main()->runPending();
    if (idle && ran == 0) break;
  }
  harness_.settle();
}

std::string SimKeyboard::hostText() const {
  return const_cast<KeyboardHostHarness&>(harness_).textField().text();
}

View* SimKeyboard::findKey(const std::string& key) {
  View& root = harness_.inputView();
  if (key.size() > 1 && key[0] == '#') {
    int tag = 0;
    auto [end, ec] = std::from_chars(key.data() + 1, key.data() + key.size(), tag);
    if (ec != std::errc() || end != key.data() + key.size()) return nullptr;
    return findFirst(root, [&](View& v) { return v.tag() == tag && isShown(v); });
  }
  if (View* found = findShowing(root, key)) return found;
  // Keys that carry a character without showing it alone, as a person would find them.
  if (key == "backspace" || key == "delete") {
    return findFirst(root, [](View& v) { return isShown(v) && dynamic_cast<KLDeleteBtn*>(&v); });
  }
  if (key == "return") {
    if (View* found = findShowing(root, KLConfig::sharedInstans().okButtonTitle().value_or("")))
      return found;
    for (const char* title : {"发送", "换行", "确定", "前往", "搜索", "下一项", "完成"}) {
      if (View* found = findShowing(root, title)) return found;
    }
    return nullptr;
  }
  if (key == "space") return findShowing(root, "空格");
  // A digit on the keypad: the key of its letters.
  static const char* const kKeypad[] = {"ABC", "DEF", "GHI", "JKL", "MNO", "PQRS", "TUV", "WXYZ"};
  if (key.size() == 1 && key[0] >= '2' && key[0] <= '9')
    return findShowing(root, kKeypad[key[0] - '2']);
  return nullptr;
}

std::optional<std::string> SimKeyboard::tapKey(const std::string& key) {
  View* view = findKey(key);
  if (view == nullptr) return "no key shows \"" + key + "\"";
  harness_.driver().tap(*view);
  settle();
  return std::nullopt;
}

namespace {

// The first shown candidate list with items, front-most first.
CollectionView* shownList(View& root) {
  return static_cast<CollectionView*>(findFirst(root, [](View& v) {
    auto* collection = dynamic_cast<CollectionView*>(&v);
    return collection != nullptr && isShown(v) && collection->numberOfItems(0) > 0;
  }));
}

void appendLabels(const View& view, std::string& out) {
  if (view.isHidden() || view.alpha() <= 0.01) return;
  if (const auto* label = dynamic_cast<const Label*>(&view)) out += label->text();
  for (const auto& sub : view.subviews()) appendLabels(*sub, out);
}

}  // namespace

std::vector<std::string> SimKeyboard::candidates() {
  std::vector<std::string> texts;
  CollectionView* list = shownList(harness_.inputView());
  if (list == nullptr) return texts;
  for (const auto& cell : list->visibleCells()) {
    std::string text;
    appendLabels(*cell, text);
    texts.push_back(std::move(text));
  }
  return texts;
}

std::optional<std::string> SimKeyboard::pick(const SimStep& step) {
  View& root = harness_.inputView();
  if (step.kind == SimStep::Kind::PickText) {
    View* view = findFirst(root, [&](View& v) {
      auto* label = dynamic_cast<Label*>(&v);
      return label != nullptr && label->text() == step.text && isShown(v);
    });
    if (view == nullptr) return "no candidate shows \"" + step.text + "\"";
    harness_.driver().tap(*view);
    settle();
    return std::nullopt;
  }
  CollectionView* list = shownList(root);
  if (list == nullptr) return std::string("no candidates are shown");
  auto& collection = *list;
  if (step.index >= collection.numberOfItems(0)) {
    return "only " + std::to_string(collection.numberOfItems(0)) + " candidates are shown";
  }
  if (!harness_.driver().tapItem(collection, {0, step.index})) return std::string("cannot tap it");
  settle();
  return std::nullopt;
}

std::optional<std::string> SimKeyboard::run(const SimStep& step) {
  switch (step.kind) {
    case SimStep::Kind::Tap:
      return tapKey(step.text);
    case SimStep::Kind::Type:
      for (const std::string& ch : codePoints(step.text)) {
        if (auto error = tapKey(ch)) return error;
      }
      return std::nullopt;
    case SimStep::Kind::Pick:
    case SimStep::Kind::PickText:
      return pick(step);
    case SimStep::Kind::Hold: {
      View* view = findKey(step.text);
      if (view == nullptr) return "no key shows \"" + step.text + "\"";
      harness_.driver().hold(*view, step.seconds);
      settle();
      return std::nullopt;
    }
    case SimStep::Kind::Swipe: {
      View* view = findKey(step.text);
      if (view == nullptr) return "no key shows \"" + step.text + "\"";
      Point from = harness_.driver().centerOf(*view);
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
      if (!harness_.writePng(step.text)) return "cannot write " + step.text;
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> SimKeyboard::runScript(std::string_view script) {
  SimScriptResult parsed = parseSimScript(script);
  if (parsed.error) return parsed.error;
  for (const SimStep& step : parsed.steps) {
    if (auto error = run(step)) {
      return "step at position " + std::to_string(step.position) + ": " + *error;
    }
  }
  return std::nullopt;
}

}  // namespace pavona::sim
