// The pavona command-line program: the engine and data layer without a phone.
#include <CLI/CLI.hpp>

#include <iostream>

int main(int argc, char** argv) {
  CLI::App app{"Pavona, a Chinese pinyin input method"};
  app.set_version_flag("--version", std::string("pavona ") + PAVONA_VERSION);
  CLI11_PARSE(app, argc, argv);
  std::cout << "pavona " << PAVONA_VERSION << "\n"
            << "A Chinese pinyin input method: engine, data layer and keyboard.\n"
            << "Commands arrive as the engine is built; run with --help to list them.\n";
  return 0;
}
