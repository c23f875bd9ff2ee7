#include "tests/tools/sim/RandomTyping.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <typeinfo>
#include <vector>

#include <cxxabi.h>
#include <unistd.h>

#include "keyboard/candidates/KLCandidateView.h"
#include "keyboard/candidates/KLExpandedDeleteButton.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/expressions/KLDeleteButton.h"
#include "keyboard/host/KL26KeyBoardView.h"
#include "keyboard/host/KLDeleteBtn.h"
#include "keyboard/host/KLNineKeyBoardView.h"
#include "platform/Button.h"
#include "platform/CollectionView.h"
#include "platform/Label.h"
#include "platform/ScrollView.h"
#include "platform/TableView.h"
#include "platform/Utf.h"
#include "tests/tools/sim/ShippedKeyboard.h"
#include "tools/pavona/sim/ViewFinder.h"

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#define PAVONA_HAVE_SANITIZER_CALLBACK 1
#endif

namespace pavona::sim {
namespace {

using namespace pavona::platform;

// ---- Crash reports ------------------------------------------------------------------------

// The run under way, as the command that repeats it: written out if the program dies.
char gCurrentRun[16384];

void printCurrentRun() {
  static const char kHead[] = "\nrandom typing died during: ";
  [[maybe_unused]] auto a = ::write(2, kHead, sizeof kHead - 1);
  [[maybe_unused]] auto b = ::write(2, gCurrentRun, std::strlen(gCurrentRun));
  [[maybe_unused]] auto c = ::write(2, "\n", 1);
}

extern "C" [[maybe_unused]] void onFatalSignal(int signal) {
  printCurrentRun();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void installCrashReport() {
  static bool installed = false;
  if (installed) return;
  installed = true;
#ifdef PAVONA_HAVE_SANITIZER_CALLBACK
  // The sanitizers handle the fatal signals themselves and call back before they end.
  __sanitizer_set_death_callback(printCurrentRun);
#else
  for (int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) std::signal(signal, onFatalSignal);
#endif
}

// ---- What a finger can touch --------------------------------------------------------------

bool takesFingers(View& view) {
  return dynamic_cast<Control*>(&view) != nullptr ||
         dynamic_cast<CollectionViewCell*>(&view) != nullptr ||
         dynamic_cast<TableViewCell*>(&view) != nullptr || !view.gestureRecognizers().empty();
}

Rect intersection(const Rect& a, const Rect& b) {
  const double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
  const double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

// The part of `view` on screen, in the root's coordinates: clipped by the root and by every
// ancestor that clips (scroll views always do).
Rect visiblePart(View& view, View& root) {
  Rect part = view.convertRectToView(view.bounds(), &root);
  for (View* around = view.superview(); around != nullptr; around = around->superview()) {
    if (around->clipsToBounds() || dynamic_cast<ScrollView*>(around) != nullptr)
      part = intersection(part, around->convertRectToView(around->bounds(), &root));
  }
  return intersection(part, root.bounds());
}

struct Target {
  View* view = nullptr;
  Point point;
  std::string name;  // what it shows, when that finds it again
};

// What the view shows for a person to name it: its title, or a cell's visible label.
std::string shownName(View& view) {
  if (auto* button = dynamic_cast<Button*>(&view)) return button->currentTitle();
  std::string text;
  findFirst(view, [&](View& inner) {
    auto* label = dynamic_cast<Label*>(&inner);
    if (label == nullptr || inner.isHidden() || label->text().empty()) return false;
    text = label->text();
    return true;
  });
  return text;
}

bool scriptSafe(const std::string& name) {
  if (name.empty() || name[0] == '@' || name[0] == '#' || name[0] == '=') return false;
  return name.find_first_of(" \t\n'\"`$\\") == std::string::npos;
}

std::vector<Target> touchableTargets(SimKeyboard& sim) {
  View& root = sim.harness().inputView();
  std::vector<Target> targets;
  std::vector<View*> all;
  findFirst(root, [&](View& v) {
    if (isShown(v) && takesFingers(v)) all.push_back(&v);
    return false;
  });
  for (View* view : all) {
    const Rect part = visiblePart(*view, root);
    if (part.isEmpty()) continue;
    const Point point = part.center();
    View* hit = root.hitTest(point, nullptr);
    if (hit == nullptr || (hit != view && !hit->isDescendantOf(view))) continue;
    targets.push_back({view, point, {}});
  }
  return targets;
}

// Names the chosen target. A name serves only when it leads the finger to the same place;
// picture keys go by the simulator's names for them. Naming looks every key up again, so it
// is done for the chosen target only.
void name(SimKeyboard& sim, Target& target) {
  View& view = *target.view;
  const bool centred = sim.harness().driver().centerOf(view) == target.point;
  if (!centred) return;
  target.name = shownName(view);
  if (scriptSafe(target.name) && sim.findKey(target.name) == &view) return;
  target.name.clear();
  for (const char* alias :
       {"中", "shift", "globe", "emoji", "settings", "hide", "backspace", "space", "return"}) {
    if (sim.findKey(alias) == &view) {
      target.name = alias;
      return;
    }
  }
}

// The view's class, for a person reading a failure.
std::string kindOf(View& view) {
  const char* mangled = typeid(view).name();
  int status = 0;
  char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && plain != nullptr ? plain : mangled;
  std::free(plain);
  const std::size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

std::string pointText(Point p) {
  char text[64];
  std::snprintf(text, sizeof text, "@%.1f,%.1f", p.x, p.y);
  return text;
}

// ---- What is typed ------------------------------------------------------------------------

struct Composition {
  std::weak_ptr<const View> panel;  // gone when the panel was dropped
  const View* shown = nullptr;      // only while `panel` lives
  std::string letters;
};

bool visibleInTree(const View& view) {
  for (const View* v = &view; v != nullptr; v = v->superview()) {
    if (v->isHidden()) return false;
  }
  return true;
}

// The composition of the key panel on screen (typed letters, or keypad digits).
Composition compositionOf(View& root) {
  Composition found;
  findFirst(root, [&](View& v) {
    if (!visibleInTree(v)) return false;
    if (auto* qwerty = dynamic_cast<KL26KeyBoardView*>(&v)) {
      found = {qwerty->weak_from_this(), qwerty, qwerty->pinyin()};
      return true;
    }
    if (auto* keypad = dynamic_cast<KLNineKeyBoardView*>(&v)) {
      found = {keypad->weak_from_this(), keypad, keypad->pinyin()};
      return true;
    }
    return false;
  });
  return found;
}

bool isDeleteKey(const View* view) {
  for (const View* v = view; v != nullptr; v = v->superview()) {
    if (dynamic_cast<const KLDeleteBtn*>(v) || dynamic_cast<const KLExpandedDeleteButton*>(v) ||
        dynamic_cast<const KLDeleteButton*>(v))
      return true;
  }
  return false;
}

// The symbol and number keys drop a composition by design (and on the keypad the emoticon
// key: "^_^", "123" and "符").
bool isListKey(const View* view) {
  for (const View* v = view; v != nullptr; v = v->superview()) {
    if (auto* qwerty = dynamic_cast<const KL26KeyBoardView*>(v))
      return view == qwerty->symbolBtn() || view == qwerty->numberBtn();
    if (dynamic_cast<const KLNineKeyBoardView*>(v) != nullptr) {
      const int tag = view != nullptr ? view->tag() : 0;
      return tag == KLNineKeyBoardView::kEmotionTag || tag == KLNineKeyBoardView::kNumberTag ||
             tag == KLNineKeyBoardView::kSymbolTag;
    }
  }
  return false;
}

// A finger is down right now on a key that `is` picks out.
bool keyHeld(SimKeyboard& sim, bool (*is)(const View*)) {
  TouchDispatcher& fingers = sim.harness().driver().dispatcher();
  for (int id : fingers.activeTouchIds()) {
    const Touch* touch = fingers.touch(id);
    if (touch != nullptr && is(touch->view())) return true;
  }
  return false;
}

// How many typed letters (or digits) `text` can stand for at most: a hanzi its pinyin and a
// little for another reading, a Latin letter or digit itself.
std::size_t lettersFor(const std::string& text) {
  std::size_t budget = 0;
  auto resources = KLResourceManager::sharedManager();
  const std::u16string units = Utf::toUtf16(text);
  for (char16_t c : units) {
    if (c < 0x80) {
      budget += std::isalnum(static_cast<int>(c)) ? 1 : 0;
    } else if (c >= 0x3400 && c <= 0x9FFF) {
      const std::string pinyin = resources->pinyinOfHanzi(Utf::toUtf8(std::u16string(1, c)));
      budget += static_cast<std::size_t>(
                    std::count_if(pinyin.begin(), pinyin.end(), [](char l) { return l != '\''; })) +
                2;
    }
  }
  return budget;
}

struct Before {
  std::string text;
  Composition composition;
  bool deleteHeld = false;
  bool shown = true;
};

// What the step touches, decided before it runs (the view may be gone after it).
struct StepKind {
  bool deleteKey = false;  // a delete key
  bool listKey = false;    // a key that drops the composition by design
  bool passive = false;    // no key at all (turn, wait, hide, show, lift)
  // Where its finger comes down. What lies there may change under it within the step (a
  // double tap's first tap closes the expanded list, and its second lands on the delete key
  // that was beneath), so what is there after the step counts too.
  std::optional<Point> point = std::nullopt;
};

// A delete key lies at the step's point now.
bool deleteKeyAt(SimKeyboard& sim, const StepKind& step) {
  if (!step.point || !sim.harness().isShown()) return false;
  return isDeleteKey(sim.harness().inputView().hitTest(*step.point, nullptr));
}

// The rules of one step; the first broken one.
std::optional<std::string> check(SimKeyboard& sim, const Before& before, const StepKind& step) {
  const std::string text = sim.hostText();
  const bool deletes = step.deleteKey || before.deleteHeld || deleteKeyAt(sim, step);
  std::size_t common = 0;
  while (common < text.size() && common < before.text.size() && text[common] == before.text[common])
    ++common;
  const std::string inserted = text.substr(common);
  if (common < before.text.size() && !deletes) {
    return "the host lost \"" + before.text.substr(common) + "\" without a delete key";
  }
  if (!inserted.empty() && step.passive && !before.deleteHeld) {
    return "the host got \"" + inserted + "\" without a key";
  }
  if (!before.shown || !sim.harness().isShown()) return std::nullopt;

  View& root = sim.harness().inputView();
  const Composition now = compositionOf(root);
  const std::string& was = before.composition.letters;
  const auto panelBefore = before.composition.panel.lock();
  const bool samePanel = panelBefore != nullptr && panelBefore.get() == now.shown;
  if (!was.empty() && samePanel && !deletes && !step.listKey) {
    std::size_t consumed = 0;
    if (now.letters.starts_with(was)) {
      consumed = 0;
    } else if (was.ends_with(now.letters)) {
      consumed = was.size() - now.letters.size();
    } else if (was.starts_with(now.letters)) {
      return "the composition \"" + was + "\" lost its end without a delete key: \"" + now.letters +
             "\"";
    } else {
      consumed = was.size();
    }
    // Separators typed between syllables stand for nothing in the host.
    const std::string left = was.substr(0, consumed);
    consumed = static_cast<std::size_t>(std::count_if(left.begin(), left.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c));
    }));
    if (consumed > lettersFor(inserted)) {
      return std::to_string(consumed) + " letters of the composition \"" + was +
             "\" left it, but the host only got \"" + inserted + "\"";
    }
  }
  // No candidates for a composition that is not there.
  if (now.letters.empty()) {
    KLCandidateListRef shown;
    if (auto* qwerty = dynamic_cast<const KL26KeyBoardView*>(now.shown)) {
      const KLCandidateView* bar = qwerty->candidateView();
      if (qwerty->ceStatus() == 1 && bar != nullptr && bar->type() == KLCandidateListType::kWords)
        shown = bar->wordArray();
    } else if (auto* keypad = dynamic_cast<const KLNineKeyBoardView*>(now.shown)) {
      shown = keypad->chineseCandidates();
    }
    if (shown && !shown->empty()) {
      return "the bar shows candidates (" + candidateText(shown->front()).value_or("?") +
             "...) of no composition";
    }
  }
  return std::nullopt;
}

// ---- Choosing steps -----------------------------------------------------------------------

struct Chosen {
  std::string token;
  std::string what;  // for people: what was touched
  StepKind kind;
};

Chosen chooseStep(SimKeyboard& sim, std::mt19937_64& random) {
  auto roll = [&](int n) { return static_cast<int>(random() % static_cast<std::uint64_t>(n)); };
  const StepKind passive{false, false, true};
  if (!sim.harness().isShown()) return {"host:show", "show", passive};
  // Lifting a finger held on a key acts as tapping it.
  if (sim.fingersDown() > 0 && roll(3) == 0)
    return {"lift:all", "lift", {false, keyHeld(sim, isListKey), false}};
  const int r = roll(100);
  if (r < 3) return {"rotate", "rotate", passive};
  if (r < 5) return {"host:hide", "hide", passive};
  if (r < 7) return {roll(2) ? "wait:1" : "wait:0.2", "wait", passive};

  std::vector<Target> targets = touchableTargets(sim);
  if (targets.empty()) return {"wait:0.2", "wait", passive};
  // Candidates and list cells are few beside the keys: give them a fair share.
  std::vector<Target*> cells;
  for (Target& t : targets) {
    if (dynamic_cast<CollectionViewCell*>(t.view) != nullptr) cells.push_back(&t);
  }
  Target& target = !cells.empty() && roll(4) == 0
                       ? *cells[static_cast<std::size_t>(roll(static_cast<int>(cells.size())))]
                       : targets[static_cast<std::size_t>(roll(static_cast<int>(targets.size())))];
  name(sim, target);
  const std::string what = target.name.empty()
                               ? kindOf(*target.view) + " at " + pointText(target.point).substr(1)
                               : "\"" + target.name + "\"";
  auto key = [&](bool colonSafe) {
    return !target.name.empty() && (colonSafe || target.name.find(':') == std::string::npos)
               ? target.name
               : pointText(target.point);
  };
  const StepKind touched{isDeleteKey(target.view), isListKey(target.view), false, target.point};
  if (r < 72) return {"tap:" + key(true), "tap on " + what, touched};
  if (r < 77) return {"double:" + key(true), "double tap on " + what, touched};
  if (r < 85) {
    const char* seconds[] = {"0.3", "0.6", "1.2"};
    return {"hold:" + key(false) + ":" + seconds[roll(3)], "hold on " + what, touched};
  }
  if (r < 93) {
    const char* directions[] = {"left", "right", "up", "down"};
    return {"swipe:" + key(false) + ":" + directions[roll(4)], "swipe on " + what, touched};
  }
  if (sim.fingersDown() == 0) return {"press:" + key(false), "finger down on " + what, touched};
  return {"tap:" + key(true), "tap on " + what, touched};
}

// The keyboard a seed types on: a phone, a small phone or a tablet, either panel, either way up.
ShippedKeyboard::Options optionsFor(std::mt19937_64& random) {
  ShippedKeyboard::Options options;
  const char* devices[] = {"iphone6", "iphone4s", "ipad"};
  options.device = devices[random() % 3];
  options.panel = random() % 2 == 0 ? "qwerty" : "ninekey";
  options.landscape = random() % 4 == 0;
  return options;
}

}  // namespace

std::optional<std::string> typeAtRandom(std::uint64_t seed, int steps) {
  installCrashReport();
  std::mt19937_64 random(seed);
  const ShippedKeyboard::Options options = optionsFor(random);
  ShippedKeyboard keyboard(options);
  SimKeyboard& sim = keyboard.sim();
  const std::string command = "seed " + std::to_string(seed) +
                              ": pavona sim --home \"$(mktemp -d)\" " + keyboard.simOptions() +
                              " --script '";
  std::string script;
  for (int i = 0; i < steps; ++i) {
    const Chosen step = chooseStep(sim, random);
    script += (script.empty() ? "" : " ") + step.token;
    std::snprintf(gCurrentRun, sizeof gCurrentRun, "%s%s'", command.c_str(), script.c_str());
    Before before{sim.hostText(), compositionOf(sim.harness().inputView()),
                  keyHeld(sim, isDeleteKey), sim.harness().isShown()};
    auto problem = sim.runScript(step.token);
    if (!problem) problem = check(sim, before, step.kind);
    if (problem) {
      return "step " + std::to_string(i + 1) + " (" + step.what + "): " + *problem + "\n  " +
             gCurrentRun;
    }
  }
  gCurrentRun[0] = '\0';
  return std::nullopt;
}

}  // namespace pavona::sim
