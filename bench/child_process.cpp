#include "child_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace pellory::bench {

std::string pelloryProgram() {
  return PELLORY_PROGRAM;
}

ChildRun runChild(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, STDOUT_FILENO);
    ::dup2(devNull, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ChildRun run;
  if (child < 0) return run;
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) return run;
  run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.peakKiB = usage.ru_maxrss;
  return run;
}

void runChildEachIteration(benchmark::State& state, const std::vector<std::string>& arguments) {
  std::vector<long> peaks;
  for (auto _ : state) {
    const ChildRun run = runChild(arguments);
    if (!run.succeeded) {
      state.SkipWithError(("failed: " + arguments.at(1) + " " + arguments.at(2)).c_str());
      return;
    }
    peaks.push_back(run.peakKiB);
  }
  std::sort(peaks.begin(), peaks.end());
  if (!peaks.empty()) state.counters["peakMiB"] = static_cast<double>(peaks[peaks.size() / 2]) / 1024.0;
}

LargeSnapshotShape scalingShape(int index) {
  constexpr std::array<LargeSnapshotShape, kScalingShapes> kShapes = {{
      {.goals = 3, .doneDaysPerGoal = 250, .tasks = 5},
      {.goals = 12, .doneDaysPerGoal = 1000, .tasks = 80},
      {},
      {.goals = 1200, .doneDaysPerGoal = 1000, .tasks = 8000},
  }};
  return kShapes.at(static_cast<std::size_t>(index));
}

}  // namespace pellory::bench
