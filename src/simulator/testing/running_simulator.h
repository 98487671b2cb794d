#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/test_bounds.h"
#include "platform/process/child_process.h"

namespace pellory::simulator {

// One page's view of the server-sent events, gathered on a thread of its own. Safe from any thread.
class EventLog {
 public:
  struct Event {
    std::string name;
    std::string data;
    std::chrono::steady_clock::time_point arrivedAt;
  };
  void add(const std::string& name, const std::string& data);
  // How many events came so far: a mark to wait from.
  std::size_t mark();
  // Waits (up to the limit) for an event of that name, after the mark, whose data the predicate accepts.
  // Every step of the simulator's tests comes within the default limit.
  std::optional<Event> waitFor(const std::string& name, const std::function<bool(const std::string&)>& accept,
                               std::size_t since = 0, std::chrono::milliseconds limit = kLimit);
  // Waits (up to the limit) until no event has come for `quiet`; false on the limit.
  bool waitForQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit = kLimit);

  static constexpr std::chrono::milliseconds kLimit = base::kStepBound;
  // The latest event of that name, if one came.
  std::optional<Event> latest(const std::string& name);
  // The lines of the events of that name after the mark, for a failure's message.
  std::string textAfter(const std::string& name, std::size_t since);
  // How many events of that name after the mark the predicate accepts.
  std::size_t count(const std::string& name, const std::function<bool(const std::string&)>& accept,
                    std::size_t since = 0);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
};

// The first button of a surface event whose action starts with the text, with the middle of its frame;
// nothing when the event does not read as a surface with such a button.
struct PressedButton {
  double x = 0;
  double y = 0;
  std::string action;
};
std::optional<PressedButton> buttonMiddle(const std::string& surfaceJson, const std::string& intent);
// Whether a surface event is the surface's.
bool isSurface(const std::string& surfaceJson, const std::string& id);

// `pellory simulate --no-browser` as its user runs it, on a data folder (with any further arguments), with
// the event stream of the page that holds the token open. When it does not start, or prints no address
// within EventLog::kLimit, `port` stays 0 and `failure` says why. The destructor stops it.
class RunningSimulator {
 public:
  RunningSimulator(const std::filesystem::path& program, const std::filesystem::path& dataDir,
                   const std::vector<std::string>& arguments = {});
  ~RunningSimulator();
  RunningSimulator(const RunningSimulator&) = delete;
  RunningSimulator& operator=(const RunningSimulator&) = delete;

  // Ends the simulator (SIGTERM) and the event stream; its exit code, -1 when it never started.
  int stop();
  // The simulator's own process.
  pid_t pid() const { return child_ ? child_->pid() : -1; }

  // What the server answered a change: its status and body; status 0, and why in the body, when no answer
  // came within EventLog::kLimit (bringing the phone back starts a process).
  struct Reply {
    int status = 0;
    std::string body;
  };
  // A change as the page makes it: with the run's token unless told otherwise.
  Reply post(const std::string& path, const std::string& body, bool withToken = true);
  // The watch app's screen as drawn after the mark (nothing when the server is not up).
  std::optional<EventLog::Event> watchDrawn(std::size_t since);

  int port = 0;
  std::string token;
  std::string failure;
  EventLog events;

 private:
  std::unique_ptr<process::RunningChild> child_;
  std::unique_ptr<httplib::Client> stream_;
  std::thread streamer_;
  std::atomic<bool> stopping_{false};
  std::optional<int> exitCode_;
};

}  // namespace pellory::simulator
