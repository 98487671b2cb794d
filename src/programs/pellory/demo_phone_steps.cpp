#include "programs/pellory/demo_phone_steps.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

#include "cli/command_line.h"
#include "cli/extension_program.h"
#include "daymodel/snapshot_json.h"
#include "phoneapp/phone_device.h"
#include "platform/process/child_process.h"
#include "platform/storage/device.h"
#include "platform/storage/private_files.h"
#include "platform/ui/environment.h"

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

// Marks the processes the demo starts, so that a demo among them would start nothing more.
constexpr const char* kDemoChildVariable = "PELLORY_DEMO_CHILD";
// How long a stopped `phone serve` may take to end before it is killed.
constexpr std::chrono::seconds kServeGrace{10};

// Starts `pellory` with the arguments (no shell) marked as the demo's, through `start`.
template <class Start>
auto startMarked(const std::vector<std::string>& arguments, const Start& start) {
  if (std::getenv(kDemoChildVariable)) throw CommandError("a process started by the demo starts no other");
  ::setenv(kDemoChildVariable, "1", 1);
  auto started = start(pelloryProgram());
  ::unsetenv(kDemoChildVariable);
  if (!started)
    throw CommandError("cannot start pellory " + arguments.front() + ": " + started.error().message);
  return std::move(*started);
}

// A finished `pellory` run: its exit code and what it printed on standard output.
struct PelloryRun {
  int status = -1;
  std::string out;
};

// A `pellory` run as a child with the arguments, waited for; its standard error is this process's.
PelloryRun runMarked(const std::vector<std::string>& arguments) {
  std::string out;
  const int status = startMarked(arguments, [&](const std::filesystem::path& program) {
    return process::runChildPassingOn(
        program, arguments,
        {[&out](std::string_view piece) { out.append(piece); },
         [](std::string_view piece) { std::cerr.write(piece.data(), std::streamsize(piece.size())); }},
        process::kNoTimeLimit);
  });
  std::cerr << std::flush;
  return {status, std::move(out)};
}

std::string runPellory(const std::vector<std::string>& arguments, std::ostream& err) {
  err << "      $ " << pelloryCommandAsTyped(arguments) << "\n" << std::flush;
  const std::string out = runMarked(arguments).out;
  err << "      " << out << std::flush;
  return out;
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
  const std::unique_ptr<process::RunningChild> server =
      startMarked(serve, [&](const std::filesystem::path& program) {
        return process::RunningChild::start(program, serve, {}, {});
      });
  // Serve is ready once it holds the folder's serve lock and the watch's end finds it reachable (the
  // watch's end retries while it is away). A serve that ended at once (one already served the folder)
  // fails the demo: the watch would have talked to that other phone, on another clock.
  bool reachable = false, ended = false;
  for (int attempt = 0; attempt < 50 && !reachable && !ended; ++attempt) {
    ended = !server->running();
    const std::string status = runMarked({"link", "status", "--data-dir", folder}).out;
    reachable = !ended && holdsTheServeLock(dataDir, server->pid()) &&
                status.find("\"reachable\":true") != std::string::npos;
    if (!reachable && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (ended) throw CommandError("pellory phone serve ended before it served " + folder);
  // Stopped (SIGTERM, waited for) also when the body throws: the server's destructor stops it.
  if (!reachable) throw CommandError("pellory phone serve did not become reachable");
  body();
  server->stop(kServeGrace);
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
    const PelloryRun watch = runMarked(arguments);
    err << watch.out << std::flush;
    if (watch.status != 0) throw CommandError("pellory watch run failed");
    lines = watch.out;
  });
  return lines;
}

std::string nextPageSwipe(const CalendarOptions& calendar) {
  const bool rightToLeft =
      ui::layoutDirectionFor(calendar.preferredLanguages()) == ui::LayoutDirection::RightToLeft;
  return rightToLeft ? "swipe right" : "swipe left";
}

std::string previousPageSwipe(const CalendarOptions& calendar) {
  return nextPageSwipe(calendar) == "swipe left" ? "swipe right" : "swipe left";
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
  const PelloryRun render = runMarked(arguments);
  if (render.status != 0) {
    throw CommandError("pellory widget render --locale " + calendar.locale + " failed");
  }
  err << "      " << render.out << std::flush;
}

}  // namespace pellory::cli
