// Runs a shell command line as a person would at a terminal, without input, and keeps what it
// printed on each stream apart: the command-line tests read both, and an exit code.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>

namespace pavona::testing_support {

struct ShellRun {
  int status = -1;  // the exit code; -1 when the command did not exit by itself
  std::string out;
  std::string err;
};

// What a file holds; nothing if it cannot be read (a /proc file of a process that has just
// gone fails in the middle of the read). Read in blocks: a character at a time, a home's
// 17-MB dictionary took seconds under the sanitizers, and minutes on a busy machine.
inline std::string fileText(const std::filesystem::path& path) {
  try {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    std::string block(1 << 16, '\0');
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
      text.append(block.data(), static_cast<std::size_t>(in.gcount()));
    }
    return text;
  } catch (const std::exception&) {
    return {};
  }
}

// `command` runs with no input; its streams go through two files named after `scratch` (a path
// whose folder exists), removed afterwards.
inline ShellRun runShell(const std::string& command, const std::filesystem::path& scratch) {
  const std::filesystem::path out = scratch.string() + ".out";
  const std::filesystem::path err = scratch.string() + ".err";
  const std::string line = command + " </dev/null >'" + out.string() + "' 2>'" + err.string() + "'";
  const int status = std::system(line.c_str());
  ShellRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = fileText(out);
  run.err = fileText(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
}

}  // namespace pavona::testing_support
