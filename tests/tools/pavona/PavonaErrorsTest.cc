// Every fault a person meets on the command line is said in one line, `pavona COMMAND: …`, that
// says what is wrong and what to do, with nothing else printed and one exit status per kind: 2
// for a usage error, 1 for a failure while running; a read-only home that is installed already
// warns once and works. Run on the release program that ./test builds when there is one
// (PAVONA_ERRORS_PROGRAM), else on the test tree's.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/TemporaryHome.h"
#include "tests/tools/ShellRun.h"

namespace pavona {
namespace {

namespace fs = std::filesystem;

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The home folder a case runs with (as $PAVONA_HOME).
enum class Home {
  Fresh,              // not there yet
  File,               // a file in its place
  ReadOnlyEmpty,      // a folder the program may not write into, nothing installed
  ReadOnlyInstalled,  // the same after a run installed the data there
};

// What a case does to the one file of a bundle folder it names, `bundle`, whose other files
// are links to the build's.
enum class Damage {
  Cut,    // the file's first half
  Empty,  // no bytes
  // An archive, whole as an archive, in place of datfile.zip: its dictionary is
  GarbageDictionary,  // bytes that are no dictionary
  EmptyDictionary,    // no bytes
  NoDictionary,       // not there (another file is)
};

// A zip archive of one file, stored as it is.
std::string storedZip(const std::string& name, const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  crc = ~crc;
  auto le = [](std::uint64_t value, int width) {
    std::string out;
    for (int i = 0; i < width; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
    return out;
  };
  const std::string sizes = le(crc, 4) + le(bytes.size(), 4) + le(bytes.size(), 4);
  const std::string local = "PK\x03\x04" + le(20, 2) + le(0, 2) + le(0, 2) + le(0, 4) + sizes +
                            le(name.size(), 2) + le(0, 2) + name + bytes;
  const std::string central = "PK\x01\x02" + le(20, 2) + le(20, 2) + le(0, 2) + le(0, 2) +
                              le(0, 4) + sizes + le(name.size(), 2) + le(0, 2) + le(0, 2) +
                              le(0, 2) + le(0, 2) + le(0, 4) + le(0, 4) + name;
  const std::string end = "PK\x05\x06" + le(0, 2) + le(0, 2) + le(1, 2) + le(1, 2) +
                          le(central.size(), 4) + le(local.size(), 4) + le(0, 2);
  return local + central + end;
}

struct ErrorCase {
  const char* what;
  Home home;
  std::string environment;  // variables set for the program
  std::string arguments;    // as a shell reads them
  int status;               // the exit status; -1: any but 0
  std::string err;          // all it prints on stderr; {home} stands for the home folder
  std::string out;          // a part of its output
  std::string input = "";   // what it reads on stdin
  std::string file = "";    // the file of the bundle folder `bundle` to damage ("-": none)
  Damage how{};             // how
};

void PrintTo(const ErrorCase& c, std::ostream* out) {
  *out << c.what << ": pavona " << c.arguments;
}

const std::vector<ErrorCase>& errorCases() {
  const std::string another = "; give another with --home DIR\n";
  const std::string isFile = "the home folder {home} is a file, not a folder" + another;
  const std::string readOnly =
      "cannot write into the home folder {home} (Permission denied)" + another;
  const std::string noDisplay =
      "; type with a script:\n  pavona sim --script \"nihao pick:0\"   "
      "(pavona sim --help-script lists the steps)\n";
  static const std::vector<ErrorCase> cases = {
      {"home is a file", Home::File, "", "decode nihao", 1, "pavona decode: " + isFile, ""},
      {"home is a file", Home::File, "", "digits 64426", 1, "pavona digits: " + isFile, ""},
      {"home is a file", Home::File, "", "sim --script 'nihao pick:0'", 1, "pavona sim: " + isFile,
       ""},
      {"home is a file", Home::File, "", "app", 1, "pavona app: " + isFile, ""},
      {"home is a file", Home::File, "", "", 1, "pavona: " + isFile, ""},
      {"read-only home", Home::ReadOnlyEmpty, "", "decode nihao", 1, "pavona decode: " + readOnly,
       ""},
      {"read-only home", Home::ReadOnlyEmpty, "", "sim --script 'nihao pick:0'", 1,
       "pavona sim: " + readOnly, ""},
      {"read-only home", Home::ReadOnlyEmpty, "", "app", 1, "pavona app: " + readOnly, ""},
      {"read-only installed home", Home::ReadOnlyInstalled, "", "sim --script 'nihao pick:0'", 0,
       "pavona sim: the home folder {home} is read-only: learning and settings are off\n",
       "你好\n"},
      {"read-only installed home", Home::ReadOnlyInstalled, "", "app", 0,
       "pavona app: the home folder {home} is read-only: learning and settings are off\n",
       "== (a page without a title)\n"},
      // The window cannot open: the command was right, the machine has no display.
      {"no X server", Home::Fresh, "DISPLAY=:99", "sim", 1,
       "pavona sim: cannot open a window: no display at :99" + noDisplay, ""},
      {"no Wayland server", Home::Fresh, "WAYLAND_DISPLAY=wayland-9", "sim", 1,
       "pavona sim: cannot open a window: no display at wayland-9" + noDisplay, ""},
      {"no candidates asked for", Home::Fresh, "", "decode nihao --top 0", 2,
       "pavona decode: --top: a whole number from 1 to 1000000 is expected, not 0 (pavona decode "
       "--help)\n",
       ""},
      // More than any list: all of it.
      {"candidates past every list", Home::Fresh, "", "digits 64426 --top 1000000", 0, "",
       "  你好  ni'hao\n"},
      // Every numeric option takes a range, and a finite number; every path a name.
      {"a count past what it takes", Home::Fresh, "", "decode nihao --top 99999999999999999999", 2,
       "pavona decode: --top: a whole number from 1 to 1000000 is expected, not "
       "99999999999999999999 (pavona decode --help)\n",
       ""},
      // Ten, as it reads (not an octal eight): the tenth candidate is 9.
      {"a count with a leading zero", Home::Fresh, "", "decode nihao --top 010", 0, "", "\n  9  "},
      {"a count that is no whole number", Home::Fresh, "", "digits 64426 --top 1e3", 2,
       "pavona digits: --top: \"1e3\" is not a whole number (pavona digits --help)\n", ""},
      {"an empty home folder", Home::Fresh, "", "--home '' decode nihao", 2,
       "pavona decode: --home: a folder is expected, not an empty text (pavona decode --help)\n",
       ""},
      {"an empty home folder", Home::Fresh, "", "app --app-home ''", 2,
       "pavona app: --home: a folder is expected, not an empty text (pavona app --help)\n", ""},
      {"an empty bundle folder", Home::Fresh, "", "decode nihao --bundle ''", 2,
       "pavona decode: --bundle: a folder is expected, not an empty text (pavona decode --help)\n",
       ""},
      {"no pixels", Home::Fresh, "", "shot --scene candidates/bar-words -o x.png --scale 0", 2,
       "pavona shot: --scale: a number from 0.25 to 8 is expected, not 0 (pavona shot "
       "--help)\n",
       ""},
      {"fewer than no pixels", Home::Fresh, "",
       "shot --scene candidates/bar-words -o x.png --scale -1", 2,
       "pavona shot: --scale: a number from 0.25 to 8 is expected, not -1 (pavona shot "
       "--help)\n",
       ""},
      {"a scale that is no number", Home::Fresh, "",
       "shot --scene candidates/bar-words -o x.png --scale nan", 2,
       "pavona shot: --scale: a number from 0.25 to 8 is expected, not nan (pavona shot "
       "--help)\n",
       ""},
      {"a scale too large to paint", Home::Fresh, "",
       "shot --scene candidates/bar-words -o x.png --scale 100", 2,
       "pavona shot: --scale: a number from 0.25 to 8 is expected, not 100 (pavona shot "
       "--help)\n",
       ""},
      {"a scale too large to paint", Home::Fresh, "", "shot --all g --scale 1e9", 2,
       "pavona shot: --scale: a number from 0.25 to 8 is expected, not 1e9 (pavona shot "
       "--help)\n",
       ""},
      {"no pixels", Home::Fresh, "", "sim --scale 0", 2,
       "pavona sim: --scale: a number from 0.25 to 8 is expected, not 0 (pavona sim "
       "--help)\n",
       ""},
      {"an empty picture name", Home::Fresh, "", "shot --scene candidates/bar-words -o ''", 2,
       "pavona shot: --out: a PNG file is expected, not an empty text (pavona shot --help)\n", ""},
      {"an empty picture name", Home::Fresh, "", "sim --script nihao --shot ''", 2,
       "pavona sim: --shot: a PNG file is expected, not an empty text (pavona sim --help)\n", ""},
      {"an empty picture name", Home::Fresh, "", "app --shot ''", 2,
       "pavona app: --shot: a PNG file is expected, not an empty text (pavona app --help)\n", ""},
      {"an empty gallery folder", Home::Fresh, "", "shot --all ''", 2,
       "pavona shot: --all: a folder is expected, not an empty text (pavona shot --help)\n", ""},
      {"an empty URL", Home::Fresh, "", "app --url ''", 2,
       "pavona app: --url: a URL is expected, not an empty text (pavona app --help)\n", ""},
      {"a wait before the start", Home::Fresh, "", "app --wait -1", 2,
       "pavona app: --wait: a number from 0 to 3600 is expected, not -1 (pavona app --help)\n", ""},
      {"a wait that is no number", Home::Fresh, "", "app --wait nan", 2,
       "pavona app: --wait: a number from 0 to 3600 is expected, not nan (pavona app --help)\n",
       ""},
      // The end state of a script: without one there is nothing to paint.
      {"a picture of no script", Home::Fresh, "", "sim --shot x.png", 2,
       "pavona sim: --shot goes with --script: give --script too, or leave --shot out (pavona sim "
       "--help)\n",
       ""},
      {"hanzi to decode", Home::Fresh, "", "decode 你好", 2,
       "pavona decode: \"你好\" is not pinyin: type its letters a-z, e.g. nihao for 你好\n", ""},
      {"no letters to decode", Home::Fresh, "", "decode \"'\"", 2,
       "pavona decode: \"'\" is not pinyin: type its letters a-z, e.g. nihao for 你好\n", ""},
      {"a syllable mark first", Home::Fresh, "", "decode \"'ni'hao\"", 2,
       "pavona decode: \"'ni'hao\" is not pinyin: ' goes between syllables, e.g. ni'hao for 你好\n",
       ""},
      {"letters for digits", Home::Fresh, "", "digits nihao", 2,
       "pavona digits: \"nihao\" is not keypad digits: type the digits 2-9 of the letters (nihao "
       "is 64426)\n",
       ""},
      // 0 and 1 carry no letters.
      {"keys without letters", Home::Fresh, "", "digits 64426 0110", 2,
       "pavona digits: \"0110\" is not keypad digits: type the digits 2-9 of the letters (nihao "
       "is 64426)\n",
       ""},
      {"keys without letters", Home::Fresh, "", "digits 1", 2,
       "pavona digits: \"1\" is not keypad digits: type the digits 2-9 of the letters (nihao is "
       "64426)\n",
       ""},
      // The marks a person types between syllables are shown once.
      {"doubled syllable marks", Home::Fresh, "", "decode \"wo''xiang''\"", 0, "",
       "wo''xiang''  wo'xiang\n  0  我想\n"},
      {"an unknown command", Home::Fresh, "", "frobnicate", 2,
       "pavona: \"frobnicate\" is not a command; the commands are decode, digits, shot, sim and "
       "app (pavona --help)\n",
       ""},
      {"no letters", Home::Fresh, "", "decode", 2,
       "pavona decode: no letters given: pinyin letters, one input per argument, e.g. nihao "
       "(pavona decode --help)\n",
       ""},
      {"an empty script", Home::Fresh, "", "sim --script ''", 2,
       "pavona sim: the script is empty: give its steps, e.g. --script \"nihao pick:0\" "
       "(--help-script lists them)\n",
       ""},
      // Read whole before the keyboard starts: nothing runs, nothing is printed.
      {"a script that is not UTF-8", Home::Fresh, "",
       "sim --script 'ni\xff"
       "hao pick:0'",
       2, "pavona sim: the script is not UTF-8 text: byte 0xFF in step 1\n", ""},
      {"a step that finds nothing", Home::Fresh, "", "sim --script 'pick:0'", 1,
       "pavona sim: step 1: no candidates are shown\n", ""},
      // A point that does not read is the script's fault; one off the keyboard finds nothing.
      {"a point that is not one", Home::Fresh, "", "sim --script 'nihao tap:@abc'", 2,
       "pavona sim: step 2 \"tap:@abc\": a point of the keyboard is @X,Y, two "
       "numbers, e.g. @100,50\n",
       ""},
      {"a point that is not one", Home::Fresh, "", "sim --script 'swipe:@1,inf:left'", 2,
       "pavona sim: step 1 \"swipe:@1,inf:left\": a point of the keyboard is @X,Y, "
       "two numbers, e.g. @100,50\n",
       ""},
      {"a point off the keyboard", Home::Fresh, "", "sim --script 'tap:@9999,9999'", 1,
       "pavona sim: step 1: the point 9999,9999 is off the keyboard (0,0 to "
       "375,280)\n",
       ""},
      {"a point off the keyboard", Home::Fresh, "", "sim --script 'nihao double:@-5,-5'", 1,
       "pavona sim: step 2: the point -5,-5 is off the keyboard (0,0 to 375,280)\n", ""},
      {"a picture that cannot be written", Home::Fresh, "", "sim --script 'nihao shot:no/end.png'",
       1, "pavona sim: step 2: cannot write no/end.png: No such file or directory\n", ""},
      {"a picture that cannot be written", Home::Fresh, "",
       "sim --script 'nihao' --shot no/end.png", 1,
       "pavona sim: cannot write no/end.png: No such file or directory\n", ""},
      {"a scene painted where it cannot be written", Home::Fresh, "",
       "shot --scene candidates/bar-words -o no/bar.png", 1,
       "pavona shot: cannot write no/bar.png: No such file or directory\n", ""},
      {"a page painted where it cannot be written", Home::Fresh, "", "app --shot no/page.png", 1,
       "pavona app: cannot write no/page.png: No such file or directory\n", ""},
      // --all paints only the orientation asked for, as only the device and scene asked for.
      {"a gallery of one orientation", Home::Fresh, "",
       "shot --all g --scene candidates/bar-words --device iphone6 --landscape", 0, "",
       "g/index.html: 1 pictures\n"},
      {"a gallery of one orientation", Home::Fresh, "",
       "shot --all g --scene candidates/bar-words --device iphone6 --portrait", 0, "",
       "g/index.html: 1 pictures\n"},
      // A folder that cannot take the pictures is said once, before any is painted.
      {"a gallery where it cannot be written", Home::Fresh, "", "shot --all input/g", 1,
       "pavona shot: cannot create the folder input/g: Not a directory\n", ""},
      {"a shot of no scene", Home::Fresh, "", "shot -o x.png", 2,
       "pavona shot: which scene? give --scene NAME (pavona shot --list names them)\n", ""},
      {"a tap on nothing", Home::Fresh, "", "app --tap 没有这个", 1,
       "pavona app: nothing a finger can tap shows \"没有这个\"\n", ""},
      {"a bundle without data", Home::Fresh, "", "--bundle . sim --script 'nihao pick:0'", 2,
       "pavona sim: --bundle . is not a folder of pavona's shipped data (it has no datfile.zip)\n",
       ""},
      {"a bundle without data", Home::Fresh, "", "--bundle . app", 2,
       "pavona app: --bundle . is not a folder of pavona's shipped data (it has no datfile.zip)\n",
       ""},
      {"a bundle variable without data", Home::Fresh, "PAVONA_BUNDLE_DIR=/no/such/folder",
       "sim --script nihao", 2,
       "pavona sim: PAVONA_BUNDLE_DIR=/no/such/folder is not a folder of pavona's shipped data (it "
       "has no datfile.zip)\n",
       ""},
      // The bundle's files are judged whole before anything runs; one of links is whole.
      {"a bundle of links", Home::Fresh, "", "--bundle bundle decode nihao", 0, "",
       "nihao  ni'hao\n  0  你好\n", "", "-"},
      {"a bundle with an empty file", Home::Fresh, "", "--bundle bundle sim --script nihao", 2,
       "pavona sim: --bundle bundle is not a folder of pavona's shipped data (its "
       "pinyin_freq.dat is empty)\n",
       "", "", "pinyin_freq.dat", Damage::Empty},
      // The first-letter cache is copied but read by nothing: a bundle is whole without it.
      {"a bundle with its unread cache cut", Home::Fresh, "", "--bundle bundle decode nihao", 0, "",
       "nihao  ni'hao\n  0  你好\n", "", "first_letter_cache", Damage::Cut},
      // The dictionary the archive installs is judged as the engine judges it.
      {"an archive whose dictionary does not load", Home::Fresh, "", "--bundle bundle decode nihao",
       2,
       "pavona decode: --bundle bundle is not a folder of pavona's shipped data (its datfile.zip "
       "holds a dict_pinyin.dat that is not a dictionary)\n",
       "", "", "datfile.zip", Damage::GarbageDictionary},
      {"an archive with an empty dictionary", Home::Fresh, "", "--bundle bundle sim --script nihao",
       2,
       "pavona sim: --bundle bundle is not a folder of pavona's shipped data (its datfile.zip "
       "holds an empty dict_pinyin.dat)\n",
       "", "", "datfile.zip", Damage::EmptyDictionary},
      {"an archive without the dictionary", Home::Fresh, "", "--bundle bundle digits 64426", 2,
       "pavona digits: --bundle bundle is not a folder of pavona's shipped data (its datfile.zip "
       "holds no dict_pinyin.dat)\n",
       "", "", "datfile.zip", Damage::NoDictionary},
      // A home that cannot be used is said alike by every command, shot among them.
      {"home is a file", Home::File, "", "shot --scene candidates/bar-words -o x.png", 1,
       "pavona shot: " + isFile, ""},
      {"home is a file", Home::File, "", "shot --all g --scene candidates/bar-words", 1,
       "pavona shot: " + isFile, ""},
      {"home is a device", Home::Fresh, "", "--home /dev/null shot -s candidates/bar-words", 1,
       "pavona shot: the home folder /dev/null is a file, not a folder" + another, ""},
      {"home where no folder can be made", Home::Fresh, "",
       "--home /proc/pavona shot --all g --scene candidates/bar-words", 1,
       "pavona shot: cannot create the home folder /proc/pavona: No such file or directory" +
           another,
       ""},
      // Nothing names a home: the program does not make one up where others could reach it.
      {"no home named", Home::Fresh, "PAVONA_HOME= XDG_DATA_HOME= HOME=", "decode nihao", 1,
       "pavona decode: no home folder: PAVONA_HOME, XDG_DATA_HOME and HOME are all unset or "
       "empty; give one with --home DIR\n",
       ""},
      {"no home named", Home::Fresh,
       "PAVONA_HOME= XDG_DATA_HOME= HOME=", "shot --scene candidates/bar-words -o x.png", 1,
       "pavona shot: no home folder: PAVONA_HOME, XDG_DATA_HOME and HOME are all unset or empty; "
       "give one with --home DIR\n",
       ""},
      {"no home named but one given", Home::Fresh,
       "PAVONA_HOME= XDG_DATA_HOME= HOME=", "--home h decode nihao", 0, "", "nihao  ni'hao\n"},
      // What a way of running does not use is refused, not dropped.
      {"a picture name for a gallery", Home::Fresh, "", "shot --all g -o x.png", 2,
       "pavona shot: give --all or --out, not both (pavona shot --help)\n", ""},
      {"a gallery with the list", Home::Fresh, "", "shot --all g --list", 2,
       "pavona shot: give --list or --all, not both (pavona shot --help)\n", ""},
      {"a scene with the list", Home::Fresh, "", "shot --list --scene nonexistent", 2,
       "pavona shot: give --scene or --list, not both (pavona shot --help)\n", ""},
      {"a picture name with the list", Home::Fresh, "", "shot --list -o x.png", 2,
       "pavona shot: give --list or --out, not both (pavona shot --help)\n", ""},
      {"more after the version", Home::Fresh, "", "--version extra", 2,
       "pavona: --version is given alone: leave out \"extra\" (pavona --help)\n", ""},
      {"a turn to nowhere", Home::Fresh, "", "sim --script 'rotate:'", 2,
       "pavona sim: step 1 \"rotate:\": turns the device: rotate, rotate:landscape or "
       "rotate:portrait\n",
       ""},
      {"a URL that is none", Home::Fresh, "", "app --url 'not a url'", 2,
       "pavona app: --url: \"not a url\" is not a URL: give its scheme and the rest, e.g. "
       "https://example.org/ (pavona app --help)\n",
       ""},
      {"a scale too small to paint", Home::Fresh, "",
       "shot --scene candidates/bar-words -o x.png --scale 1e-320", 2,
       "pavona shot: --scale: a number from 0.25 to 8 is expected, not 1e-320 (pavona shot "
       "--help)\n",
       ""},
      {"a scale too small to paint", Home::Fresh, "", "sim --scale 0.1", 2,
       "pavona sim: --scale: a number from 0.25 to 8 is expected, not 0.1 (pavona sim --help)\n",
       ""},
      {"the smallest scale", Home::Fresh, "",
       "shot --scene candidates/bar-words -o x.png --scale 0.25", 0, "", "x.png\n"},
      {"an empty scene name", Home::Fresh, "", "shot --scene ''", 2,
       "pavona shot: no scene called \"\" (see --list)\n", ""},
      // Lines that are neither pinyin nor a choice are said and change nothing.
      {"interactive input that is not pinyin", Home::Fresh, "", "", 0, "",
       "\"你好\" is not pinyin: type its letters a-z, e.g. nihao for 你好\n\"abc123\" is not "
       "pinyin: "
       "type its letters a-z, e.g. nihao for 你好\nni'hao\n  0  你好\n",
       "你好\nabc123\nnihao\n"},
      {"interactive choice past every list", Home::Fresh, "", "", 0, "",
       "no candidate 99999999999999999999999\n= 你好\n", "nihao\n99999999999999999999999\n0\n"},
      // Results that cannot be written are a failure, said once.
      {"results into a full disk", Home::Fresh, "", "decode nihao >/dev/full", 1,
       "pavona decode: cannot write the results: No space left on device\n", ""},
      {"results into a closed output", Home::Fresh, "", "decode nihao >&-", 1,
       "pavona decode: cannot write the results: standard output is closed\n", ""},
      {"results into a full disk", Home::Fresh, "", "digits 64426 --json >/dev/full", 1,
       "pavona digits: cannot write the results: No space left on device\n", ""},
      {"results into a full disk", Home::Fresh, "", ">/dev/full", 1,
       "pavona: cannot write the results: No space left on device\n", "", "nihao\n0\n"},
      {"results into a full disk", Home::Fresh, "", "sim --script 'nihao pick:0' >/dev/full", 1,
       "pavona sim: cannot write the results: No space left on device\n", ""},
      {"results into a full disk", Home::Fresh, "", "shot --list >/dev/full", 1,
       "pavona shot: cannot write the results: No space left on device\n", ""},
      {"results into a closed output", Home::Fresh, "", "app >&-", 1,
       "pavona app: cannot write the results: standard output is closed\n", ""},
      {"results into a full disk", Home::Fresh, "", "--help >/dev/full", 1,
       "pavona: cannot write the results: No space left on device\n", ""},
      {"results into a full disk", Home::Fresh, "", "--version >/dev/full", 1,
       "pavona: cannot write the results: No space left on device\n", ""},
      {"results into a closed output", Home::Fresh, "", "sim --help-script >&-", 1,
       "pavona sim: cannot write the results: standard output is closed\n", ""},
      {"the help", Home::Fresh, "", "--help", 0, "", "\nUsage: pavona [OPTIONS] [SUBCOMMAND]\n"},
      {"the help", Home::Fresh, "", "--help", 0, "", "Without a command, pavona is interactive"},
      {"the help", Home::Fresh, "", "--help", 0, "",
       "Exit status: 0 done; 1 a failure while running"},
      {"a command's help", Home::Fresh, "", "decode --help", 0, "",
       "Decode pinyin letters into ranked candidates\nUsage: pavona decode [OPTIONS]"},
  };
  return cases;
}

// Every shipped file the program reads, and a picture, cut short: the bundle is refused before
// anything runs.
std::vector<ErrorCase> cutBundleCases() {
  std::vector<ErrorCase> all;
  for (const char* file :
       {"datfile.zip", "usr_dict.dat", "number_frequency.db", "user_word.sqlite",
        "user_symbol.sqlite", "pinyin_freq.dat", "pinyin_number.plist", "en_word.plist",
        "hanzi_pinyin.txt", "HZK12", "agreement.html", "Emoji_New.plist", "EmojiImage_New.plist",
        "EmojiString_New.plist", "EmojiWord_New.plist", "120_icon@2x.png"}) {
    all.push_back({"a bundle with a file cut short", Home::Fresh, "",
                   "--bundle bundle decode nihao", 2,
                   "pavona decode: --bundle bundle is not a folder of pavona's shipped data (its " +
                       std::string(file) + " is cut short)\n",
                   "", "", file});
  }
  return all;
}

// Runs the program as a person would, in a folder of its own with a home folder inside it.
class PavonaRun {
 public:
  using Run = testing_support::ShellRun;

  // The prefix that runs the program as an unprivileged user, for the read-only homes: root
  // writes into any folder. Empty when the tests are not run as root.
  static std::string unprivileged() {
    return geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  }

  // Whether that user can run the program at all (its build may lie in a private folder).
  static bool unprivilegedCanRun() {
    const std::string probe =
        unprivileged() + "'" + std::string(PAVONA_ERRORS_PROGRAM) + "' --version >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
  }

  // Makes the home of a case in `folder` and returns its path.
  static fs::path makeHome(Home kind, const fs::path& folder) {
    const fs::path home = folder / "home";
    switch (kind) {
      case Home::Fresh:
        break;
      case Home::File:
        std::ofstream(home) << "not a folder\n";
        break;
      case Home::ReadOnlyEmpty:
        fs::create_directories(home);
        break;
      case Home::ReadOnlyInstalled:
        run("", "--home '" + home.string() + "' sim --script 'nihao pick:0'", folder, home);
        break;
    }
    if (kind == Home::ReadOnlyEmpty || kind == Home::ReadOnlyInstalled) {
      for (const auto& entry : fs::recursive_directory_iterator(home))
        fs::permissions(entry.path(),
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
      fs::permissions(home, fs::perms::owner_write, fs::perm_options::remove);
    }
    return home;
  }

  // A bundle folder of links to the build's files, but for `damaged` (unless "-"): a copy
  // damaged as `damage` says.
  static void makeBundle(const fs::path& bundle, const std::string& damaged, Damage damage) {
    fs::create_directories(bundle);
    for (const auto& entry : fs::directory_iterator(PAVONA_BUNDLE_DIR)) {
      const fs::path link = bundle / entry.path().filename();
      if (entry.path().filename() != damaged) {
        fs::create_symlink(entry.path(), link);
        continue;
      }
      const std::string bytes = testing_support::fileText(entry.path());
      std::string damaged;
      switch (damage) {
        case Damage::Cut:
          damaged = bytes.substr(0, bytes.size() / 2);
          break;
        case Damage::Empty:
          break;
        case Damage::GarbageDictionary:
          damaged = storedZip("dict_pinyin.dat", std::string(4096, '\x5a'));
          break;
        case Damage::EmptyDictionary:
          damaged = storedZip("dict_pinyin.dat", "");
          break;
        case Damage::NoDictionary:
          damaged = storedZip("readme.txt", "not a dictionary\n");
          break;
      }
      std::ofstream(link, std::ios::binary) << damaged;
    }
  }

  // Gives the folder back to its owner, so that it goes with its contents.
  static void makeWritable(const fs::path& home) {
    if (fs::exists(home)) fs::permissions(home, fs::perms::owner_all, fs::perm_options::add);
    if (fs::is_directory(home)) {
      for (const auto& entry : fs::recursive_directory_iterator(home))
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
    }
  }

  // Runs the program in `folder` with `home` as $PAVONA_HOME, without a display, reading
  // `input` (nothing when empty); a program that hangs is stopped and fails its case.
  static Run run(const std::string& environment, const std::string& arguments,
                 const fs::path& folder, const fs::path& home, const std::string& as = "",
                 const std::string& input = "") {
    const fs::path stdinFile = folder / "input";
    std::ofstream(stdinFile) << input;
    const std::string command = "cd '" + folder.string() +
                                "' && (env -u DISPLAY -u WAYLAND_DISPLAY -u PAVONA_LOG " +
                                "-u PAVONA_BUNDLE_DIR PAVONA_HOME='" + home.string() + "' " +
                                environment + " " + as + "timeout 60 '" + PAVONA_ERRORS_PROGRAM +
                                "' " + arguments + " <'" + stdinFile.string() + "')";
    return testing_support::runShell(command, folder / "run");
  }
};

class PavonaErrorsTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(PavonaErrorsTest, EachFaultIsOneLineThatSaysWhatToDo) {
  const ErrorCase& c = GetParam();
  const bool readOnly = c.home == Home::ReadOnlyEmpty || c.home == Home::ReadOnlyInstalled;
  if (readOnly && !PavonaRun::unprivilegedCanRun())
    GTEST_SKIP() << "the program cannot be run unprivileged here, and a read-only home is "
                    "writable to root";
  SCOPED_TRACE(std::string(c.what) + ": pavona " + c.arguments);
  platform::TemporaryHome folder;  // the working folder of the case, the home inside it
  fs::permissions(folder.path(), fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::add);
  const fs::path home = PavonaRun::makeHome(c.home, folder.path());
  if (!c.file.empty()) PavonaRun::makeBundle(folder.path() / "bundle", c.file, c.how);
  const PavonaRun::Run result = PavonaRun::run(c.environment, c.arguments, folder.path(), home,
                                               readOnly ? PavonaRun::unprivileged() : "", c.input);
  std::string err = c.err;
  replaceAll(err, "{home}", home.string());
  EXPECT_EQ(result.status, c.status) << result.err;
  EXPECT_EQ(result.err, err);
  EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find(PAVONA_ERRORS_PROGRAM), std::string::npos) << result.out;
  // A usage error is found before anything runs: nothing is printed but the error.
  if (c.status == 2) {
    EXPECT_EQ(result.out, "");
  }
  // A simulator script whose step fails says its line and prints no results.
  if (c.status == 1 && c.arguments.starts_with("sim ") && c.err.starts_with("pavona sim: step")) {
    EXPECT_EQ(result.out, "");
  }
  PavonaRun::makeWritable(home);
}

std::string caseName(const testing::TestParamInfo<ErrorCase>& info) {
  std::string name = std::to_string(info.index) + "_";
  for (const char* c = info.param.what; *c != '\0'; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, PavonaErrorsTest, testing::ValuesIn(errorCases()), caseName);
INSTANTIATE_TEST_SUITE_P(CutBundles, PavonaErrorsTest, testing::ValuesIn(cutBundleCases()),
                         caseName);

// A reader that closes the pipe before the results come (here one that reads nothing) ends
// each command quietly with SIGPIPE's status, 141, after its orderly end.
TEST(PavonaPipeTest, AReaderThatLeavesEndsTheCommandQuietly) {
  platform::TemporaryHome folder;
  for (const std::string arguments :
       {"shot --list", "decode nihao --json", "sim --script 'nihao pick:0'", "--help"}) {
    SCOPED_TRACE(arguments);
    // The reader is gone long before the program, which starts for a moment, writes.
    const std::string command = "(cd '" + folder.path().string() +
                                "' && { env -u DISPLAY -u WAYLAND_DISPLAY -u PAVONA_LOG "
                                "PAVONA_HOME='" +
                                (folder.path() / "home").string() + "' '" + PAVONA_ERRORS_PROGRAM +
                                "' " + arguments + "; echo \"status $?\" >&2; } | true)";
    const testing_support::ShellRun run = testing_support::runShell(command, folder.path() / "run");
    EXPECT_EQ(run.err, "status 141\n");
  }
}

// What stands at the names the program probes its home with (a folder, a file) says nothing
// about the home: the probe takes another name, and the home is used as writable, not read as
// read-only. The shell's pid is the program's after exec.
TEST(PavonaHomeProbeTest, WhatStandsAtTheProbesNamesDoesNotMakeTheHomeReadOnly) {
  platform::TemporaryHome folder;
  const std::string home = (folder.path() / "home").string();
  std::filesystem::create_directories(home);
  const std::string command = "cd '" + folder.path().string() + "' && H='" + home +
                              "' sh -c 'mkdir \"$H/.pavona-write-check-$$\"; "
                              "echo x > \"$H/.pavona-write-check-$$.1\"; "
                              "exec env -u PAVONA_LOG \"$0\" --home \"$H\" decode nihao' '" +
                              std::string(PAVONA_ERRORS_PROGRAM) + "'";
  const testing_support::ShellRun run = testing_support::runShell(command, folder.path() / "run");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("read-only"), std::string::npos) << run.err;
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(home) / "Documents" / "usr_dict.dat"));
}

// Every command with every kind of argument it cannot take: each is a usage error (2), said
// in one line in the program's own words, `pavona COMMAND: … (pavona COMMAND --help)`, before
// anything runs.
struct Command {
  std::string name;      // empty: the program itself (interactive)
  std::string valid;     // arguments that run it (and would, but for the fault)
  std::string badValue;  // an option given a value it does not take
};

const std::vector<Command>& commands() {
  static const std::vector<Command> all = {
      {"", "", "--verbose=maybe"},
      {"decode", "nihao", "--top x"},
      {"digits", "64426", "--top 2.5"},
      {"shot", "--scene candidates/bar-words -o bar.png", "--device nokia"},
      {"sim", "--script nihao", "--scale wide"},
      {"app", "", "--wait soon"},
  };
  return all;
}

struct BadArguments {
  const char* what;
  std::string arguments;  // added to the command's valid ones
  std::string says;       // a part of the message
  bool parser = true;     // found by the argument parser (which names the help)
};

TEST(PavonaUsageErrorsTest, EveryCommandRefusesEveryKindOfBadArgumentInOneLine) {
  platform::TemporaryHome folder;
  for (const Command& command : commands()) {
    const std::string prefix = command.name.empty() ? "pavona" : "pavona " + command.name;
    const std::vector<BadArguments> kinds = {
        {"an unknown option", "--frobnicate", "\"--frobnicate\" is not an option"},
        {"an unknown short option", "-q", "\"-q\" is not an option"},
        {"an option without its value", "--home", "--home needs a value"},
        {"an option given twice", "--bundle a --bundle b", "--bundle is given more than once"},
        {"a value it does not take", command.badValue,
         "\"" + command.badValue.substr(command.badValue.find_first_of(" =") + 1) + "\""},
        {"a bundle without the data", "--bundle .",
         "--bundle . is not a folder of pavona's "
         "shipped data",
         false},
        {"another command after it", command.name.empty() ? "frobnicate" : "sim",
         command.name.empty() ? "is not a command" : "is not an option or argument"},
    };
    for (const BadArguments& kind : kinds) {
      // decode and digits take any word as input, and decode reads "sim" as pinyin.
      if (std::string(kind.what) == "another command after it" &&
          (command.name == "decode" || command.name == "digits"))
        continue;
      const std::string arguments = command.name + " " + command.valid + " " + kind.arguments;
      SCOPED_TRACE(std::string(kind.what) + ": pavona " + arguments);
      const PavonaRun::Run run =
          PavonaRun::run("", arguments, folder.path(), folder.path() / "home");
      EXPECT_EQ(run.status, 2) << run.err;
      EXPECT_EQ(run.out, "");
      EXPECT_TRUE(run.err.starts_with(prefix + ": ")) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_NE(run.err.find(kind.says), std::string::npos) << run.err;
      if (kind.parser) {
        EXPECT_TRUE(run.err.ends_with(" (" + prefix + " --help)\n")) << run.err;
      }
      // The parser's own wording stays out.
      for (const char* theirs :
           {"The following", "At Most", "required but", "Could not", " not in {"})
        EXPECT_EQ(run.err.find(theirs), std::string::npos) << run.err;
    }
    // $PAVONA_BUNDLE_DIR gets the check --bundle gets.
    const PavonaRun::Run run =
        PavonaRun::run("PAVONA_BUNDLE_DIR=/no/such/folder", command.name + " " + command.valid,
                       folder.path(), folder.path() / "home");
    EXPECT_EQ(run.status, 2) << command.name << ": " << run.err;
    EXPECT_EQ(run.err, prefix +
                           ": PAVONA_BUNDLE_DIR=/no/such/folder is not a folder of pavona's "
                           "shipped data (it has no datfile.zip)\n");
  }
}

// Each command's help lists the options every command takes, and ends with its own text: what
// the program as a whole does without a command belongs to the program's help alone.
TEST(PavonaUsageErrorsTest, EachCommandsHelpListsTheCommonOptionsAndNotTheProgramsFooter) {
  platform::TemporaryHome folder;
  for (const Command& command : commands()) {
    const PavonaRun::Run run =
        PavonaRun::run("", command.name + " --help", folder.path(), folder.path() / "home");
    SCOPED_TRACE(command.name);
    EXPECT_EQ(run.status, 0);
    for (const char* option : {"\n  --home", "\n  --bundle TEXT ", "\n  -v,--verbose "})
      EXPECT_NE(run.out.find(option), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Exit status") != std::string::npos, command.name.empty()) << run.out;
    EXPECT_EQ(run.out.find("Without a command") != std::string::npos, command.name.empty())
        << run.out;
  }
}

}  // namespace
}  // namespace pavona
