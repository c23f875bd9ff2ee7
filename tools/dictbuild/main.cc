// dictbuild: writes the system dictionary "dict_pinyin.dat" from the lexicon
// and the frozen spelling list, the archive that ships it, and the empty
// user dictionary seed.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/GeneratedFiles.h"
#include "tools/dictbuild/DictBuilder.h"

namespace {

std::string_view as_text(const std::vector<unsigned char>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Builds the engine's dictionary files"};
  std::string lexicon;
  std::string spellings;
  std::string written;
  std::string dict_out;
  std::string zip_out;
  std::string seed_out;
  bool quiet = false;
  app.add_option("--lexicon", lexicon, "word<TAB>syllables<TAB>count lines");
  app.add_option("--spellings", spellings, "the frozen spelling list");
  app.add_option("--written", written, "written-text counts of the lifted lexicon entries");
  app.add_option("--dict", dict_out, "where to write dict_pinyin.dat");
  app.add_option("--zip", zip_out, "where to write the archive holding dict_pinyin.dat");
  app.add_option("--user-seed", seed_out, "where to write the empty usr_dict.dat");
  app.add_flag("--quiet", quiet, "print nothing on success");
  CLI11_PARSE(app, argc, argv);

  std::string error;
  pavona::tools::GeneratedFiles outputs;
  if (!seed_out.empty() &&
      !outputs.write(seed_out, as_text(pavona::tools::user_dict_seed()), &error)) {
    std::fprintf(stderr, "dictbuild: %s\n", error.c_str());
    return 1;
  }
  if (dict_out.empty()) {
    if (outputs.commit(&error)) return 0;
    std::fprintf(stderr, "dictbuild: %s\n", error.c_str());
    return 1;
  }
  if (lexicon.empty() || spellings.empty()) {
    std::fprintf(stderr, "dictbuild: --dict needs --lexicon and --spellings\n");
    return 2;
  }

  pavona::tools::DictBuilder builder;
  std::vector<unsigned char> bytes;
  // The dictionary is checked as written, before it or its archive takes the place of the old.
  if (!builder.load_spellings(spellings, &error) || !builder.load_lexicon(lexicon, &error) ||
      (!written.empty() && !builder.load_written_counts(written, &error)) ||
      !builder.build(&bytes, &error) || !outputs.write(dict_out, as_text(bytes), &error) ||
      !pavona::tools::verify_dict(outputs.temporary(dict_out).string(), &error) ||
      (!zip_out.empty() && !pavona::tools::write_zip(outputs.temporary(zip_out).string(),
                                                     "dict_pinyin.dat", bytes, &error)) ||
      !outputs.commit(&error)) {
    std::fprintf(stderr, "dictbuild: %s\n", error.c_str());
    return 1;
  }
  // The figures go to standard output on purpose: they are the build's result for a person
  // (and the build passes --quiet); failures go to standard error.
  if (!quiet) {
    const auto& s = builder.stats();
    std::printf(
        "dictbuild: %zu lemmas, %zu readings indexed, %zu bytes; dropped: %zu bad lines, "
        "%zu unknown syllables, %zu over the reading budget, %zu over a node's capacity, "
        "%zu over the id range\n",
        s.lemmas, s.indexed_readings, bytes.size(), s.bad_lines, s.unknown_spelling,
        s.over_reading_budget, s.over_node_capacity, s.over_id_range);
  }
  return 0;
}
