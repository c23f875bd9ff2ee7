// Prints what a person typing feels: per keystroke, the time from the touch to the candidates
// on the bar (the background search and its hand-back included), p50 and p95 for 26-key
// letters and nine-key digits, and the resident memory after the keyboard started and after
// 1,000 keystrokes, with full access and without; then the first keystroke after a cold
// start, typed at once and after a pause, over many starts; last, the processor time of a
// keystroke as one composition grows past 4,000 letters, on either panel. Every start is a process
// of its own (this program run again) on a copy of one home whose data were installed beforehand,
// so that nothing one panel loaded counts for the other.
//
//   keyboard_keystroke [--starts N] [--pause SECONDS] [--only typing|first|long]
#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "keyboard/data/KLResourceManager.h"
#include "keyboard/ui/KLSettings.h"
#include "platform/Bundle.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/SettingsStore.h"
#include "platform/TemporaryHome.h"
#include "tools/pavona/sim/KeyboardFactory.h"
#include "tools/pavona/sim/SimKeyboard.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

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

// The mapped files that hold the most resident memory, largest first: "name 3.1" (MB).
std::string largestMappedFiles(std::size_t count) {
  std::ifstream smaps("/proc/self/smaps");
  std::map<std::string, double> byFile;
  std::string line, current;
  while (std::getline(smaps, line)) {
    if (line.empty()) continue;
    if (std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 17) {
      // A mapping's header: "start-end perms offset dev inode   path".
      std::istringstream fields(line);
      std::string range, perms, offset, dev, inode, path;
      fields >> range >> perms >> offset >> dev >> inode;
      std::getline(fields >> std::ws, path);
      current = path.empty() || path[0] != '/' ? std::string() : fs::path(path).filename().string();
    } else if (!current.empty() && line.rfind("Rss:", 0) == 0) {
      byFile[current] += std::strtod(line.c_str() + 4, nullptr) / 1024;
    }
  }
  std::vector<std::pair<double, std::string>> sorted;
  for (const auto& [name, mb] : byFile) sorted.emplace_back(mb, name);
  std::sort(sorted.rbegin(), sorted.rend());
  std::string out;
  for (std::size_t i = 0; i < sorted.size() && i < count; ++i) {
    char item[128];
    std::snprintf(item, sizeof item, "%s%s %.1f", i ? ", " : "", sorted[i].second.c_str(),
                  sorted[i].first);
    out += item;
  }
  return out;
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

pavona::sim::SimStep tapOf(char key) {
  pavona::sim::SimStep tap;
  tap.text = std::string(1, key);
  return tap;
}

// Types phrases on the panel shown until `count` keys were pressed.
Figures typeOn(pavona::sim::SimKeyboard& keyboard, bool nineKey, int count) {
  using pavona::sim::SimStep;
  Figures figures;
  while (static_cast<int>(figures.keystrokesMs.size()) < count) {
    for (const std::string& phrase : kPhrases) {
      const std::string keys = nineKey ? keypadDigits(phrase) : phrase;
      for (char c : keys) {
        const auto start = Clock::now();
        if (keyboard.run(tapOf(c))) ++figures.errors;
        figures.keystrokesMs.push_back(msSince(start));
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

// Letters typed without choosing anything (on the keypad, the keys that carry them), after
// `beginning`, then at random: the mean processor time of a keystroke in each window of composition
// lengths, which should not grow with the length.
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

// ---- One start (a child process) ------------------------------------------------------------

const pavona::platform::DeviceProfile kDevice = pavona::platform::DeviceProfile::iPhone6();

// The keyboard with the panel chosen, shown in the home that PAVONA_HOME names. With full
// access it also asks the server for new expressions as it appears.
pavona::sim::SimKeyboard showKeyboard(bool nineKey, bool settle, bool fullAccess = true) {
  using namespace pavona::platform;
  Bundle::setMain(std::make_shared<Bundle>(PAVONA_BUNDLE_DIR));
  Environment::apply(kDevice);
  Environment::setFullAccess(fullAccess);
  pavona::KLSettings::setKeyboardSwitch(nineKey ? pavona::KLKeyboardSwitch::kNineKey
                                                : pavona::KLKeyboardSwitch::kQwertyChinese);
  return pavona::sim::SimKeyboard(pavona::sim::keyboardControllerFactory(), kDevice, false, settle);
}

// Prints the typing line of one panel.
int typeChild(bool nineKey, bool fullAccess) {
  auto keyboard = showKeyboard(nineKey, true, fullAccess);
  const double rssStart = residentMegabytes();
  const double ownStart = residentMegabytes("RssAnon:");
  const double filesStart = residentMegabytes("RssFile:");
  Figures figures = typeOn(keyboard, nineKey, 1000);
  std::printf("%-8s %8zu %8.2f %8.2f %8.2f %9.2f %8.1fMB %8.1fMB", nineKey ? "nine" : "26-key",
              figures.keystrokesMs.size(), percentile(figures.keystrokesMs, 0.5),
              percentile(figures.keystrokesMs, 0.95), percentile(figures.keystrokesMs, 1.0),
              figures.keystrokesMs.front(), rssStart, residentMegabytes());
  // Mapped files (fonts, libraries, the dictionary) are shared with every other process that
  // maps them.
  std::printf("  (own/mapped files: start %.1f/%.1fMB, after %.1f/%.1fMB: %s)", ownStart,
              filesStart, residentMegabytes("RssAnon:"), residentMegabytes("RssFile:"),
              largestMappedFiles(3).c_str());
  if (figures.errors > 0) std::printf("  (%d keys not found)", figures.errors);
  if (figures.unanswered > 0) std::printf("  (%d phrases without candidates)", figures.unanswered);
  std::printf("\n");
  return 0;
}

// Prints the first keystroke: the milliseconds until its candidates are shown, until all the
// work of the start is done too (a request still out delays only this), whether that work was
// still running when the key was touched (1 or 0), the page faults while the candidates came
// (major, minor) and the processor milliseconds of the process meanwhile (far fewer than the
// wall clock's: it waited for the processor or for a lock); nothing when no candidates came.
// A negative pause waits until the background work of the start is done.
int firstKeyChild(bool nineKey, double pauseSeconds) {
  using pavona::platform::DispatchQueue;
  using pavona::platform::RunLoop;
  auto keyboard = showKeyboard(nineKey, false);
  if (pauseSeconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(pauseSeconds));
  if (pauseSeconds < 0) keyboard.settle();
  const auto point = keyboard.locate(nineKey ? "6" : "n");
  if (!point) return 1;
  const bool busy = !DispatchQueue::waitUntilAllIdle(0);
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  const double cpuBefore = cpuMilliseconds();
  const auto start = Clock::now();
  keyboard.harness().driver().tap(*point);
  // As the screen would: the main loop runs what is handed back, the views are laid out.
  while (keyboard.candidates().empty() && msSince(start) < 10000) {
    if (RunLoop::main()->runPending() > 0) {
      keyboard.harness().settle();
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }
  const double shown = msSince(start);
  const double cpu = cpuMilliseconds() - cpuBefore;
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  keyboard.settle();
  const double settled = msSince(start);
  if (keyboard.candidates().empty()) return 1;
  std::printf("%.3f %.3f %d %ld %ld %.3f\n", shown, settled, busy ? 1 : 0,
              after.ru_majflt - before.ru_majflt, after.ru_minflt - before.ru_minflt, cpu);
  return 0;
}

// The long compositions: a title, the letters typed before the random ones, and the panel.
struct LongRun {
  const char* title;
  const char* beginning;
  bool nineKey;
};
const LongRun kLongRuns[] = {
    {"at random", "", false},
    // Its first 39 letters (all the engine reads) give no candidates whole: every later
    // keystroke searches shorter beginnings.
    {"after 39 the engine finds nothing in", "arznlmsaobwftgdyholqlqiyodsxyzljbncgkqt", false},
    // The keypad's keys of random letters.
    {"keypad, at random", "", true}};

// Prints the line of one long composition.
int longChild(std::size_t run) {
  if (run >= std::size(kLongRuns)) return 1;
  auto keyboard = showKeyboard(kLongRuns[run].nineKey, true);
  typeOneLongComposition(keyboard, kLongRuns[run].title, kLongRuns[run].beginning);
  return 0;
}

// ---- The whole run (the parent) ----------------------------------------------------------------

// A fresh copy of the installed home, removed when done.
class HomeCopy {
 public:
  explicit HomeCopy(const fs::path& from) {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("pavona-bench-" + std::to_string(rd()));
    fs::copy(from, path_, fs::copy_options::recursive);
  }
  ~HomeCopy() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Runs this program again in a copy of `home` with `arguments`; what it printed, or nothing.
std::optional<std::string> runChild(const fs::path& home, const std::string& arguments) {
  HomeCopy copy(home);
  const std::string command = "PAVONA_HOME='" + copy.path().string() + "' '" +
                              fs::read_symlink("/proc/self/exe").string() + "' " + arguments;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  std::array<char, 512> buffer;
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) out += buffer.data();
  const int status = pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

void printTyping(const fs::path& home);
void printFirstKeystrokes(const fs::path& home, int starts, double pauseSeconds);
void printLongCompositions(const fs::path& home);

int parent(int starts, double pauseSeconds, const std::string& only) {
  using namespace pavona;
  using namespace pavona::platform;
  if (!sim::keyboardControllerFactory()) {
    std::puts("this build has no keyboard controller");
    return 0;
  }
  // One install for every start, as on a phone where the keyboard was used before.
  TemporaryHome home;
  Bundle::setMain(std::make_shared<Bundle>(PAVONA_BUNDLE_DIR));
  KLResourceManager::sharedManager()->transferResources();
  SettingsStore::standard()->synchronize();

  const auto part = [&only](const char* name) { return only.empty() || only == name; };
  if (part("typing")) printTyping(home.path());
  if (part("first")) printFirstKeystrokes(home.path(), starts, pauseSeconds);
  if (part("long")) printLongCompositions(home.path());
  return 0;
}

void printTyping(const fs::path& home) {
  std::printf("%-8s %8s %8s %8s %8s %9s %10s %10s\n", "panel", "keys", "p50 ms", "p95 ms", "max ms",
              "first ms", "RSS start", "RSS after");
  for (const char* panel : {"26", "nine"}) {
    auto line = runChild(home, std::string("--type ") + panel);
    std::fputs(line ? line->c_str() : "(the typing run failed)\n", stdout);
    std::fflush(stdout);
  }
  // Without full access (as a keyboard is installed) it sends nothing: no HTTP library is
  // loaded.
  std::printf("without full access\n");
  for (const char* panel : {"26", "nine"}) {
    auto line = runChild(home, std::string("--type ") + panel + " --limited");
    std::fputs(line ? line->c_str() : "(the typing run failed)\n", stdout);
    std::fflush(stdout);
  }
}

void printFirstKeystrokes(const fs::path& home, int starts, double pauseSeconds) {
  std::printf(
      "\nfirst keystroke after a cold start, %d starts each: until its candidates are "
      "shown, and until all work of the start is done too\n",
      starts);
  std::printf("%-8s %-10s %8s %8s %8s %12s  %s\n", "panel", "typed", "p50 ms", "p95 ms", "max ms",
              "done p95 ms", "slowest: start busy, page faults major/minor, processor ms");
  for (const char* panel : {"26", "nine"}) {
    for (double pause : {0.0, pauseSeconds, -1.0}) {
      std::vector<double> shown, settled;
      std::string slowest;
      double slowestMs = -1;
      int failed = 0;
      char pauseArgument[32];
      std::snprintf(pauseArgument, sizeof pauseArgument, "%.3f", pause);
      for (int i = 0; i < starts; ++i) {
        auto out = runChild(home, std::string("--first ") + panel + " --pause " + pauseArgument);
        double ms = 0, done = 0, cpu = 0;
        int busy = 0;
        long major = 0, minor = 0;
        if (!out || std::sscanf(out->c_str(), "%lf %lf %d %ld %ld %lf", &ms, &done, &busy, &major,
                                &minor, &cpu) != 6) {
          ++failed;
          continue;
        }
        shown.push_back(ms);
        settled.push_back(done);
        if (ms > slowestMs) {
          slowestMs = ms;
          char line[96];
          std::snprintf(line, sizeof line, "%s, %ld/%ld, %.1f", busy ? "busy" : "idle", major,
                        minor, cpu);
          slowest = line;
        }
      }
      char typed[32];
      std::snprintf(typed, sizeof typed,
                    pause > 0   ? "after %.1fs"
                    : pause < 0 ? "once warm"
                                : "at once",
                    pause);
      std::printf("%-8s %-10s %8.2f %8.2f %8.2f %12.2f  %s",
                  std::strcmp(panel, "26") == 0 ? "26-key" : panel, typed, percentile(shown, 0.5),
                  percentile(shown, 0.95), percentile(shown, 1.0), percentile(settled, 0.95),
                  slowest.c_str());
      if (failed > 0) std::printf("  (%d starts failed)", failed);
      std::printf("\n");
      std::fflush(stdout);
    }
  }
}

void printLongCompositions(const fs::path& home) {
  std::printf(
      "\nletters, nothing chosen: processor ms per keystroke by composition length (26-key "
      "panel, then the keypad)\n");
  std::printf("  %-34s %8s %8s %8s %8s %8s\n", "", "1-100", "-500", "-1000", "-2000", "-4000");
  for (std::size_t run = 0; run < std::size(kLongRuns); ++run) {
    auto line = runChild(home, "--long " + std::to_string(run));
    std::fputs(line ? line->c_str() : "  (the long composition failed)\n", stdout);
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // --verbose: the keyboard's own log lines too (how long the decoder took to open...).
  const bool verbose = std::find(args.begin(), args.end(), "--verbose") != args.end();
  pavona::platform::Log::setMinimumLevel(verbose ? pavona::platform::LogLevel::Info
                                                 : pavona::platform::LogLevel::Error);
  auto value = [&args](const std::string& flag) -> std::optional<std::string> {
    auto it = std::find(args.begin(), args.end(), flag);
    if (it == args.end() || it + 1 == args.end()) return std::nullopt;
    return *(it + 1);
  };
  const double pause = value("--pause") ? std::strtod(value("--pause")->c_str(), nullptr) : 1.0;
  const bool limited = std::find(args.begin(), args.end(), "--limited") != args.end();
  if (auto panel = value("--type")) return typeChild(*panel == "nine", !limited);
  if (auto panel = value("--first")) return firstKeyChild(*panel == "nine", pause);
  if (auto run = value("--long")) return longChild(std::strtoul(run->c_str(), nullptr, 10));
  const int starts = value("--starts") ? std::atoi(value("--starts")->c_str()) : 20;
  return parent(std::max(1, starts), pause, value("--only").value_or(""));
}
