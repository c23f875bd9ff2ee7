// pinyinfreq LEXICON OUTPUT: writes the syllable frequency file.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "engine/digitpinyinconv.h"
#include "tools/GeneratedFiles.h"
#include "tools/pinyinfreq/PinyinFreqBuilder.h"

// Exit code 2 means wrong arguments, 1 means any read, build, check or write failure, and 0 means
// success.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: pinyinfreq LEXICON OUTPUT\n";
    return 2;
  }
  pavona::tools::GeneratedFiles outputs;
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "pinyinfreq: cannot read " << argv[1] << "\n";
    return 1;
  }
  const pavona::tools::LexiconReadResult lexicon = pavona::tools::readLexicon(in);
  if (!lexicon.error.empty()) {
    std::cerr << "pinyinfreq: " << argv[1] << ": " << lexicon.error << "\n";
    return 1;
  }
  const std::vector<uint8_t> image = pavona::tools::buildPinyinFreq(lexicon.entries);
  if (image.empty()) {
    std::cerr << "pinyinfreq: " << argv[1] << " gives no syllable pairs\n";
    return 1;
  }
  // The file must be what the converter accepts.
  pavona::engine::DigitPinyinConverter check;
  // The image is loaded by the converter itself before anything is written, so a rejected image
  // never reaches OUTPUT.
  if (!check.load_buffer(image.data(), image.size())) {
    std::cerr << "pinyinfreq: the converter rejects the output\n";
    return 1;
  }
  std::string error;
  // Both the write and the commit must succeed; either failure prints the message left in `error`.
  if (!outputs.write(argv[2], {reinterpret_cast<const char*>(image.data()), image.size()},
                     &error) ||
      !outputs.commit(&error)) {
    std::cerr << "pinyinfreq: " << error << "\n";
    return 1;
  }
  // Skipped words are not a failure and are reported only after a successful write.
  if (lexicon.skipped > 0) {
    std::cerr << "pinyinfreq: skipped " << lexicon.skipped << " words with unknown syllables\n";
  }
  return 0;
}
