#include "platform/process/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace pellory::process {
namespace {

// Both ends close on exec: a pipe end inherited by another child would keep its reader from ever seeing
// the end of the stream.
struct Pipe {
  int read = -1;
  int write = -1;
  static base::Result<Pipe> make() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
      return base::Error{std::string("cannot make a pipe: ") + std::strerror(errno)};
    return Pipe{ends[0], ends[1]};
  }
};

void closeIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

int exitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Whether a started child leads a process group of its own, so that it can be ended together with the
// programs it starts in turn (the front door starts the widget host, which starts the extension).
enum class Group { Shared, Own };

// Starts the program with the given ends as its standard streams (-1: /dev/null for input).
base::Result<pid_t> spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          int input, int output, int error, Group group = Group::Shared) {
  std::vector<std::string> argv = {program.filename().string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input >= 0) {
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, error, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (group == Group::Own) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, pointers.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return base::Error{"cannot start " + program.string() + ": " + std::strerror(spawned)};
  return pid;
}

// Calls back once per line read from the stream until it ends; a last line without a newline counts.
void readLines(int fd, const RunningChild::LineCallback& callback) {
  std::string pending;
  std::array<char, 8192> buffer;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    pending.append(buffer.data(), std::size_t(got));
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      if (callback) callback(pending.substr(start, end - start));
    }
    pending.erase(0, start);
  }
  if (!pending.empty() && callback) callback(pending);
  ::close(fd);
}

}  // namespace

Cancellation::Cancellation() : descriptor_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Cancellation::~Cancellation() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

void Cancellation::cancel() {
  if (cancelled_.exchange(true)) return;
  // Never read: the descriptor stays readable for every waiter.
  if (descriptor_ >= 0) (void)!::eventfd_write(descriptor_, 1);
}

namespace {

// Runs every run at once, handing each one's output to its sink; their exit codes in the same order.
std::vector<base::Result<int>> runAll(const std::filesystem::path& program,
                                      const std::vector<std::vector<std::string>>& runs,
                                      const std::vector<OutputSink>& sinks, std::chrono::milliseconds limit,
                                      const Cancellation* cancellation) {
  const std::string name = program.filename().string();
  std::vector<base::Result<int>> results(runs.size(), -1);
  std::vector<pid_t> pids(runs.size(), -1);
  // Every child's two streams are read at once, so a child that fills one of them never waits on the
  // other; the last descriptor wakes the wait when the run is cancelled.
  std::vector<pollfd> streams;
  std::vector<std::size_t> owner;  // the run of each stream
  for (std::size_t run = 0; run < runs.size(); ++run) {
    if (cancellation && cancellation->cancelled()) {
      results[run] = base::Error{name + " was not started: the run is stopping"};
      continue;
    }
    base::Result<Pipe> out = Pipe::make();
    base::Result<Pipe> err = out ? Pipe::make() : base::Result<Pipe>(out.error());
    if (!out || !err) {
      if (out) {
        ::close(out->read);
        ::close(out->write);
      }
      results[run] = (out ? err : out).error();
      continue;
    }
    base::Result<pid_t> pid = spawn(program, runs[run], -1, out->write, err->write, Group::Own);
    ::close(out->write);
    ::close(err->write);
    if (!pid) {
      ::close(out->read);
      ::close(err->read);
      results[run] = pid.error();
      continue;
    }
    pids[run] = *pid;
    streams.insert(streams.end(), {pollfd{out->read, POLLIN, 0}, pollfd{err->read, POLLIN, 0}});
    owner.insert(owner.end(), {run, run});
  }
  const std::size_t childStreams = streams.size();
  streams.push_back(pollfd{cancellation ? cancellation->descriptor() : -1, POLLIN, 0});
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool timedOut = false;
  bool cancelled = false;
  const auto open = [&] {
    return std::any_of(streams.begin(), streams.begin() + std::ptrdiff_t(childStreams),
                       [](const pollfd& stream) { return stream.fd >= 0; });
  };
  while (open()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    if ((cancelled = cancellation && cancellation->cancelled())) break;
    const int ready = ::poll(streams.data(), streams.size(), int(std::min<long long>(left.count(), 60'000)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    for (std::size_t i = 0; i < childStreams; ++i) {
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      char buffer[8192];
      const ssize_t got = ::read(streams[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        const OutputSink& sink = sinks[owner[i]];
        const auto& handOn = i % 2 == 0 ? sink.out : sink.err;
        if (handOn) handOn(std::string_view(buffer, std::size_t(got)));
      } else if (got == 0 || errno != EINTR) {
        closeIfOpen(streams[i].fd);
      }
    }
  }
  for (std::size_t i = 0; i < childStreams; ++i) closeIfOpen(streams[i].fd);
  for (std::size_t run = 0; run < runs.size(); ++run) {
    if (pids[run] < 0) continue;
    // The whole group: a program it started must not go on drawing into a folder the run is about to
    // remove, or writing once its run has failed.
    if (timedOut || cancelled) ::kill(-pids[run], SIGKILL);
    int status = 0;
    while (::waitpid(pids[run], &status, 0) < 0 && errno == EINTR) {
    }
    if (cancelled) {
      results[run] = base::Error{name + " was ended: the run is stopping"};
    } else if (timedOut) {
      results[run] = base::Error{name + " " + (runs[run].empty() ? "" : runs[run].front()) +
                                 " did not finish within " + std::to_string(limit.count()) + " ms"};
    } else {
      results[run] = exitCodeOf(status);
    }
  }
  return results;
}

}  // namespace

std::vector<base::Result<FinishedChild>> runChildren(const std::filesystem::path& program,
                                                     const std::vector<std::vector<std::string>>& runs,
                                                     std::chrono::milliseconds limit,
                                                     const Cancellation* cancellation) {
  std::vector<FinishedChild> finished(runs.size());
  std::vector<OutputSink> sinks;
  for (FinishedChild& child : finished) {
    sinks.push_back({[&child](std::string_view piece) { child.out.append(piece); },
                     [&child](std::string_view piece) { child.err.append(piece); }});
  }
  const std::vector<base::Result<int>> ended = runAll(program, runs, sinks, limit, cancellation);
  std::vector<base::Result<FinishedChild>> results;
  for (std::size_t run = 0; run < runs.size(); ++run) {
    if (!ended[run]) {
      results.emplace_back(ended[run].error());
      continue;
    }
    finished[run].exitCode = *ended[run];
    results.emplace_back(std::move(finished[run]));
  }
  return results;
}

base::Result<int> runChildPassingOn(const std::filesystem::path& program,
                                    const std::vector<std::string>& arguments, const OutputSink& sink,
                                    std::chrono::milliseconds limit, const Cancellation* cancellation) {
  return std::move(runAll(program, {arguments}, {sink}, limit, cancellation).front());
}

base::Result<std::filesystem::path> programOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const std::size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    const std::filesystem::path candidate = std::filesystem::path(folder.empty() ? "." : folder) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) break;
    folders.remove_prefix(colon + 1);
  }
  return base::Error{name + " is not on the PATH"};
}

base::Result<FinishedChild> runChild(const std::filesystem::path& program,
                                     const std::vector<std::string>& arguments,
                                     std::chrono::milliseconds limit, const Cancellation* cancellation) {
  return std::move(runChildren(program, {arguments}, limit, cancellation).front());
}

base::Result<std::unique_ptr<RunningChild>> RunningChild::start(const std::filesystem::path& program,
                                                                const std::vector<std::string>& arguments,
                                                                LineCallback onOutputLine,
                                                                LineCallback onErrorLine) {
  std::array<Pipe, 3> pipes;  // input, output, error
  for (Pipe& pipe : pipes) {
    base::Result<Pipe> made = Pipe::make();
    if (!made) {
      for (Pipe& open : pipes) {
        closeIfOpen(open.read);
        closeIfOpen(open.write);
      }
      return made.error();
    }
    pipe = *made;
  }
  auto& [in, out, err] = pipes;
  // A stream nobody reads is this process's own.
  if (!onOutputLine) {
    closeIfOpen(out.read);
    closeIfOpen(out.write);
  }
  if (!onErrorLine) {
    closeIfOpen(err.read);
    closeIfOpen(err.write);
  }
  base::Result<pid_t> pid = spawn(program, arguments, in.read, out.write >= 0 ? out.write : STDOUT_FILENO,
                                  err.write >= 0 ? err.write : STDERR_FILENO);
  closeIfOpen(in.read);
  closeIfOpen(out.write);
  closeIfOpen(err.write);
  if (!pid) {
    closeIfOpen(in.write);
    closeIfOpen(out.read);
    closeIfOpen(err.read);
    return pid.error();
  }
  // Writes wait for the child with a limit of their own rather than in the kernel.
  ::fcntl(in.write, F_SETFL, ::fcntl(in.write, F_GETFL) | O_NONBLOCK);
  std::unique_ptr<RunningChild> child(new RunningChild());
  child->pid_ = *pid;
  child->input_ = in.write;
  if (out.read >= 0) child->outputReader_ = std::thread(readLines, out.read, std::move(onOutputLine));
  if (err.read >= 0) child->errorReader_ = std::thread(readLines, err.read, std::move(onErrorLine));
  return child;
}

RunningChild::~RunningChild() {
  stop();
}

base::Status RunningChild::writeLine(const std::string& line, std::chrono::milliseconds limit) {
  std::lock_guard input(inputMutex_);
  {
    std::lock_guard state(stateMutex_);
    if (input_ < 0 || reaped_) return base::Error{"the child has ended"};
  }
  const std::string text = line + "\n";
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t put = ::write(input_, text.data() + written, text.size() - written);
    if (put > 0) {
      written += std::size_t(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno != EAGAIN) {
      return base::Error{std::string("cannot write to the child: ") + std::strerror(errno)};
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd writable{input_, POLLOUT, 0};
    if (left.count() <= 0 || (::poll(&writable, 1, int(left.count())) == 0)) {
      return base::Error{"the child took no input for " + std::to_string(limit.count()) + " ms"};
    }
  }
  return {};
}

bool RunningChild::running() {
  {
    std::lock_guard state(stateMutex_);
    if (reaped_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
    exitCode_ = exitCodeOf(status);
    reaped_ = true;
  }
  std::lock_guard input(inputMutex_);
  closeIfOpen(input_);
  return false;
}

int RunningChild::stop(std::chrono::milliseconds grace) {
  std::lock_guard stopping(stopMutex_);
  {
    std::lock_guard input(inputMutex_);
    closeIfOpen(input_);
  }
  int exitCode = -1;
  {
    std::lock_guard state(stateMutex_);
    if (!reaped_) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      const auto deadline = std::chrono::steady_clock::now() + grace;
      pid_t done = 0;
      while ((done = ::waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        ::usleep(10'000);
      }
      if (done == 0) {
        ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
      }
      exitCode_ = exitCodeOf(status);
      reaped_ = true;
    }
    exitCode = exitCode_;
  }
  // The child is gone and so are its ends of the pipes: the readers come to the end of their streams.
  if (outputReader_.joinable()) outputReader_.join();
  if (errorReader_.joinable()) errorReader_.join();
  return exitCode;
}

}  // namespace pellory::process
