// exprdata: builds the expression list seeds and the dot-matrix font into the bundle folder.
//   exprdata emoji EMOJI_TEST ANNOTATIONS DERIVED OUT
//   exprdata text-pictures TABLE OUT
//   exprdata emoji-strings TABLE EMOJI_TEST OUT
//   exprdata emoji-words TABLE EMOJI_TEST ANNOTATIONS DERIVED OUT
//   exprdata hzk12 FONT OUT
//   exprdata show-hzk12 HZK TEXT     (prints the glyphs of TEXT, to look at them)
#include <iostream>
#include <stdexcept>

#include <CLI/CLI.hpp>
#include <iconv.h>

#include "platform/FileManager.h"
#include "platform/PropertyList.h"
#include "platform/Utf.h"
#include "tools/GeneratedFiles.h"
#include "tools/exprdata/ExpressionDataBuilder.h"
#include "tools/exprdata/Hzk12Builder.h"

namespace {

using pavona::platform::FileManager;
using pavona::platform::PlistValue;
using pavona::platform::PropertyList;
namespace tools = pavona::tools;

// A read failure becomes an exception naming the path, and main's handler reports it.
std::string readAll(const std::string& path) {
  auto bytes = FileManager::contentsAtPath(path);
  if (!bytes) throw std::runtime_error("cannot read " + path);
  return *bytes;
}

// Each output is written and then committed at once; commit runs only if the write succeeded, and
// either failure's message is thrown.
void writeOutput(tools::GeneratedFiles& outputs, const std::string& path,
                 const std::string& bytes) {
  std::string error;
  if (!outputs.write(path, bytes, &error) || !outputs.commit(&error))
    throw std::runtime_error(error);
}

void writePlist(tools::GeneratedFiles& outputs, const std::string& path, const PlistValue& value,
                const std::string& error) {
  // A builder's error is reported before anything is serialised or written.
  if (!error.empty()) throw std::runtime_error(error);
  const std::string bytes = PropertyList::serialize(value);
  // An empty serialisation is taken as failure, so no empty plist is ever written.
  if (bytes.empty()) throw std::runtime_error("cannot serialise " + path);
  writeOutput(outputs, path, bytes);
}

// `columns` is handed to the parser as the row width. A table that parses but has no rows is also
// an error.
std::vector<tools::ExpressionRow> tableAt(const std::string& path, size_t columns) {
  auto table = tools::parseExpressionTable(readAll(path), columns);
  if (!table.error.empty()) throw std::runtime_error(path + ": " + table.error);
  if (table.rows.empty()) throw std::runtime_error(path + " holds no items");
  return table.rows;
}

std::vector<tools::EmojiEntry> emojiAt(const std::string& path) {
  auto emoji = tools::parseEmojiTest(readAll(path));
  // An emoji-test file with no fully-qualified lines is refused.
  if (emoji.empty()) throw std::runtime_error(path + " holds no emoji");
  return emoji;
}

std::map<std::string, std::string> namesAt(const std::string& annotations,
                                           const std::string& derived) {
  auto names = tools::parseCldrAnnotations(readAll(annotations));
  // emplace never overwrites, so a name from the annotations file wins over the derived file's
  // name for the same emoji.
  for (auto& [emoji, name] : tools::parseCldrAnnotations(readAll(derived))) {
    names.emplace(emoji, name);
  }
  // Only the merged map is checked, so either file alone may be empty.
  if (names.empty()) throw std::runtime_error(annotations + " holds no names");
  return names;
}

// The two GB2312 bytes of a UTF-8 character, or none.
std::optional<std::pair<int, int>> gbBytes(const std::string& character) {
  // This undoes gb2312Character: the two output bytes minus 0xA0 give zone and position.
  iconv_t cd = iconv_open("GB2312", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string in = character;
  char out[8] = {};
  char* inp = in.data();
  char* outp = out;
  size_t inLeft = in.size(), outLeft = sizeof out;
  size_t done = iconv(cd, &inp, &inLeft, &outp, &outLeft);
  iconv_close(cd);
  // Exactly two output bytes are required, so ASCII, which GB2312 encodes in one byte, gets no
  // place.
  if (done == static_cast<size_t>(-1) || sizeof out - outLeft != 2) return std::nullopt;
  return std::pair{static_cast<unsigned char>(out[0]) - 0xA0,
                   static_cast<unsigned char>(out[1]) - 0xA0};
}

// Prints each code point of `text` on its own line, then its 12 rows as "##" for a set dot and
// ".." for a clear one. A character with no GB2312 place prints only its own line.
void showGlyphs(const std::string& table, const std::string& text) {
  for (const std::string& character : pavona::platform::Utf::codePoints(text)) {
    auto place = gbBytes(character);
    std::cout << character << "\n";
    if (!place) continue;
    // Same place layout as buildHzk12, with 94 places a zone and 24 bytes a glyph written out.
    size_t offset = static_cast<size_t>((place->first - 1) * 94 + place->second - 1) * 24;
    // A table file too short for this place prints no rows for it.
    if (offset + 24 > table.size()) continue;
    for (int row = 0; row < 12; ++row) {
      auto hi = static_cast<unsigned char>(table[offset + 2 * row]);
      auto lo = static_cast<unsigned char>(table[offset + 2 * row + 1]);
      for (int column = 0; column < 12; ++column) {
        // Columns 8 to 11 come from the high four bits of the row's second byte, matching
        // packGlyph.
        bool on = column < 8 ? hi & (0x80 >> column) : lo & (0x80 >> (column - 8));
        std::cout << (on ? "##" : "..");
      }
      std::cout << "\n";
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Builds the expression list seeds and the dot-matrix font"};
  // Without a subcommand, parsing fails and nothing is built.
  app.require_subcommand(1);
  std::string table, emojiTest, annotations, derived, font, text, out;

  auto* emoji = app.add_subcommand("emoji", "Emoji_New.plist");
  emoji->add_option("emoji-test", emojiTest)->required();
  emoji->add_option("annotations", annotations)->required();
  emoji->add_option("derived", derived)->required();
  emoji->add_option("out", out)->required();
  auto* pictures = app.add_subcommand("text-pictures", "EmojiImage_New.plist");
  pictures->add_option("table", table)->required();
  pictures->add_option("out", out)->required();
  auto* strings = app.add_subcommand("emoji-strings", "EmojiString_New.plist");
  strings->add_option("table", table)->required();
  strings->add_option("emoji-test", emojiTest)->required();
  strings->add_option("out", out)->required();
  auto* words = app.add_subcommand("emoji-words", "EmojiWord_New.plist");
  words->add_option("table", table)->required();
  words->add_option("emoji-test", emojiTest)->required();
  words->add_option("annotations", annotations)->required();
  words->add_option("derived", derived)->required();
  words->add_option("out", out)->required();
  auto* hzk = app.add_subcommand("hzk12", "HZK12 from an outline font");
  hzk->add_option("font", font)->required();
  hzk->add_option("out", out)->required();
  auto* show = app.add_subcommand("show-hzk12", "prints glyphs of a dot-matrix table");
  // show-hzk12 stores its table path in `font`, which the show branch below reads.
  show->add_option("table", font)->required();
  show->add_option("text", text)->required();
  // On a parse error or a help request, this macro returns from main with CLI11's exit code.
  CLI11_PARSE(app, argc, argv);

  try {
    tools::GeneratedFiles outputs;
    // buildEmojiList takes no error pointer, so for that subcommand `error` stays empty and
    // writePlist checks only the serialisation.
    std::string error;
    if (*emoji) {
      writePlist(outputs, out,
                 tools::buildEmojiList(emojiAt(emojiTest), namesAt(annotations, derived)), error);
    } else if (*pictures) {
      // Text pictures and emoji words read five columns; emoji strings read six, the sixth being
      // the caption.
      auto value = tools::buildTextPictures(tableAt(table, 5), &error);
      writePlist(outputs, out, value, error);
    } else if (*strings) {
      auto value = tools::buildEmojiStrings(tableAt(table, 6), emojiAt(emojiTest), &error);
      writePlist(outputs, out, value, error);
    } else if (*words) {
      auto value = tools::buildEmojiWords(tableAt(table, 5), emojiAt(emojiTest),
                                          namesAt(annotations, derived), &error);
      writePlist(outputs, out, value, error);
    } else if (*hzk) {
      auto rasterizer = tools::FontRasterizer::open(font, &error);
      if (!rasterizer) throw std::runtime_error(error);
      // The lambda holds `rasterizer` by reference, which lives until this branch ends, past the
      // whole buildHzk12 call.
      auto bytes = tools::buildHzk12([&](char32_t c) { return rasterizer->draw(c); });
      writeOutput(outputs, out, bytes);
    } else if (*show) {
      showGlyphs(readAll(font), text);
    }
  } catch (const std::exception& e) {
    std::cerr << "exprdata: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
