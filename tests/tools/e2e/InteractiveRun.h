#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include "tests/platform/Eventually.h"
#include "tests/tools/ShellRun.h"

extern char** environ;

namespace pavona::testing_support {

// The program the end-to-end tests run: the one named by PAVONA_E2E_PROGRAM (the release
// program, for the release variants), else the test tree's own.
inline std::string programUnderTest() {
  const char* other = std::getenv("PAVONA_E2E_PROGRAM");
  return other != nullptr && *other != 0 ? std::string(other) : std::string(PAVONA_PROGRAM);
}

// The interactive mode of a program, its input a pipe that stays open until `close()`.
struct InteractiveRun {
  pid_t pid = -1;
  int input = -1;
  std::filesystem::path out;

  // Starts `program` on a home (`homeOption`), its output in `out`; its error lines dropped
  // when `dropErrors`. `pid` stays -1 when it could not start.
  InteractiveRun(const std::string& program, const std::string& homeOption,
                 std::filesystem::path output, bool dropErrors)
      : out(std::move(output)) {
    int pipe[2];
    if (::pipe(pipe) != 0) return;
    std::string path = program;
    std::string option = homeOption;
    std::vector<char*> argv = {path.data(), option.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe[1]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (dropErrors) {
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[0]);
    input = pipe[1];
  }
  ~InteractiveRun() { close(); }
  InteractiveRun(const InteractiveRun&) = delete;
  InteractiveRun& operator=(const InteractiveRun&) = delete;

  bool type(const std::string& text) const {
    return ::write(input, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }
  void close() {
    if (input >= 0) ::close(input);
    input = -1;
  }

  // Types "nihaoshijie", picks its first character alone and then the rest: a sentence of the
  // user dictionary's own. What was typed after the letters, or empty when the candidates or
  // the sentence did not show within a minute.
  std::string learnSentence() const {
    using namespace std::chrono_literals;
    const auto shows = [this](const std::string& text) {
      return eventually([&] { return fileText(out).find(text) != std::string::npos; }, 60s);
    };
    if (!type("nihaoshijie\n") || !shows("  你\n")) return {};
    const std::string shown = fileText(out);
    const std::size_t at = shown.find("  你\n");
    const std::size_t start = shown.rfind('\n', at - 1) + 1;
    const std::string choice = shown.substr(start + 2, at - start - 2) + "\n0\n";
    if (!type(choice) || !shows("= 你好世界")) return {};
    return choice;
  }
};

}  // namespace pavona::testing_support
