// kbdata: builds the keyboard's shipped data files into the bundle folder.
//   kbdata pinyin-number OUT
//   kbdata en-word WORDS OUT
//   kbdata number-frequency LEXICON OUT [--counts COUNTS]
//   kbdata first-letter-cache LEXICON OUT
//   kbdata hanzi-tables CUSTOMARY READINGS PHRASES OUT
#include <fstream>
#include <iostream>

#include <CLI/CLI.hpp>

#include "platform/PropertyList.h"
#include "tools/GeneratedFiles.h"
#include "tools/kbdata/KeyboardDataBuilder.h"

namespace {

using pavona::platform::PlistValue;
using pavona::platform::PropertyList;

// Opens the file in binary mode, so the builders see its bytes exactly as stored; a file that
// cannot be opened becomes an exception that main reports as one stderr line.
std::ifstream openInput(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return in;
}

// An empty serialisation counts as a failure rather than a valid empty file. The bytes are handed
// to `outputs`, and its commit at the end of main must also succeed.
void writePlist(pavona::tools::GeneratedFiles& outputs, const std::string& path,
                const PlistValue& value, PropertyList::Format format) {
  const std::string bytes = PropertyList::serialize(value, format);
  std::string error;
  if (bytes.empty()) throw std::runtime_error("cannot serialise " + path);
  if (!outputs.write(path, bytes, &error)) throw std::runtime_error(error);
}

// Malformed lexicon lines are dropped and only counted here. A file with no usable line at all is
// an error, so a wrong or empty lexicon cannot produce an empty data file.
std::vector<pavona::tools::LexiconWord> lexiconAt(const std::string& path) {
  auto in = openInput(path);
  size_t skipped = 0;
  auto words = pavona::tools::readLexiconWords(in, &skipped);
  if (words.empty()) throw std::runtime_error(path + " holds no words");
  return words;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Builds the keyboard's shipped data files"};
  app.require_subcommand(1);
  // These are shared by every subcommand. require_subcommand(1) lets exactly one subcommand parse,
  // so each one fills in only the slots it declares.
  std::string in1, in2, in3, out;

  auto* pinyinNumber =
      app.add_subcommand("pinyin-number", "pinyin_number.plist from the syllable table");
  pinyinNumber->add_option("out", out)->required();
  auto* enWord = app.add_subcommand("en-word", "en_word.plist from the English word list");
  enWord->add_option("words", in1)->required();
  enWord->add_option("out", out)->required();
  auto* numberFrequency =
      app.add_subcommand("number-frequency", "number_frequency.db from the lexicon");
  numberFrequency->add_option("lexicon", in1)->required();
  numberFrequency->add_option("out", out)->required();
  // Optional, so `in2` stays empty unless it is given; the number-frequency branch tests for that.
  numberFrequency->add_option("--counts", in2,
                              "counts the spelling table takes instead of the lexicon's");
  auto* firstLetter =
      app.add_subcommand("first-letter-cache", "first_letter_cache from the lexicon");
  firstLetter->add_option("lexicon", in1)->required();
  firstLetter->add_option("out", out)->required();
  auto* hanzi = app.add_subcommand("hanzi-tables", "hanzi_pinyin.txt from the character readings");
  hanzi->add_option("customary", in1)->required();
  hanzi->add_option("readings", in2)->required();
  hanzi->add_option("phrases", in3)->required();
  hanzi->add_option("out", out)->required();
  // On a parse error or a help request this returns from main with CLI11's own exit code, before
  // any file is touched.
  CLI11_PARSE(app, argc, argv);

  try {
    using namespace pavona::tools;
    GeneratedFiles outputs;
    std::string error;
    if (*pinyinNumber) {
      writePlist(outputs, out, buildPinyinNumbers(), PropertyList::Format::Xml);
    } else if (*enWord) {
      auto in = openInput(in1);
      writePlist(outputs, out, buildEnglishWords(in), PropertyList::Format::Binary);
    } else if (*numberFrequency) {
      auto lexicon = lexiconAt(in1);
      if (!in2.empty()) {
        auto counts = openInput(in2);
        // Counts are taken from the second file only for entries whose word and pinyin both match.
        // Its malformed lines are skipped without being counted.
        lexicon = withCounts(std::move(lexicon), readLexiconWords(counts));
      }
      // The database is written at the path `outputs.temporary(out)` gives rather than at `out`
      // itself, and the shared commit below still has to succeed.
      if (!writeNumberFrequencyDb(outputs.temporary(out), buildNumberFrequencyRows(lexicon),
                                  &error))
        throw std::runtime_error(out + ": " + error);
    } else if (*firstLetter) {
      writePlist(outputs, out, buildFirstLetterCache(lexiconAt(in1)), PropertyList::Format::Binary);
    } else if (*hanzi) {
      auto customary = openInput(in1);
      auto readings = openInput(in2);
      auto phrases = openInput(in3);
      if (!outputs.write(out, buildHanziTables(customary, readings, phrases), &error))
        throw std::runtime_error(error);
    }
    // The one commit runs for whichever branch wrote.
    if (!outputs.commit(&error)) throw std::runtime_error(error);
  } catch (const std::exception& e) {
    // Every builder, input or commit failure ends the same way: one "kbdata: " line on stderr and
    // exit code 1.
    std::cerr << "kbdata: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
