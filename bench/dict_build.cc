// Prints the system dictionary's build time, file size, load time and the
// resident memory the load adds, for the shipped lexicon.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/dicttrie.h"
#include "tools/dictbuild/DictBuilder.h"

namespace {

// Scans /proc/self/status a token at a time and returns the number after the VmRSS: key, in KiB,
// or -1 when no such line is found.
long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
    // Skips the rest of a line whose first token is not the key, so its values are never taken for
    // keys.
    status.ignore(1 << 12, '\n');
  }
  return -1;
}

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

// Loads in a fresh process so that the builder's memory does not hide the
// loader's.
int load_and_report(const char* path) {
  // Read before the trie exists, so the difference printed below is what constructing and loading
  // it added.
  const long rss_before = resident_kib();
  pavona::engine::DictTrie dict;
  const auto load_start = std::chrono::steady_clock::now();
  const bool loaded =
      dict.load_dict(path, pavona::engine::kSysDictIdStart, pavona::engine::kSysDictIdEnd);
  const double load_ms = ms_since(load_start);
  const long rss_after = resident_kib();
  if (!loaded) {
    std::fprintf(stderr, "dict_build: the engine does not load %s\n", path);
    return 1;
  }
  std::printf("load time            %.2f ms\n", load_ms);
  std::printf("resident after load  %ld KiB (the load added %ld KiB)\n", rss_after,
              rss_after - rss_before);
  return 0;
}

int main(int argc, char** argv) {
  // The child mode that main starts below through std::system with the built file's path.
  if (argc == 3 && std::string(argv[1]) == "--load") return load_and_report(argv[2]);

  const std::string root = PAVONA_SOURCE_DIR;
  const std::string lexicon = root + "/resources/lexicon/lexicon.tsv";
  const std::string spellings = root + "/resources/dict/spellings.txt";
  const std::string out =
      (std::filesystem::temp_directory_path() / "pavona-bench-dict_pinyin.dat").string();

  std::string error;
  std::vector<unsigned char> bytes;
  pavona::tools::DictBuilder builder;
  const auto build_start = std::chrono::steady_clock::now();
  // The steps stop at the first failure, whose message is left in error.
  if (!builder.load_spellings(spellings, &error) || !builder.load_lexicon(lexicon, &error) ||
      !builder.build(&bytes, &error) || !pavona::tools::write_file(out, bytes, &error)) {
    std::fprintf(stderr, "dict_build: %s\n", error.c_str());
    return 1;
  }
  // The time covers reading both inputs, building and writing the file.
  const double build_ms = ms_since(build_start);
  std::printf("lexicon lines        %zu\n", builder.stats().lexicon_lines);
  std::printf("lemmas               %zu\n", builder.stats().lemmas);
  std::printf("build time           %.1f ms\n", build_ms);
  std::printf("file size            %zu bytes\n", bytes.size());
  // Flushed so these lines come out before any that the child process prints.
  std::fflush(stdout);

  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // The shell's status: anything but 0, the child's failed load included, makes this run exit 1.
  const int status = std::system(("'" + self + "' --load '" + out + "'").c_str());
  // Removed whatever the load's outcome.
  std::filesystem::remove(out);
  return status == 0 ? 0 : 1;
}
