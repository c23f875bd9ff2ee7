// Prints what a person typing feels: per keystroke, the time from the touch to the candidates
// on the bar (the background search and its hand-back included), p50 and p95 for 26-key
// letters and nine-key digits, and the resident memory after the keyboard started and after
// 1,000 keystrokes. The keyboard runs as in the simulator, on the shipped data in a temporary
// home.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/Screen.h"
#include "platform/SettingsStore.h"
#include "platform/TemporaryHome.h"
#include "tools/pavona/sim/KeyboardFactory.h"
#include "tools/pavona/sim/SimKeyboard.h"

namespace {

using Clock = std::chrono::steady_clock;

// Resident memory of this process in MB, all of it or one part ("VmRSS:", "RssAnon:",
// "RssFile:"); 0 when /proc is not there.
double residentMegabytes(const std::string& which = "VmRSS:") {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == which) {
      double kb = 0;
      status >> kb;
      return kb / 1024;
    }
    std::getline(status, key);
  }
  return 0;
}

// Everyday phrases, typed whole; each is committed with the first candidate afterwards.
const std::vector<std::string> kPhrases = {
    "nihao",   "women",   "jintian",          "tianqi",  "henhao",      "xiexie",
    "zaijian", "pengyou", "woshizhongguoren", "diannao", "shurufa",     "mingtianjian",
    "gongzuo", "xuexi",   "kuaile",           "shijian", "wanshanghao", "chifanle"};

std::string keypadDigits(const std::string& letters) {
  static const char* const kKeys = "22233344455566677778889999";
  std::string digits;
  for (char c : letters) digits += kKeys[c - 'a'];
  return digits;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()))];
}

struct Figures {
  std::vector<double> keystrokesMs;
  int errors = 0;
  int unanswered = 0;  // phrases that showed no candidates: the figures would mean nothing
};

// Types phrases on the panel chosen by "keyboard_switch" until `count` keys were pressed.
Figures typeOn(pavona::sim::SimKeyboard& keyboard, bool nineKey, int count) {
  using pavona::sim::SimStep;
  Figures figures;
  while (static_cast<int>(figures.keystrokesMs.size()) < count) {
    for (const std::string& phrase : kPhrases) {
      const std::string keys = nineKey ? keypadDigits(phrase) : phrase;
      for (char c : keys) {
        SimStep tap;
        tap.text = std::string(1, c);
        const auto start = Clock::now();
        if (keyboard.run(tap)) ++figures.errors;
        figures.keystrokesMs.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      }
      if (keyboard.candidates().empty()) ++figures.unanswered;
      // Commit: the first candidate until nothing is composed (a long phrase takes several).
      SimStep pick;
      pick.kind = SimStep::Kind::Pick;
      for (int i = 0; i < 6; ++i) {
        if (keyboard.run(pick)) break;
      }
      if (static_cast<int>(figures.keystrokesMs.size()) >= count) break;
    }
  }
  return figures;
}

// Processor time of the whole process (the background search included), in milliseconds:
// steadier than the wall clock on a busy machine.
double cpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Letters typed on the 26-key panel without choosing anything, after `beginning`, then at
// random: the mean processor time of a keystroke in each window of composition lengths, which
// should not grow with the length.
void typeOneLongComposition(pavona::sim::SimKeyboard& keyboard, const std::string& title,
                            const std::string& beginning) {
  using pavona::sim::SimStep;
  std::mt19937 random(31);
  std::uniform_int_distribution<int> letter(0, 25);
  std::printf("  %-34s", title.c_str());
  int typed = 0;
  for (int end : {100, 500, 1000, 2000, 4000}) {
    const int start = typed;
    const double began = cpuMilliseconds();
    for (; typed < end; ++typed) {
      SimStep tap;
      const auto at = static_cast<std::size_t>(typed);
      tap.text = std::string(
          1, at < beginning.size() ? beginning[at] : static_cast<char>('a' + letter(random)));
      keyboard.run(tap);
    }
    std::printf(" %8.2f", (cpuMilliseconds() - began) / (end - start));
  }
  std::printf("\n");
}

}  // namespace

int main() {
  using namespace pavona;
  using namespace pavona::platform;
  Log::setMinimumLevel(LogLevel::Error);
  auto factory = sim::keyboardControllerFactory();
  if (!factory) {
    std::puts("this build has no keyboard controller");
    return 0;
  }
  TemporaryHome home;
  Bundle::setMain(std::make_shared<Bundle>(PAVONA_BUNDLE_DIR));
  const DeviceProfile device = DeviceProfile::iPhone6();
  Environment::apply(device);
  Environment::setFullAccess(true);

  // The first keystroke opens the engine's dictionary: shown apart, as well as in the max.
  std::printf("%-8s %8s %8s %8s %8s %9s %10s %10s\n", "panel", "keys", "p50 ms", "p95 ms", "max ms",
              "first ms", "RSS start", "RSS after");
  for (bool nineKey : {false, true}) {
    // The stored panel choice: 1 the 26-key panel, 0 the nine-key panel.
    SettingsStore::standard()->setInteger(nineKey ? 0 : 1, "keyboard_switch");
    sim::SimKeyboard keyboard(factory, device, false);
    const double rssStart = residentMegabytes();
    Figures figures = typeOn(keyboard, nineKey, 1000);
    const double rssAfter = residentMegabytes();
    // Mapped files (fonts, the dictionary) are shared with every other process that maps them.
    const double anonAfter = residentMegabytes("RssAnon:");
    const double fileAfter = residentMegabytes("RssFile:");
    std::printf("%-8s %8zu %8.2f %8.2f %8.2f %9.2f %8.1fMB %8.1fMB", nineKey ? "nine" : "26-key",
                figures.keystrokesMs.size(), percentile(figures.keystrokesMs, 0.5),
                percentile(figures.keystrokesMs, 0.95), percentile(figures.keystrokesMs, 1.0),
                figures.keystrokesMs.front(), rssStart, rssAfter);
    std::printf("  (after: %.1fMB own, %.1fMB mapped files)", anonAfter, fileAfter);
    if (figures.errors > 0) std::printf("  (%d keys not found)", figures.errors);
    if (figures.unanswered > 0)
      std::printf("  (%d phrases without candidates)", figures.unanswered);
    std::printf("\n");
  }
  std::printf("\nletters, nothing chosen: processor ms per keystroke by composition length\n");
  std::printf("  %-34s %8s %8s %8s %8s %8s\n", "", "1-100", "-500", "-1000", "-2000", "-4000");
  SettingsStore::standard()->setInteger(1, "keyboard_switch");
  const std::pair<const char*, const char*> runs[] = {
      {"at random", ""},
      // Its first 39 letters (all the engine reads) give no candidates whole: every later
      // keystroke searches shorter beginnings.
      {"after 39 the engine finds nothing in", "arznlmsaobwftgdyholqlqiyodsxyzljbncgkqt"}};
  for (const auto& [title, beginning] : runs) {
    sim::SimKeyboard keyboard(factory, device, false);
    typeOneLongComposition(keyboard, title, beginning);
  }
  return 0;
}
