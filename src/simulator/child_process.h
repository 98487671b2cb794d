#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/result.h"

namespace pellory::simulator {

// What a finished child printed and how it ended.
struct FinishedChild {
  int exitCode = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// Runs the program with the arguments (no shell), with nothing on its standard input, and waits for it.
// Fails when it cannot start or is still running after the time limit (it is killed then).
base::Result<FinishedChild> runChild(const std::filesystem::path& program,
                                     const std::vector<std::string>& arguments,
                                     std::chrono::milliseconds limit);

// A child that keeps running: lines can be written to its standard input, and every line it prints on
// standard output or standard error reaches a callback on a reader thread of its own (one thread per
// stream, so the callbacks of one stream come in order). Stopping asks it to end (SIGTERM), waits up to
// a grace period and then kills it; the destructor stops it.
class RunningChild {
 public:
  using LineCallback = std::function<void(const std::string& line)>;

  static base::Result<std::unique_ptr<RunningChild>> start(const std::filesystem::path& program,
                                                           const std::vector<std::string>& arguments,
                                                           LineCallback onOutputLine,
                                                           LineCallback onErrorLine);
  ~RunningChild();
  RunningChild(const RunningChild&) = delete;
  RunningChild& operator=(const RunningChild&) = delete;

  // Writes the line and a newline to the child's standard input. Fails once the child is gone.
  base::Status writeLine(const std::string& line);
  // Ends the child (SIGTERM, then SIGKILL after the grace period) and waits for its readers. Its exit code
  // as runChild gives it; the same code when called again.
  int stop(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));
  // False once the child has ended (it is reaped then).
  bool running();
  pid_t pid() const { return pid_; }

 private:
  RunningChild() = default;

  pid_t pid_ = -1;
  int input_ = -1;
  std::thread outputReader_;
  std::thread errorReader_;
  std::mutex mutex_;
  bool reaped_ = false;
  int exitCode_ = -1;
};

}  // namespace pellory::simulator
