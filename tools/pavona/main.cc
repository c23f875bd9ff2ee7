// The pavona command-line program: the engine and data layer without a phone.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "engine/im.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/Utf.h"
#include "tools/pavona/ShotCommand.h"
#include "tools/pavona/SimCommand.h"

namespace {

namespace fs = std::filesystem;
using pavona::engine::ImLock;
using pavona::platform::Bundle;
using pavona::platform::Log;
using pavona::platform::Utf;

constexpr size_t kCandBufUnits = 250;
constexpr size_t kPinyinBufBytes = 500;

std::string to_utf8(const utf16_unit* text) {
  return text == nullptr ? std::string() : Utf::toUtf8(std::u16string_view(text));
}

struct Candidate {
  size_t index;
  std::string text;
  std::string pinyin;
};

struct Options {
  std::string bundle;
  std::string home;
  size_t top = 10;
  bool json = false;
};

// The command's own home: the user dictionary it learns into.
fs::path default_home() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return fs::path(home) / ".local" / "share" / "pavona";
  }
  return fs::path(".pavona");
}

// Opens the decoder on the bundle's system dictionary and the user
// dictionary in the home folder (seeded from the bundle when missing).
bool open_engine(const Options& opt) {
  // The shipped files: --bundle, else the main bundle ($PAVONA_BUNDLE_DIR or the build's).
  fs::path bundle = opt.bundle.empty() ? Bundle::main()->resourcePath() : fs::path(opt.bundle);
  fs::path home = opt.home.empty() ? default_home() : fs::path(opt.home);
  std::error_code ec;
  fs::create_directories(home, ec);
  if (ec) {
    Log::error("pavona", "cannot create the home folder " + home.string());
    return false;
  }
  fs::path usr = home / "usr_dict.dat";
  if (!fs::exists(usr, ec) && fs::exists(bundle / "usr_dict.dat", ec)) {
    fs::copy_file(bundle / "usr_dict.dat", usr, ec);
  }
  fs::path sys = bundle / "dict_pinyin.dat";
  if (!im_open_decoder(sys.c_str(), usr.c_str())) {
    Log::error("pavona", "dict_pinyin load failed: " + sys.string());
    return false;
  }
  fs::path freq = bundle / "pinyin_freq.dat";
  if (!im_digit_load_data(freq.c_str())) Log::warning("pavona", "digit load data failed");
  return true;
}

std::string spelled_pinyin() {
  ImLock lock;
  size_t decoded = 0;
  const char* pys = im_get_sps_str(&decoded);
  if (pys == nullptr) return {};
  const uint16_t* starts = nullptr;
  size_t n = im_get_spl_start_pos(starts);
  std::string letters(pys, decoded);
  if (starts == nullptr || n == 0) return letters;
  std::string out;
  for (size_t s = 0; s < n; ++s) {
    size_t b = std::min<size_t>(starts[s], letters.size());
    size_t e = std::min<size_t>(starts[s + 1], letters.size());
    std::string piece = letters.substr(b, e - b);
    while (!piece.empty() && piece.back() == '\'') piece.pop_back();
    if (!out.empty()) out += '\'';
    out += piece;
  }
  return out;
}

std::vector<Candidate> read_candidates(size_t count, size_t top, bool nine_key) {
  std::vector<Candidate> out;
  for (size_t i = 0; i < count && out.size() < top; ++i) {
    utf16_unit buf[kCandBufUnits];
    Candidate c{i, {}, {}};
    if (nine_key) {
      char py[kPinyinBufBytes];
      if (im_get_candidate_with_pinyin(i, buf, kCandBufUnits, py, sizeof(py)) == nullptr) continue;
      c.pinyin = py;
    } else if (im_get_candidate_iOS(i, buf, kCandBufUnits) == nullptr) {
      continue;
    }
    c.text = to_utf8(buf);
    out.push_back(std::move(c));
  }
  return out;
}

void print_result(const std::string& input, const std::string& pinyin,
                  const std::vector<Candidate>& cands, bool nine_key, bool json,
                  nlohmann::json* all) {
  if (json) {
    nlohmann::json j;
    j["input"] = input;
    if (!nine_key) j["pinyin"] = pinyin;
    j["candidates"] = nlohmann::json::array();
    for (const Candidate& c : cands) {
      nlohmann::json cj{{"index", c.index}, {"text", c.text}};
      if (nine_key) cj["pinyin"] = c.pinyin;
      j["candidates"].push_back(cj);
    }
    all->push_back(j);
    return;
  }
  std::cout << input;
  if (!nine_key) std::cout << "  " << pinyin;
  std::cout << "\n";
  if (cands.empty()) std::cout << "  (no candidates)\n";
  for (const Candidate& c : cands) {
    std::cout << "  " << c.index << "  " << c.text;
    if (nine_key) std::cout << "  " << c.pinyin;
    std::cout << "\n";
  }
}

int run_decode(const Options& opt, const std::vector<std::string>& inputs, bool digits) {
  if (!open_engine(opt)) return 1;
  nlohmann::json all = nlohmann::json::array();
  for (const std::string& input : inputs) {
    ImLock lock;
    im_reset_search();
    size_t count = digits ? im_search_by_digit(nullptr, input.c_str()) + 1
                          : im_search(input.c_str(), input.size());
    std::string pinyin = digits ? std::string() : spelled_pinyin();
    print_result(input, pinyin, read_candidates(count, opt.top, digits), digits, opt.json, &all);
  }
  if (opt.json) std::cout << all.dump(2) << "\n";
  im_close_decoder();
  return 0;
}

// The engine writes its user dictionary back when the decoder closes: closing and opening
// it again saves what it has learned so far.
bool save_learning(const Options& opt) {
  im_close_decoder();
  return open_engine(opt);
}

bool all_digits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

int run_interactive(const Options& opt) {
  if (!open_engine(opt)) return 1;
  const bool tty = isatty(STDIN_FILENO) != 0;
  if (tty) {
    std::cout << "Type pinyin, then a candidate number to choose it; '-' undoes the last choice,\n"
                 "an empty line clears the input, ':q' or Ctrl-D quits.\n";
  }
  std::string composing;
  size_t count = 0;
  auto show = [&]() {
    std::cout << spelled_pinyin() << "\n";
    for (const Candidate& c : read_candidates(count, opt.top, false)) {
      std::cout << "  " << c.index << "  " << c.text << "\n";
    }
    std::cout << std::flush;  // a reader on a pipe sees each answer as it comes
  };
  std::string line;
  while (true) {
    if (tty) std::cout << "> " << std::flush;
    if (!std::getline(std::cin, line) || line == ":q") break;
    ImLock lock;
    if (line.empty()) {
      im_reset_search();
      composing.clear();
      count = 0;
      continue;
    }
    if (line == "-") {
      if (composing.empty()) continue;
      count = im_cancel_last_choice();
      show();
      continue;
    }
    if (all_digits(line) && !composing.empty()) {
      size_t choice = std::stoul(line);
      if (choice >= count) {
        std::cout << "no candidate " << choice << "\n";
        continue;
      }
      count = im_choose(choice);
      if (count <= 1) {
        utf16_unit buf[kCandBufUnits];
        const std::string sentence = to_utf8(im_get_candidate_iOS(0, buf, kCandBufUnits));
        im_reset_search();
        composing.clear();
        count = 0;
        // Written before the sentence is shown: closing the terminal (a hang-up, not ':q')
        // ends the program at once and must not lose what it learned.
        if (!save_learning(opt)) return 1;
        std::cout << "= " << sentence << "\n" << std::flush;
      } else {
        show();
      }
      continue;
    }
    composing = line;
    count = im_search(composing.c_str(), composing.size());
    show();
  }
  // Closing writes what was learned back to the user dictionary.
  im_close_decoder();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Pavona, a Chinese pinyin input method"};
  app.set_version_flag("--version", std::string("pavona ") + PAVONA_VERSION);
  Options opt;
  app.add_option("--bundle", opt.bundle, "Folder of the shipped data files");
  app.add_option("--home", opt.home,
                 "Folder of the user dictionary (default ~/.local/share/pavona)")
      ->envname("PAVONA_CLI_HOME");

  std::vector<std::string> letters;
  auto* decode = app.add_subcommand("decode", "Decode pinyin letters into ranked candidates");
  decode->add_option("letters", letters, "Pinyin letters, one input per argument")->required();
  decode->add_option("--top", opt.top, "Candidates to print")->check(CLI::PositiveNumber);
  decode->add_flag("--json", opt.json, "Print JSON");

  std::vector<std::string> digit_inputs;
  auto* digits = app.add_subcommand("digits", "Decode keypad digits (2-9) into ranked candidates");
  digits->add_option("digits", digit_inputs, "Digit strings, one input per argument")->required();
  digits->add_option("--top", opt.top, "Candidates to print")->check(CLI::PositiveNumber);
  digits->add_flag("--json", opt.json, "Print JSON");

  auto* shot = pavona::tools::addShotCommand(app);
  auto* sim = pavona::tools::addSimCommand(app);

  CLI11_PARSE(app, argc, argv);
  if (shot->parsed()) return pavona::tools::runShotCommand();
  if (sim->parsed()) return pavona::tools::runSimCommand();
  if (decode->parsed()) return run_decode(opt, letters, false);
  if (digits->parsed()) return run_decode(opt, digit_inputs, true);
  return run_interactive(opt);
}
