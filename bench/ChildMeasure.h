#pragma once

// Runs one case in a child process of its own, so that the peak memory printed is that of the
// case alone (with what the program had before it), not the highest of all cases so far.
#include <chrono>
#include <cstdio>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pavona::bench {

struct ChildFigures {
  double milliseconds = 0;
  double cpuMilliseconds = 0;  // the child's processor time: what a busy machine does not inflate
  long peakMegabytes = 0;
  int result = -1;  // what the case returned (0..255), -1 when the child failed
  // What the case itself reports: a process it ran, the part of its work it times.
  double helperCpuMilliseconds = 0;
  double helperPeakMegabytes = 0;
  double partMilliseconds = 0;
};

/// Runs `prepare` and then the work it returns in a forked child: the work's time, the child's
/// peak resident memory (what was prepared included) and the work's result, with what the work
/// adds to the figures it is given.
inline ChildFigures measureInChildReporting(
    const std::function<std::function<int(ChildFigures&)>()>& prepare) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const std::function<int(ChildFigures&)> work = prepare();
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    ChildFigures figures;
    figures.result = work(figures) & 0xff;
    figures.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    figures.peakMegabytes = usage.ru_maxrss / 1024;
    auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    figures.cpuMilliseconds =
        ms(usage.ru_utime) + ms(usage.ru_stime) - ms(before.ru_utime) - ms(before.ru_stime);
    (void)!write(fds[1], &figures, sizeof figures);
    _exit(0);
  }
  close(fds[1]);
  ChildFigures figures;
  if (child < 0 || read(fds[0], &figures, sizeof figures) != sizeof figures) figures = {};
  close(fds[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return figures;
}

/// The same for work that reports nothing more.
inline ChildFigures measureInChild(const std::function<std::function<int()>()>& prepare) {
  return measureInChildReporting([&prepare] {
    return std::function<int(ChildFigures&)>([work = prepare()](ChildFigures&) { return work(); });
  });
}

}  // namespace pavona::bench
