#include "programs/pellory/demo_phone_steps.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "cli/command_line.h"
#include "cli/extension_program.h"
#include "daymodel/snapshot_json.h"
#include "phoneapp/phone_device.h"
#include "platform/storage/device.h"
#include "platform/storage/private_files.h"

extern char** environ;

namespace pellory::cli {
namespace {

std::unique_ptr<phoneapp::PhoneDevice> openPhone(
    const storage::Device& phone, const calendar::DeviceCalendar& calendar,
    phoneapp::RecordsOpening opening = phoneapp::RecordsOpening::KeepRecords) {
  auto opened = phoneapp::PhoneDevice::open(phone, calendar, opening);
  if (!opened) throw CommandError(opened.error().message);
  return std::move(*opened);
}

base::Result<phoneapp::Publication> commitOrThrow(
    phoneapp::PhoneDevice& phone, const std::function<base::Status(phoneapp::PhoneRecords&)>& change) {
  auto published = phone.data().commit(change);
  if (!published) throw CommandError(published.error().message);
  return published;
}

// A `pellory` run as a child with the arguments (no shell); its standard output captured when waited for.
struct Child {
  pid_t pid = -1;
  std::string out;
  int status = -1;
};

// Marks the processes the demo starts, so that a demo among them would start nothing more.
constexpr const char* kDemoChildVariable = "PELLORY_DEMO_CHILD";

Child spawnPellory(const std::vector<std::string>& arguments, bool waitForIt) {
  if (std::getenv(kDemoChildVariable)) throw CommandError("a process started by the demo starts no other");
  const std::string program = pelloryProgram().string();
  std::vector<std::string> argv = {"pellory"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  int pipeEnds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (waitForIt) {
    if (::pipe(pipeEnds) != 0) throw CommandError("cannot make a pipe for a child process");
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  }
  Child child;
  ::setenv(kDemoChildVariable, "1", 1);
  int spawned = posix_spawn(&child.pid, program.c_str(), &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::unsetenv(kDemoChildVariable);
  if (spawned != 0) throw CommandError("cannot start pellory " + arguments.front());
  if (!waitForIt) return child;
  ::close(pipeEnds[1]);
  char buffer[4096];
  for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    child.out.append(buffer, std::size_t(got));
  ::close(pipeEnds[0]);
  ::waitpid(child.pid, &child.status, 0);
  return child;
}

std::string runPellory(const std::vector<std::string>& arguments, std::ostream& err) {
  err << "      $ " << pelloryCommandAsTyped(arguments) << "\n" << std::flush;
  Child child = spawnPellory(arguments, true);
  err << "      " << child.out << std::flush;
  return child.out;
}

std::string firstGoalID(const std::string& snapshotJSON) {
  auto snapshot = daymodel::decodeWidgetSharable(snapshotJSON);
  if (!snapshot || snapshot->goals.empty()) throw CommandError("the phone's snapshot holds no goal");
  return snapshot->goals.front().objectIDString;
}

}  // namespace

void phoneTakesOverTaps(const storage::Device& phone, const calendar::DeviceCalendar& calendar,
                        std::ostream& err) {
  auto device = openPhone(phone, calendar);
  auto published = commitOrThrow(*device, {});
  for (const std::string& taken : published->takenOver) err << "      took over " << taken << "\n";
  if (published->takenOver.empty()) err << "      nothing to take over\n";
}

namespace {

// The calendar options without the languages, which the phone's serve does not take.
std::vector<std::string> serveArgumentsOf(CalendarOptions calendar) {
  calendar.languages.clear();
  return commandLineOf(calendar);
}

// Whether the phone's serve lock in the data folder names the process (the lock file holds its holder's id).
bool holdsTheServeLock(const std::filesystem::path& dataDir, pid_t pid) {
  const base::Result<std::string> holder = storage::readFileContent(
      storage::Device::inDataDir(base::DeviceKind::Phone, dataDir).root() / "serve.lock", 32);
  return holder && std::strtol(holder->c_str(), nullptr, 10) == pid;
}

// Runs `body` while `pellory phone serve` answers on the demo's devices; serve is stopped after it, also
// when it throws.
void whileThePhoneServes(const std::filesystem::path& dataDir, const CalendarOptions& calendar,
                         std::ostream& err, const std::function<void()>& body) {
  const std::string folder = dataDir.string();
  std::vector<std::string> serve = {"phone", "serve", "--data-dir", folder};
  const std::vector<std::string> calendarArguments = serveArgumentsOf(calendar);
  serve.insert(serve.end(), calendarArguments.begin(), calendarArguments.end());
  err << "      $ " << pelloryCommandAsTyped(serve) << " &\n" << std::flush;
  Child server = spawnPellory(serve, false);
  // Serve is ready once it holds the folder's serve lock and the watch's end finds it reachable (the
  // watch's end retries while it is away). A serve that ended at once (one already served the folder)
  // fails the demo: the watch would have talked to that other phone, on another clock.
  bool reachable = false, ended = false;
  for (int attempt = 0; attempt < 50 && !reachable && !ended; ++attempt) {
    ended = ::waitpid(server.pid, &server.status, WNOHANG) == server.pid;
    Child status = spawnPellory({"link", "status", "--data-dir", folder}, true);
    reachable = !ended && holdsTheServeLock(dataDir, server.pid) &&
                status.out.find("\"reachable\":true") != std::string::npos;
    if (!reachable && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (ended) throw CommandError("pellory phone serve ended before it served " + folder);
  try {
    if (!reachable) throw CommandError("pellory phone serve did not become reachable");
    body();
  } catch (...) {
    ::kill(server.pid, SIGTERM);
    ::waitpid(server.pid, nullptr, 0);
    throw;
  }
  ::kill(server.pid, SIGTERM);
  ::waitpid(server.pid, nullptr, 0);
}

}  // namespace

LinkToggle watchTalksToServingPhone(const std::filesystem::path& dataDir, const CalendarOptions& calendar,
                                    std::ostream& err) {
  const std::string folder = dataDir.string();
  LinkToggle toggle;
  whileThePhoneServes(dataDir, calendar, err, [&] {
    std::string snapshot = runPellory({"link", "request-sharable", "--data-dir", folder}, err);
    calendar::DeviceCalendar phoneCalendar = calendar.calendar();
    toggle = {firstGoalID(snapshot), phoneCalendar.dayKey(phoneCalendar.now())};
    runPellory({"link", "send-action", "toggleGoalDay", "--object-id", toggle.goalID, "--day-key",
                toggle.dayKey, "--data-dir", folder},
               err);
    runPellory({"link", "ai-generate", "buy milk tomorrow and meditate every day", "--data-dir", folder},
               err);
    runPellory({"link", "request-sharable", "--data-dir", folder}, err);
  });
  return toggle;
}

std::string watchAppOnServingPhone(const std::filesystem::path& dataDir, const CalendarOptions& calendar,
                                   const std::filesystem::path& script, std::ostream& err) {
  std::string lines;
  whileThePhoneServes(dataDir, calendar, err, [&] {
    std::vector<std::string> arguments = {"watch",         "run",        "--virtual-time", "--script",
                                          script.string(), "--data-dir", dataDir.string()};
    const std::vector<std::string> drawingArguments = commandLineOf(calendar);
    arguments.insert(arguments.end(), drawingArguments.begin(), drawingArguments.end());
    err << "      $ " << pelloryCommandAsTyped(arguments) << "\n" << std::flush;
    const Child watch = spawnPellory(arguments, true);
    err << watch.out << std::flush;
    if (!WIFEXITED(watch.status) || WEXITSTATUS(watch.status) != 0)
      throw CommandError("pellory watch run failed");
    lines = watch.out;
  });
  return lines;
}

void renderPhoneWidgetInProcess(const std::filesystem::path& dataDir, const CalendarOptions& calendar,
                                const std::string& kind, const std::string& family,
                                const std::string& appearance, const std::filesystem::path& file,
                                std::ostream& err) {
  std::vector<std::string> arguments = {"widget",       "render",   "--kind",     kind,
                                        "--family",     family,     "--out",      file.string(),
                                        "--appearance", appearance, "--data-dir", dataDir.string()};
  const std::vector<std::string> drawingArguments = commandLineOf(calendar);
  arguments.insert(arguments.end(), drawingArguments.begin(), drawingArguments.end());
  const Child render = spawnPellory(arguments, true);
  if (!WIFEXITED(render.status) || WEXITSTATUS(render.status) != 0) {
    throw CommandError("pellory widget render --locale " + calendar.locale + " failed");
  }
  err << "      " << render.out << std::flush;
}

}  // namespace pellory::cli
