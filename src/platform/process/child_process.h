#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/base/result.h"

namespace pellory::process {

// What a finished child printed and how it ended.
struct FinishedChild {
  int exitCode = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// Raised once by whoever ends the work (a run that stops): every runChild given it ends its child at once
// and fails, also one that is waiting for its child at that moment. Safe from any thread.
class Cancellation {
 public:
  Cancellation();
  ~Cancellation();
  Cancellation(const Cancellation&) = delete;
  Cancellation& operator=(const Cancellation&) = delete;

  void cancel();
  bool cancelled() const { return cancelled_; }
  // Readable once cancelled (-1 when the system gave no descriptor; cancelled() still tells).
  int descriptor() const { return descriptor_; }

 private:
  std::atomic<bool> cancelled_{false};
  int descriptor_ = -1;
};

// How long a run may take when nothing bounds it but the program itself.
inline constexpr std::chrono::milliseconds kNoTimeLimit = std::chrono::hours(24 * 365);

// Runs the program with the arguments (no shell), with nothing on its standard input, and waits for it.
// Fails when it cannot start, is still running after the time limit, or the cancellation is raised (it is
// killed then, with every program it started: each run leads a process group of its own).
base::Result<FinishedChild> runChild(const std::filesystem::path& program,
                                     const std::vector<std::string>& arguments,
                                     std::chrono::milliseconds limit,
                                     const Cancellation* cancellation = nullptr);
// The same for several runs of the program at once, each with its own arguments, waited for on the
// calling thread: their outcomes in the same order. The limit holds for all of them together.
std::vector<base::Result<FinishedChild>> runChildren(const std::filesystem::path& program,
                                                     const std::vector<std::vector<std::string>>& runs,
                                                     std::chrono::milliseconds limit,
                                                     const Cancellation* cancellation = nullptr);

// Where a run's output goes as it is read, instead of being held in a FinishedChild: each piece of its
// standard output or standard error, in the order read, on the calling thread. An empty one drops what
// the stream carries.
struct OutputSink {
  std::function<void(std::string_view piece)> out;
  std::function<void(std::string_view piece)> err;
};
// Runs the program as runChild does, handing its output on as it prints it, never held whole; returns
// its exit code (its exit status, or 128 + the signal that ended it). Fails as runChild does.
base::Result<int> runChildPassingOn(const std::filesystem::path& program,
                                    const std::vector<std::string>& arguments, const OutputSink& sink,
                                    std::chrono::milliseconds limit,
                                    const Cancellation* cancellation = nullptr);

// The program of that name in the first folder of the PATH that has it, as a shell finds it; fails naming
// it when none does.
base::Result<std::filesystem::path> programOnPath(const std::string& name);

// A child that keeps running: lines can be written to its standard input, and every line it prints on
// standard output or standard error reaches a callback on a reader thread of its own (one thread per
// stream, so the callbacks of one stream come in order); a stream without a callback is this process's
// own, which the child shares. Stopping asks it to end (SIGTERM), waits up to
// a grace period and then kills it; the destructor stops it. A callback may write to the child, also
// while it is being stopped (the write fails then).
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

  // Writes the line and a newline to the child's standard input. Fails once the child is gone, and when
  // the child has not taken the line within the limit (it is not reading).
  base::Status writeLine(const std::string& line,
                         std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
  // Ends the child (SIGTERM, then SIGKILL after the grace period) and waits for its readers. Its exit code
  // as runChild gives it; the same code when called again.
  int stop(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));
  // False once the child has ended (it is reaped then).
  bool running();
  pid_t pid() const { return pid_; }

 private:
  RunningChild() = default;

  pid_t pid_ = -1;
  std::thread outputReader_;
  std::thread errorReader_;
  // Never held while waiting for the readers: their callbacks write to the child.
  std::mutex inputMutex_;  // input_
  int input_ = -1;
  std::mutex stateMutex_;  // reaped_, exitCode_; taken after inputMutex_ when both are
  bool reaped_ = false;
  int exitCode_ = -1;
  std::mutex stopMutex_;  // one stop at a time: it joins the readers
};

}  // namespace pellory::process
