// Every file of the home, damaged in every way a file can be, and the keyboard started on it
// twice (`pavona sim`, one process each): each case ends in exactly one of four outcomes, both
// panels type, what was learned survives wherever a sound copy of it is left, and nothing
// outside the home changes. Run on the release program only (PAVONA_E2E_PROGRAM): the table
// is some three hundred starts of the keyboard, so each test takes one file and a slice of its
// damages (a few starts), and the home they all copy is made once per build of the program.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/tools/ShellRun.h"

namespace pavona {
namespace {

namespace fs = std::filesystem;
using testing_support::fileText;
using testing_support::runShell;

// The panels' own pages: the keypad first (its learned word, then 你好), then the letters of
// the 26-key panel reached through 中/英 twice.
constexpr const char* kScript =
    "744926 pick:0 64426 pick:0 tap:中/英 tap:中/英 tap:N tap:I tap:H tap:A tap:O pick:0";
constexpr const char* kLearned = "食盐";
constexpr const char* kUnlearned = "实验";
constexpr const char* kTyped = "你好你好";

// Every file a keyboard's home holds once it has run.
const std::vector<std::string>& homeFiles() {
  static const std::vector<std::string> files = {
      "Documents/user_word.sqlite",
      "Documents/user_symbol.sqlite",
      "Documents/usr_dict.dat",
      "Documents/dict_pinyin.dat",
      "Documents/number_frequency.db",
      "Documents/first_letter_cache",
      "Documents/Emoji_New.plist",
      "Documents/EmojiImage_New.plist",
      "Documents/EmojiString_New.plist",
      "Documents/EmojiWord_New.plist",
      "Library/Preferences/com.pavona.keyboard.plist",
      "AppGroup/Library/Preferences/group.com.pavona.plist",
  };
  return files;
}

enum class Outcome { UsedAsIs, SetAside, Reinstalled, ReadOnly };

const char* nameOf(Outcome outcome) {
  switch (outcome) {
    case Outcome::UsedAsIs:
      return "used as is";
    case Outcome::SetAside:
      return "set aside with one line and started fresh";
    case Outcome::Reinstalled:
      return "reinstalled from the bundle with one line";
    case Outcome::ReadOnly:
      return "read-only with one line";
  }
  return "?";
}

struct Damage {
  std::string name;  // "half", "flip at 8192", ...
  enum Kind { Half, Zero, Random, Flip, Folder, Link, Unreadable, ReadOnlyHome } kind;
  std::uintmax_t offset = 0;  // of a flip
};

std::string shellQuoted(const std::string& s) { return "'" + s + "'"; }

std::string releaseProgram() {
  const char* other = std::getenv("PAVONA_E2E_PROGRAM");
  return other != nullptr ? other : "";
}

// Root reads whatever the permissions say: its cases that need them run as nobody.
bool asRoot() { return ::geteuid() == 0; }
constexpr const char* kAsNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// A byte flipped at every page boundary and in the middle of every page; a big file's pages
// are taken at even steps, eight of them, its first and last among them.
std::vector<std::uintmax_t> flipOffsets(std::uintmax_t size) {
  constexpr std::uintmax_t kPage = 4096;
  constexpr std::uintmax_t kMostPages = 8;
  const std::uintmax_t pages = std::max<std::uintmax_t>(1, (size + kPage - 1) / kPage);
  std::vector<std::uintmax_t> offsets;
  const std::uintmax_t taken = std::min(pages, kMostPages);
  for (std::uintmax_t i = 0; i < taken; ++i) {
    const std::uintmax_t page = taken == 1 ? 0 : i * (pages - 1) / (taken - 1);
    const std::uintmax_t end = std::min(size, (page + 1) * kPage);
    offsets.push_back(page * kPage);
    if ((page * kPage + end) / 2 > page * kPage) offsets.push_back((page * kPage + end) / 2);
  }
  return offsets;
}

// One home that has learned 食盐 on both panels, made once for each build of the program and
// shared by every test of the table (each runs in a process of its own): kept beside the test
// program, named by the program's size and time, made under a lock by the first test to need it.
fs::path learnedHome() {
  const fs::path program = releaseProgram();
  struct stat st {};
  if (::stat(program.c_str(), &st) != 0) return {};
  const fs::path dir = fs::read_symlink("/proc/self/exe").parent_path() / "home-table-base";
  fs::create_directories(dir);
  const fs::path home = dir / (std::to_string(st.st_size) + "-" + std::to_string(st.st_mtime));
  const int lock = ::open((dir / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0) return {};
  ::flock(lock, LOCK_EX);
  if (!fs::exists(home)) {
    for (const auto& old : fs::directory_iterator(dir)) {
      if (old.is_directory()) fs::remove_all(old.path());
    }
    const fs::path making = dir / "making";
    const std::string at = " --home " + shellQuoted(making.string());
    for (const char* script : {"--panel qwerty --script 'shiyan pick:=食盐'",
                               "--panel ninekey --script '744926 pick:=食盐'",
                               "--panel ninekey --script 'tap:emoji tap:表情'"}) {
      runShell(shellQuoted(program.string()) + " sim " + script + at, dir / "run");
    }
    fs::remove(dir / "run.out");
    fs::remove(dir / "run.err");
    fs::rename(making, home);
  }
  ::close(lock);
  return home;
}

// A file of the home and which slice of its damages a test runs.
using Slice = std::tuple<std::string, int>;
constexpr int kSlices = 4;

class HomeFileTableTest : public testing::TestWithParam<Slice> {};

struct Result {
  std::string failure;  // empty when the case holds
  Outcome outcome = Outcome::UsedAsIs;
};

void spoil(const fs::path& file, const Damage& d, const fs::path& outside) {
  const std::string bytes = fileText(file);
  switch (d.kind) {
    case Damage::Half:
      fs::resize_file(file, bytes.size() / 2);
      break;
    case Damage::Zero:
      std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(bytes.size(), '\0');
      break;
    case Damage::Random:
    case Damage::ReadOnlyHome: {
      std::mt19937 random(static_cast<unsigned>(bytes.size()));
      std::string noise(4096, '\0');
      for (char& c : noise) c = static_cast<char>(random());
      std::ofstream(file, std::ios::binary | std::ios::trunc) << noise;
      break;
    }
    case Damage::Flip: {
      std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
      f.seekp(static_cast<std::streamoff>(d.offset));
      f.put(static_cast<char>(bytes[d.offset] ^ 0xff));
      break;
    }
    case Damage::Folder:
      fs::remove(file);
      fs::create_directories(file / "inside");
      break;
    case Damage::Link:
      fs::remove(file);
      fs::create_symlink(outside, file);
      break;
    case Damage::Unreadable:
      fs::permissions(file, fs::perms::none);
      break;
  }
}

Result runCase(const fs::path& base, const fs::path& world, const std::string& relative,
               const Damage& d) {
  Result result;
  const fs::path home = world / "home";
  const fs::path outside = world / "outside" / "file";
  fs::create_directories(outside.parent_path());
  std::ofstream(outside) << "outside the home";
  fs::copy(base, home, fs::copy_options::recursive);
  fs::remove(home / "run.out");
  const fs::path file = home / relative;
  const std::string before = fileText(file);
  spoil(file, d, outside);
  const bool notAFile = d.kind == Damage::Folder || d.kind == Damage::Link;
  const std::string damaged = notAFile                       ? ""
                              : d.kind == Damage::Unreadable ? before
                                                             : fileText(file);
  const bool otherUser =
      asRoot() && (d.kind == Damage::Unreadable || d.kind == Damage::ReadOnlyHome);
  if (otherUser) runShell("chown -R 65534:65534 " + shellQuoted(world.string()), world / "chown");
  if (d.kind == Damage::ReadOnlyHome)
    runShell("chmod -R a-w " + shellQuoted(home.string()), world / "ro");

  const std::string command =
      std::string(otherUser ? kAsNobody : "") + shellQuoted(releaseProgram()) + " sim --home " +
      shellQuoted(home.string()) + " --panel ninekey --script " + shellQuoted(kScript);
  const auto first = runShell(command, world / "first");
  const auto second = runShell(command, world / "second");
  if (d.kind == Damage::ReadOnlyHome || otherUser) {
    runShell("chmod -R u+rwX " + shellQuoted(world.string()), world / "back");
    if (asRoot()) runShell("chown -R 0:0 " + shellQuoted(world.string()), world / "back");
  }
  std::error_code ec;
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);

  std::ostringstream why;
  const auto lines = linesOf(first.err);
  const auto again = linesOf(second.err);
  const std::string corrupt = file.string() + ".corrupt";
  const std::string said = lines.empty() ? "" : lines.front();
  auto has = [&said](const char* part) { return said.find(part) != std::string::npos; };
  if (lines.empty()) {
    result.outcome = Outcome::UsedAsIs;
  } else if (has("installed again from the bundle")) {
    result.outcome = Outcome::Reinstalled;
  } else if (has("kept aside as") && !has("cannot")) {
    result.outcome = Outcome::SetAside;
  } else if (has("read-only") || has("cannot be read") || has("cannot be kept aside")) {
    result.outcome = Outcome::ReadOnly;
  } else {
    why << "a line of no outcome: " << said << "\n";
  }
  if (lines.size() > 1) why << "more than one line:\n" << first.err;
  // A repair holds: the next start says nothing; a file left as it is is said again.
  const size_t next = result.outcome == Outcome::ReadOnly ? 1 : 0;
  if (again.size() != next) why << "the next start said:\n" << second.err;
  const bool asideThere = fs::exists(fs::symlink_status(corrupt));
  if (asideThere != (result.outcome == Outcome::SetAside ||
                     (result.outcome == Outcome::Reinstalled && notAFile))) {
    why << "a copy kept aside: " << asideThere << "\n";
  }
  if (result.outcome == Outcome::SetAside && !notAFile && fileText(corrupt) != damaged) {
    why << "the copy kept aside is not the damaged file\n";
  }
  if (result.outcome == Outcome::Reinstalled && fileText(file) != before) {
    why << "not the bundle's copy after the install\n";
  }
  // A file used as it is may be written by the keyboard's own work (a learned word, a setting);
  // one said to be left as it is stays untouched.
  if (result.outcome == Outcome::ReadOnly && !notAFile && fileText(file) != damaged) {
    why << "a file left as it is changed\n";
  }
  // Both panels type; the word learned on the keypad lives in the word store alone.
  for (const auto* run : {&first, &second}) {
    const std::string text = run->out.substr(0, run->out.find('\n'));
    const bool learned = text == std::string(kLearned) + kTyped;
    const bool lost = text == std::string(kUnlearned) + kTyped;
    if (run->status != 0 || (!learned && !lost)) {
      why << "typed \"" << text << "\", exit " << run->status << "\n" << run->err;
      break;
    }
    const bool store = relative == "Documents/user_word.sqlite";
    // Its row is on the table's one page, page 2; a flip elsewhere, or a cut that keeps that
    // page, leaves a sound copy of it.
    const bool soundCopy = !store || result.outcome == Outcome::UsedAsIs ||
                           d.kind == Damage::Half ||
                           (d.kind == Damage::Flip && (d.offset < 4096 || d.offset >= 8192));
    const bool shown = d.kind != Damage::Unreadable || !store;
    if (lost && soundCopy && shown && d.kind != Damage::ReadOnlyHome) {
      why << "the learned word is lost though a sound copy of it is left\n";
      break;
    }
  }
  // Nothing outside the home changes, and nothing new is put beside it.
  if (fileText(outside) != "outside the home") why << "the file outside the home changed\n";
  for (const auto& entry : fs::directory_iterator(world)) {
    const std::string name = entry.path().filename().string();
    if (name != "home" && name != "outside") why << "written beside the home: " << name << "\n";
  }
  result.failure = why.str();
  return result;
}

std::vector<Damage> damagesOf(std::uintmax_t size) {
  std::vector<Damage> damages = {{"half", Damage::Half},
                                 {"zero", Damage::Zero},
                                 {"4 KB random", Damage::Random},
                                 {"a folder", Damage::Folder},
                                 {"a link outside the home", Damage::Link},
                                 {"unreadable by the user", Damage::Unreadable},
                                 {"4 KB random in a read-only home", Damage::ReadOnlyHome}};
  for (std::uintmax_t offset : flipOffsets(size)) {
    damages.push_back({"flip at " + std::to_string(offset), Damage::Flip, offset});
  }
  return damages;
}

TEST_P(HomeFileTableTest, EveryDamageEndsInOneOutcomeAndTheKeyboardTypes) {
  if (releaseProgram().empty()) GTEST_SKIP() << "the table runs on the release program";
  if (asRoot() && std::system("command -v setpriv >/dev/null") != 0) {
    GTEST_SKIP() << "as root, the permission cases need setpriv";
  }
  // Named copies: a lambda below takes the file's name, and not every compiler lets one
  // capture a structured binding.
  const auto& [relativeName, sliceNumber] = GetParam();
  const auto& relative = relativeName;
  const auto slice = sliceNumber;
  const fs::path base = learnedHome();
  ASSERT_TRUE(fs::is_regular_file(base / relative)) << relative;
  std::vector<Damage> damages;
  const std::vector<Damage> all = damagesOf(fs::file_size(base / relative));
  for (size_t i = static_cast<size_t>(slice); i < all.size(); i += kSlices) {
    damages.push_back(all[i]);
  }

  std::vector<Result> results(damages.size());
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t i = next++; i < damages.size(); i = next++) {
      // A folder of its own holds the home and a file outside it; the home folder the test
      // process itself uses is not touched from these threads.
      const fs::path world =
          fs::temp_directory_path() /
          ("pavona-table-" + std::to_string(::getpid()) + "-" + std::to_string(i));
      fs::remove_all(world);
      fs::create_directories(world);
      results[i] = runCase(base, world, relative, damages[i]);
      std::error_code ec;
      fs::remove_all(world, ec);
    }
  };
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i) workers.emplace_back(worker);
  for (auto& w : workers) w.join();

  std::map<Outcome, int> counts;
  for (size_t i = 0; i < damages.size(); ++i) {
    SCOPED_TRACE(relative + ", " + damages[i].name);
    EXPECT_EQ(results[i].failure, "");
    ++counts[results[i].outcome];
    const Damage::Kind kind = damages[i].kind;
    // What is not a file is never used as is, and a file the keyboard may not read, or one in
    // a read-only home, is left as it is: but for the one file nothing reads.
    if (relative == "Documents/first_letter_cache") continue;
    if (kind == Damage::Folder || kind == Damage::Link) {
      EXPECT_NE(results[i].outcome, Outcome::UsedAsIs);
    }
    if (kind == Damage::Unreadable || kind == Damage::ReadOnlyHome) {
      EXPECT_EQ(results[i].outcome, Outcome::ReadOnly) << nameOf(results[i].outcome);
    }
  }
  std::string summary = relative + " (slice " + std::to_string(slice) + "):";
  for (const auto& [outcome, count] : counts) {
    summary += std::string(" ") + nameOf(outcome) + " " + std::to_string(count) + ";";
  }
  std::cout << summary << "\n";
}

INSTANTIATE_TEST_SUITE_P(EveryHomeFile, HomeFileTableTest,
                         testing::Combine(testing::ValuesIn(homeFiles()),
                                          testing::Range(0, kSlices)),
                         [](const testing::TestParamInfo<Slice>& info) {
                           std::string name = fs::path(std::get<0>(info.param)).filename().string();
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name + "_" + std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace pavona
