// The pavona command-line program: the keyboard's data layer without a phone.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "keyboard/data/KLCandidateList.h"
#include "keyboard/data/KLDataOperate.h"
#include "keyboard/data/KLEngineDecoder.h"
#include "keyboard/data/KLNineKeyAtomicSearch.h"
#include "keyboard/data/KLNineKeyWord.h"
#include "keyboard/data/KLResourceManager.h"
#include "keyboard/data/KLSearching.h"
#include "keyboard/data/KLUserDictOperate.h"
#include "keyboard/data/QwertyComposition.h"
#include "platform/Bundle.h"
#include "platform/DispatchQueue.h"
#include "platform/FileManager.h"
#include "platform/HomeLock.h"
#include "platform/Log.h"
#include "platform/SaveSteps.h"
#include "platform/Termination.h"
#include "tools/pavona/AppCommand.h"
#include "tools/pavona/BundleFolder.h"
#include "tools/pavona/CommandLine.h"
#include "tools/pavona/Elapsed.h"
#include "tools/pavona/HomeFolder.h"
#include "tools/pavona/InputLines.h"
#include "tools/pavona/ShotCommand.h"
#include "tools/pavona/SimCommand.h"
#include "tools/pavona/StandardStreams.h"
#include "tools/pavona/TypedInput.h"

namespace {

namespace fs = std::filesystem;
using pavona::KLDataOperate;
using pavona::KLEngineDecoder;
using pavona::KLNineKeyAtomicSearch;
using pavona::KLResourceManager;
using pavona::platform::Bundle;
using pavona::platform::FileManager;
using pavona::platform::Log;
using pavona::tools::kFailed;
using pavona::tools::kUsageError;
using pavona::tools::prepareHomeFolder;
using pavona::tools::tidyPinyin;
using pavona::tools::whyNotKeypadDigits;
using pavona::tools::whyNotPinyin;

struct Candidate {
  size_t index;
  std::string text;
  std::string pinyin;
};

struct Options {
  size_t top = 10;
  bool json = false;
};

// Installs the dictionaries in the home folder as the keyboard does (seeds copied, archive
// unpacked), and opens the decoder.
bool open_engine() {
  const auto start = std::chrono::steady_clock::now();
  auto resources = KLResourceManager::sharedManager();
  const bool install = !resources->isDateNew();
  if (install) resources->transferResources();
  KLDataOperate::getDataOperate();
  // A system dictionary that does not load is installed again as the decoder opens; when
  // that fails too, the decoder has said what is wrong in one line.
  if (!KLEngineDecoder::isReady()) return false;
  pavona::tools::logDone(
      "search", install ? "dictionaries installed and opened" : "dictionaries opened", start);
  return true;
}

// The decoded letters with one "'" between syllables.
std::string spelled_pinyin(KLDataOperate& data) {
  std::string letters = data.getImePingyin().value_or("");
  std::vector<int32_t> starts = data.getSplArray();
  if (starts.size() < 2) return tidyPinyin(letters);
  std::string out;
  for (size_t s = 0; s + 1 < starts.size(); ++s) {
    size_t b = std::min<size_t>(static_cast<size_t>(starts[s]), letters.size());
    size_t e = std::min<size_t>(static_cast<size_t>(starts[s + 1]), letters.size());
    std::string piece = letters.substr(b, e - b);
    while (!piece.empty() && piece.back() == '\'') piece.pop_back();
    if (!out.empty()) out += '\'';
    out += piece;
  }
  return tidyPinyin(out);
}

// The words as the keyboard lists them, numbered by their place in the list: stored words
// and English words come from outside the engine and have no engine index.
std::vector<Candidate> read_words(const pavona::KLCandidateList& list, size_t top) {
  std::vector<Candidate> out;
  for (size_t i = 0; i < list.size() && out.size() < top; ++i) {
    auto word = pavona::candidateWord(list[i]);
    if (!word || !word->hanzi()) continue;
    out.push_back({out.size(), *word->hanzi(), word->pinyin().value_or("")});
  }
  return out;
}

// One commit of the keyboard: its text and the spelled pinyin of the letters it takes.
struct Piece {
  std::string text;
  std::string pinyin;
};

// The letters as the keyboard commits them with the space key: the first candidate of the
// composition, then of the letters it left over, until none are left. A composition longer
// than the engine decodes takes more than one.
std::vector<Piece> sentence_pieces(const std::string& letters) {
  using pavona::QwertyComposition;
  auto engine = pavona::KLSearching::engine();
  QwertyComposition composition;
  composition.type(letters);
  std::vector<Piece> pieces;
  // Every commit takes at least one letter.
  while (!composition.empty() && pieces.size() < letters.size()) {
    const std::string typed = composition.letters();
    const QwertyComposition::SearchOutcome outcome = QwertyComposition::search(*engine, typed);
    composition.show(outcome);
    const QwertyComposition::Step step = composition.commitFirst(*engine);
    if (step.commits.empty()) break;
    const bool whole =
        outcome.decodedLength <= 0 || static_cast<size_t>(outcome.decodedLength) >= typed.size();
    pieces.push_back(
        {step.commits.front(), tidyPinyin(whole ? outcome.spelledPinyin : outcome.learnKey)});
  }
  KLDataOperate::getDataOperate()->resetSearch();
  return pieces;
}

void print_result(const std::string& input, const std::string& pinyin,
                  const std::vector<Candidate>& cands, bool nine_key, bool json,
                  nlohmann::json* all, const std::vector<Piece>& pieces = {}) {
  // A composition the keyboard commits in several pieces: each piece, then the whole.
  std::string whole;
  for (const Piece& piece : pieces) whole += piece.text;
  if (json) {
    nlohmann::json j;
    j["input"] = input;
    if (!nine_key) j["pinyin"] = pinyin;
    if (!nine_key) {
      j["sentence"] = whole;
      j["pieces"] = nlohmann::json::array();
      for (const Piece& piece : pieces)
        j["pieces"].push_back({{"text", piece.text}, {"pinyin", piece.pinyin}});
    }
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
  if (pieces.size() > 1) {
    for (const Piece& piece : pieces)
      std::cout << "  piece  " << piece.text << "  " << piece.pinyin << "\n";
    std::cout << "  sentence  " << whole << "\n";
  }
  if (cands.empty()) std::cout << "  (no candidates)\n";
  for (const Candidate& c : cands) {
    std::cout << "  " << c.index << "  " << c.text;
    if (nine_key) std::cout << "  " << c.pinyin;
    std::cout << "\n";
  }
}

int run_decode(const Options& opt, const std::vector<std::string>& inputs, bool digits) {
  for (const std::string& input : inputs) {
    if (auto why = digits ? whyNotKeypadDigits(input) : whyNotPinyin(input)) {
      std::cerr << (digits ? "pavona digits: " : "pavona decode: ") << *why << "\n";
      return kUsageError;
    }
  }
  if (!prepareHomeFolder(digits ? "digits" : "decode")) return kFailed;
  if (!open_engine()) return kFailed;
  auto data = KLDataOperate::getDataOperate();
  // The nine-key search loads the digit converter's syllable frequencies as it is made.
  std::unique_ptr<KLNineKeyAtomicSearch> nineKey;
  if (digits) nineKey = std::make_unique<KLNineKeyAtomicSearch>();
  nlohmann::json all = nlohmann::json::array();
  for (const std::string& input : inputs) {
    // Each list as the keyboard's panel shows it, from the same stores: the engine's words
    // (its user dictionary included) with the words learned on that panel in front.
    if (digits) {
      nineKey->resetSearch();
      auto list = pavona::KLUserDictOperate::insertUserDictionaryWordToKLWord(
          nineKey->searchNineKey(input, std::nullopt), input, std::nullopt);
      print_result(input, {}, read_words(*list, opt.top), true, opt.json, &all);
      continue;
    }
    data->resetSearch();
    // A first candidate longer than the engine decodes stops after its last whole word, and
    // the pieces say how the rest follows.
    data->searchUnit(input);
    std::string pinyin = spelled_pinyin(*data);
    const pavona::QwertyComposition::SearchOutcome shown =
        pavona::QwertyComposition::search(*pavona::KLSearching::engine(), input);
    const std::vector<Candidate> cands = read_words(*shown.list, opt.top);
    const std::vector<Piece> pieces = sentence_pieces(input);
    if (pieces.size() > 1) {
      pinyin.clear();
      for (const Piece& piece : pieces) pinyin += "'" + piece.pinyin;
      pinyin = tidyPinyin(pinyin);
    }
    print_result(input, pinyin, cands, false, opt.json, &all, pieces);
  }
  if (opt.json) std::cout << all.dump(2) << "\n";
  nineKey.reset();
  // Closing writes what was learned back to the user dictionary.
  data->closeDataOperate();
  return 0;
}

// Saves what the engine has learned so far; what cannot be written (a full disk) stays in
// memory for the next save, said once.
bool save_learning() { return KLEngineDecoder::saveLearned(); }

bool all_digits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// Interactive mode types as the 26-key panel does: the letters of a line are one composition,
// a number chooses from its list, and what the engine cannot take at once (past its syllable or
// letter limit) carries on as the next composition instead of being dropped.
int run_interactive(const Options& opt) {
  using pavona::QwertyComposition;
  if (!prepareHomeFolder("")) return kFailed;
  if (!open_engine()) return kFailed;
  auto data = KLDataOperate::getDataOperate();
  auto engine = pavona::KLSearching::engine();
  const bool tty = isatty(STDIN_FILENO) != 0;
  if (tty) {
    std::cout << "Type pinyin, then a candidate number to choose it; '-' undoes the choices,\n"
                 "an empty line clears the input, ':q' or Ctrl-D quits.\n";
  }
  QwertyComposition composition;
  pavona::KLCandidateListRef list;
  auto show = [&]() {
    std::cout << tidyPinyin(composition.spelled()) << "\n";
    for (const Candidate& c : read_words(*list, opt.top)) {
      std::cout << "  " << c.index << "  " << c.text << "\n";
    }
    std::cout << std::flush;  // a reader on a pipe sees each answer as it comes
  };
  auto search = [&]() {
    const std::string letters = composition.letters();
    list = composition.show(QwertyComposition::search(*engine, letters))
               .value_or(std::make_shared<pavona::KLCandidateList>());
  };
  pavona::tools::InputLines input;
  while (true) {
    if (tty) std::cout << "> " << std::flush;
    const std::optional<std::string> next = input.next();
    if (!next || *next == ":q") break;
    const std::string& line = *next;
    if (line.empty()) {
      data->resetSearch();
      composition.clear();
      list.reset();
      continue;
    }
    if (line == "-") {
      if (composition.empty()) continue;
      search();  // the same letters, nothing chosen
      show();
      continue;
    }
    if (all_digits(line) && !composition.empty()) {
      // The number of a word as read_words counts them: those with text.
      std::vector<size_t> shown;
      for (size_t i = 0; list && i < list->size(); ++i) {
        auto word = pavona::candidateWord((*list)[i]);
        if (word && word->hanzi()) shown.push_back(i);
      }
      size_t choice = 0;
      const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), choice);
      if (ec != std::errc() || choice >= shown.size()) {  // a number past every list too
        std::cout << "no candidate " << Log::escape(line) << "\n";
        continue;
      }
      auto word = pavona::candidateWord((*list)[shown[choice]]);
      const QwertyComposition::Step step =
          composition.choose(*engine, *word->hanzi(), word->position());
      if (step.bar == QwertyComposition::Step::Bar::kShow) {
        list = step.list;
        show();
        continue;
      }
      if (step.commits.empty()) continue;
      std::string sentence;
      for (const std::string& text : step.commits) sentence += text;
      // Written before the sentence is shown: closing the terminal (a hang-up, not ':q')
      // ends the program at once and must not lose what it learned.
      if (!save_learning()) return kFailed;
      std::cout << "= " << sentence << "\n" << std::flush;
      if (!step.search.empty()) {
        // The letters past the engine's window: the next composition.
        search();
        show();
      }
      continue;
    }
    // Neither a choice nor pinyin: said, and the composition stays as it was.
    if (auto why = whyNotPinyin(line)) {
      std::cout << *why << "\n" << std::flush;
      continue;
    }
    composition.clear();
    composition.type(line);
    search();
    show();
  }
  // Closing writes what was learned back to the user dictionary.
  data->closeDataOperate();
  return 0;
}

// The bundle folder the command line or $PAVONA_BUNDLE_DIR names, checked whole before any
// command runs: every command reads the shipped files from it, and a folder without them, or
// with one of another kind, would fail later in many lines or paint without pictures. False when it
// was said that the folder does not hold them.
bool useBundleFolder(const std::string& command) {
  std::string folder = pavona::tools::commonOptions().bundle;
  std::string named = "--bundle " + Log::escape(folder, Log::kWholePath);
  if (folder.empty()) {
    const char* variable = std::getenv("PAVONA_BUNDLE_DIR");
    if (variable == nullptr || *variable == '\0') return true;  // the build's own
    folder = variable;
    named = "PAVONA_BUNDLE_DIR=" + Log::escape(folder, Log::kWholePath);
  }
  if (auto why = pavona::tools::whyNotShippedData(folder, PAVONA_BUNDLE_DIR)) {
    std::cerr << command << ": " << named << " is not a folder of pavona's shipped data (" << *why
              << ")\n";
    return false;
  }
  Bundle::setMain(std::make_shared<Bundle>(fs::path(folder)));
  return true;
}

// Runs the command the line names; `command` is its name for messages ("pavona decode").
int runPavona(int argc, char** argv, std::string* command) {
  // Named, so that the help shows "pavona", not the path it was started from.
  CLI::App app{"Pavona, a Chinese pinyin input method", "pavona"};
  app.set_version_flag("--version", std::string("pavona ") + PAVONA_VERSION);
  app.require_subcommand(0, 1);
  Options opt;

  std::vector<std::string> letters;
  auto* decode = app.add_subcommand("decode", "Decode pinyin letters into ranked candidates");
  decode->add_option("letters", letters, "Pinyin letters, one input per argument, e.g. nihao")
      ->required();
  decode->add_option("--top", opt.top, "Candidates to print")->transform(pavona::tools::kCount);
  decode->add_flag("--json", opt.json, "Print JSON");

  std::vector<std::string> digit_inputs;
  auto* digits = app.add_subcommand("digits", "Decode keypad digits (2-9) into ranked candidates");
  digits
      ->add_option("digits", digit_inputs, "Keypad digits 2-9, one input per argument, e.g. 64426")
      ->required();
  digits->add_option("--top", opt.top, "Candidates to print")->transform(pavona::tools::kCount);
  digits->add_flag("--json", opt.json, "Print JSON");

  auto* shot = pavona::tools::addShotCommand(app);
  auto* sim = pavona::tools::addSimCommand(app);
  auto* appCommand = pavona::tools::addAppCommand(app);
  // Each command takes these too, and lists them in its help.
  pavona::tools::addCommonOptions(app);
  // Set after the commands are made: a command made after it would end its help with it too.
  app.footer(
      "Without a command, pavona is interactive: type pinyin, then a candidate's number\n"
      "to choose it (:q quits).\n\n"
      "Exit status: 0 done; 1 a failure while running (a file that cannot be written, a\n"
      "home folder that cannot be used, a script step that finds nothing); 2 a usage error (a\n"
      "command, option or argument that cannot be taken as given, said in one line).");

  const auto parsed = pavona::tools::parseCommandLine(app, argc, argv);
  *command = pavona::tools::commandName(app);
  if (parsed) return *parsed;
  if (auto error = pavona::tools::applyLogOptions()) Log::warning("pavona", *error);
  const std::string& home = pavona::tools::commonOptions().home;
  if (!home.empty()) FileManager::setHomeDirectory(home);
  if (!useBundleFolder(*command)) return kUsageError;
  if (shot->parsed()) return pavona::tools::runShotCommand();
  if (sim->parsed()) return pavona::tools::runSimCommand();
  if (appCommand->parsed()) return pavona::tools::runAppCommand();
  if (decode->parsed()) return run_decode(opt, letters, false);
  if (digits->parsed()) return run_decode(opt, digit_inputs, true);
  return run_interactive(opt);
}

// PAVONA_STOP_AT="<file>:<step>" (e.g. "usr_dict.dat:merged"): the program stops itself
// (SIGSTOP) the first time a save of that file reaches that step, holding what it holds there,
// so that the end-to-end tests can let other programs write the same file and then let it go.
void stopAtNamedSaveStep() {
  const char* named = std::getenv("PAVONA_STOP_AT");
  if (named == nullptr || *named == '\0') return;
  static std::atomic<bool> stopped{false};
  pavona::platform::SaveSteps::setHook(
      [wanted = std::string(named)](std::string_view file, std::string_view step) {
        if (wanted.size() == file.size() + 1 + step.size() && wanted.starts_with(file) &&
            wanted[file.size()] == ':' && wanted.ends_with(step) && !stopped.exchange(true)) {
          ::raise(SIGSTOP);
        }
      });
}

}  // namespace

int main(int argc, char** argv) {
  using pavona::platform::Termination;
  stopAtNamedSaveStep();
  // Before any file is opened, the signals' pipe included.
  pavona::tools::takeStandardStreams();
  // Before any thread starts: SIGTERM and SIGINT end the command, which then ends in order.
  Termination::install();
  std::string command = "pavona";
  int status = runPavona(argc, argv, &command);
  // What is written from here shares one bounded wait for a lock a stopped program holds;
  // what it cannot write goes into the journals.
  pavona::platform::HomeLock::ending();
  // The command's objects are gone, and with them the work they owned; what the queues still
  // hold (settings and learned words being written) ends before any static goes, and the
  // network is not waited for.
  pavona::platform::DispatchQueue::closeAll();
  // The learned sentences are written now, not while the statics go: a signal that comes
  // meanwhile still sets the status below.
  pavona::KLEngineDecoder::shutdown();
  // Results that did not reach their reader are a failure, said like any other.
  // A reader that closed the pipe early wanted no more: nothing is said, and the status is
  // that of SIGPIPE (set below), as a shell's pipeline expects.
  if (const int error = pavona::tools::finishResults(); error != 0 && error != EPIPE) {
    std::cerr << command << ": cannot write the results: "
              << (error == EBADF ? "standard output is closed" : std::strerror(error)) << "\n";
    if (status == 0) status = kFailed;
  }
  if (const int signal = Termination::settle(); signal != 0) status = 128 + signal;
  return status;
}
