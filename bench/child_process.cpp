#include "child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace pellory::bench {

std::string pelloryProgram() {
  return PELLORY_PROGRAM;
}

namespace {

std::string besidePellory(const std::string& pellory, const std::string& name) {
  return pellory.substr(0, pellory.rfind('/') + 1) + name;
}

}  // namespace

std::string extensionProgram(const std::string& name) {
  return besidePellory(PELLORY_PROGRAM, name);
}

std::string baselineProgram() {
  const char* program = std::getenv("PELLORY_BASELINE_PROGRAM");
  return program == nullptr ? "" : program;
}

std::string baselineExtensionProgram(const std::string& name) {
  const std::string pellory = baselineProgram();
  return pellory.empty() ? "" : besidePellory(pellory, name);
}

ChildRun runChild(const std::vector<std::string>& arguments) {
  std::vector<char*> argv{const_cast<char*>(MEASURED_RUN)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return {};
  // Spawned rather than forked: a fork would first copy this large process's page tables, a cost of the
  // benchmark that no process the platform starts pays.
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, report[1], STDOUT_FILENO);
  pid_t child = -1;
  if (::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) child = -1;
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(report[1]);
  std::string said;
  char piece[64];
  for (ssize_t read; (read = ::read(report[0], piece, sizeof piece)) > 0;)
    said.append(piece, static_cast<std::size_t>(read));
  ::close(report[0]);
  int status = 0;
  ChildRun run;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return run;
  int exitStatus = -1;
  if (std::sscanf(said.c_str(), "%d %ld", &exitStatus, &run.peakKiB) != 2) return run;
  run.succeeded = exitStatus == 0;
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

}  // namespace pellory::bench
