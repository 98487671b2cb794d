// The simulator as its user runs it: `pellory simulate` as a process, talked to over HTTP.
#include <gtest/gtest.h>
#include <httplib.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <regex>
#include <thread>

#include "platform/base/test_folder.h"
#include "platform/calendar/device_calendar.h"
#include "simulator/child_process.h"

namespace pellory::simulator {
namespace {

using namespace std::chrono_literals;

// One page's view of the server-sent events, gathered on a thread of its own.
class EventLog {
 public:
  struct Event {
    std::string name;
    std::string data;
    std::chrono::steady_clock::time_point arrivedAt;
  };
  void add(const std::string& name, const std::string& data) {
    std::lock_guard lock(mutex_);
    events_.push_back({name, data, std::chrono::steady_clock::now()});
    changed_.notify_all();
  }
  // How many events came so far: a mark to wait from.
  std::size_t mark() {
    std::lock_guard lock(mutex_);
    return events_.size();
  }
  // Waits (up to the limit) for an event of that name, after the mark, whose data the predicate
  // accepts.
  std::optional<Event> waitFor(const std::string& name, const std::function<bool(const std::string&)>& accept,
                               std::size_t since = 0, std::chrono::milliseconds limit = 20s) {
    std::unique_lock lock(mutex_);
    std::optional<Event> found;
    changed_.wait_for(lock, limit, [&] {
      for (std::size_t i = since; i < events_.size(); ++i) {
        if (events_[i].name == name && accept(events_[i].data)) {
          found = events_[i];
          return true;
        }
      }
      return false;
    });
    return found;
  }
  // The latest event of that name, if one came.
  std::optional<Event> latest(const std::string& name) {
    std::lock_guard lock(mutex_);
    for (auto event = events_.rbegin(); event != events_.rend(); ++event) {
      if (event->name == name) return *event;
    }
    return std::nullopt;
  }
  // How many events of that name after the mark the predicate accepts.
  std::size_t count(const std::string& name, const std::function<bool(const std::string&)>& accept,
                    std::size_t since = 0) {
    std::lock_guard lock(mutex_);
    std::size_t counted = 0;
    for (std::size_t i = since; i < events_.size(); ++i) {
      if (events_[i].name == name && accept(events_[i].data)) ++counted;
    }
    return counted;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
};

struct RunningSimulator {
  base::TestFolder folder;
  std::unique_ptr<RunningChild> child;
  int port = 0;
  std::string token;
  EventLog events;
  std::unique_ptr<httplib::Client> stream;
  std::thread streamer;

  RunningSimulator() {
    std::mutex mutex;
    std::condition_variable addressed;
    std::string address;
    auto started = RunningChild::start(
        PELLORY_BINARY, {"simulate", "--no-browser", "--data-dir", folder.path().string()},
        [&](const std::string& line) {
          std::lock_guard lock(mutex);
          if (address.empty()) address = line;
          addressed.notify_all();
        },
        nullptr);
    EXPECT_TRUE(started) << (started ? "" : started.error().message);
    if (!started) return;
    child = std::move(*started);
    std::unique_lock lock(mutex);
    addressed.wait_for(lock, 60s, [&] { return !address.empty(); });
    std::smatch parts;
    EXPECT_TRUE(
        std::regex_match(address, parts, std::regex(R"(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32}))")))
        << address;
    if (parts.empty()) return;
    port = std::stoi(parts[1]);
    token = parts[2];
    stream = std::make_unique<httplib::Client>("127.0.0.1", port);
    streamer = std::thread([this] {
      std::string pending;
      stream->Get("/events", [&](const char* data, std::size_t size) {
        pending.append(data, size);
        for (std::size_t end; (end = pending.find("\n\n")) != std::string::npos;) {
          const std::string block = pending.substr(0, end);
          pending.erase(0, end + 2);
          std::smatch event;
          if (std::regex_match(block, event, std::regex("event: ([a-z]+)\ndata: (.*)")))
            events.add(event[1], event[2]);
        }
        return true;
      });
    });
  }
  ~RunningSimulator() {
    if (child) {
      // simulate stops the watch app and the phone, each with a grace of its own, before it ends.
      EXPECT_EQ(child->stop(std::chrono::seconds(30)), 0) << "simulate ends cleanly on SIGTERM";
    }
    if (stream) stream->stop();
    if (streamer.joinable()) streamer.join();
  }

  // The watch app's screen as drawn after the mark (and the server up).
  std::optional<EventLog::Event> watchDrawn(std::size_t since) {
    if (port == 0) return std::nullopt;
    return events.waitFor(
        "surface", [](const std::string& d) { return d.find(R"("id":"watch")") != std::string::npos; },
        since);
  }

  // The server's answer; status -1 and the client's error as the body when no answer came.
  struct Answer {
    int status = -1;
    std::string body;
  };
  Answer post(const std::string& path, const std::string& body, bool withToken = true) {
    httplib::Client client("127.0.0.1", port);
    // Bringing the phone back starts a process: a slow (sanitised, busy) machine may take seconds.
    client.set_read_timeout(60, 0);
    httplib::Headers headers;
    if (withToken) headers.emplace("X-Pellory-Token", token);
    httplib::Result result = client.Post(path.c_str(), headers, body, "application/json");
    if (!result) return {-1, "no answer: " + httplib::to_string(result.error())};
    return {result->status, result->body};
  }
};

// The first button of a surface event whose action names the intent, with the middle of its frame;
// nothing when the event does not read as a surface with such a button.
struct PressedButton {
  double x = 0;
  double y = 0;
  std::string action;
};
std::optional<PressedButton> buttonMiddle(const std::string& surfaceJson, const std::string& intent) {
  rapidjson::Document surface;
  surface.Parse(surfaceJson.c_str());
  if (!surface.IsObject() || !surface.HasMember("buttons") || !surface["buttons"].IsArray())
    return std::nullopt;
  for (const auto& button : surface["buttons"].GetArray()) {
    if (!button.IsObject() || !button.HasMember("action") || !button["action"].IsString()) continue;
    if (!std::string(button["action"].GetString()).starts_with(intent)) continue;
    if (!button.HasMember("frame")) return std::nullopt;
    const auto& frame = button["frame"];
    if (!frame.IsArray() || frame.Size() != 4) return std::nullopt;
    for (const auto& side : frame.GetArray()) {
      if (!side.IsNumber()) return std::nullopt;
    }
    return PressedButton{frame[0].GetDouble() + frame[2].GetDouble() / 2,
                         frame[1].GetDouble() + frame[3].GetDouble() / 2, button["action"].GetString()};
  }
  return std::nullopt;
}

bool isSurface(const std::string& data, const std::string& id) {
  return data.find("\"id\":\"" + id + "\"") != std::string::npos;
}

bool holdsAll(const std::string& data, std::initializer_list<std::string> parts) {
  return std::all_of(parts.begin(), parts.end(),
                     [&](const std::string& part) { return data.find(part) != std::string::npos; });
}

// Whether the phone's records (a "records" event) have the goal done on the day; nothing when they do not
// read or do not hold the goal.
std::optional<bool> isDoneOn(const std::string& recordsJson, const std::string& goalID,
                             const std::string& dayKey) {
  rapidjson::Document records;
  records.Parse(recordsJson.c_str());
  if (!records.IsObject() || !records.HasMember("goals") || !records["goals"].IsArray()) return std::nullopt;
  for (const auto& goal : records["goals"].GetArray()) {
    const auto id = goal.IsObject() ? goal.FindMember("objectIDString") : goal.MemberEnd();
    if (!goal.IsObject() || id == goal.MemberEnd() || !id->value.IsString() ||
        id->value.GetString() != goalID)
      continue;
    const auto days = goal.FindMember("doneDays");
    if (days == goal.MemberEnd() || !days->value.IsObject()) return false;
    const auto day = days->value.FindMember(dayKey.c_str());
    return day != days->value.MemberEnd() && day->value.IsTrue();
  }
  return std::nullopt;
}

std::string dayKeyFromToday(int days) {
  const calendar::DeviceCalendar calendar = calendar::DeviceCalendar::current();
  return calendar.dayKey(calendar.addingDays(calendar.now(), days));
}

std::string tapLine(const PressedButton& button) {
  return R"({"line":"tap )" + std::to_string(button.x) + " " + std::to_string(button.y) + R"("})";
}

// The watch's goal row of the page the surface event shows, by its action; its goal's ID.
std::optional<PressedButton> goalRow(const std::optional<EventLog::Event>& watch, std::string& goalID) {
  if (!watch) return std::nullopt;
  const auto row = buttonMiddle(watch->data, "toggleGoal ");
  if (row) goalID = row->action.substr(std::string("toggleGoal ").size());
  return row;
}

TEST(Simulator, ATapOnAWidgetRunsItsIntentAndPushesEveryWidgetAgain) {
  RunningSimulator simulator;
  ASSERT_GT(simulator.port, 0);
  const auto large = simulator.events.waitFor(
      "surface", [](const std::string& d) { return isSurface(d, "PelloryWidget-systemLarge"); });
  ASSERT_TRUE(large);
  const auto goal = buttonMiddle(large->data, "UpdateGoalIntent");
  ASSERT_TRUE(goal);

  // Refused: no token, a foreign Host, a malformed body, a place with no button. None changes anything.
  const std::string tap = R"({"id":"PelloryWidget-systemLarge","x":)" + std::to_string(goal->x) + R"(,"y":)" +
                          std::to_string(goal->y) + "}";
  EXPECT_EQ(simulator.post("/widget/tap", tap, false).status, 403);
  httplib::Client foreign("127.0.0.1", simulator.port);
  const auto rebound = foreign.Get("/", {{"Host", "rebound.example:" + std::to_string(simulator.port)}});
  ASSERT_TRUE(rebound) << httplib::to_string(rebound.error());
  EXPECT_EQ(rebound->status, 403);
  EXPECT_EQ(simulator.post("/widget/tap", "{not json").status, 400);
  EXPECT_EQ(simulator.post("/widget/tap", R"({"id":"PelloryWidget-systemLarge","x":1e999,"y":0})").status,
            400);
  EXPECT_EQ(simulator.post("/widget/tap", R"({"id":"PelloryWidget-systemLarge","x":2,"y":2})").status, 422);
  EXPECT_EQ(simulator.post("/watch/input", R"({"line":"render /tmp/x.png"})").status, 400);

  const std::size_t beforeTap = simulator.events.mark();
  const auto reply = simulator.post("/widget/tap", tap);
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_NE(reply.body.find("UpdateGoalIntent"), std::string::npos);
  // Every phone widget is drawn again, each a new version.
  for (const char* id :
       {"PelloryWidget-systemSmall", "PelloryWidget-systemMedium", "PelloryWidget-systemLarge",
        "PelloryWidget-multiline-systemLarge", "PelloryWidget-accessoryCircular"}) {
    EXPECT_TRUE(simulator.events.waitFor(
        "surface", [&](const std::string& d) { return isSurface(d, id); }, beforeTap))
        << id << " was not pushed again";
  }
  EXPECT_TRUE(simulator.events.waitFor(
      "log", [](const std::string& d) { return d.find("reload") != std::string::npos; }, beforeTap));
  // The page reads without the token.
  httplib::Client reader("127.0.0.1", simulator.port);
  auto picture = reader.Get("/picture/PelloryWidget-systemLarge.png");
  ASSERT_TRUE(picture) << httplib::to_string(picture.error());
  EXPECT_EQ(picture->status, 200);
  EXPECT_EQ(picture->body.substr(1, 3), "PNG");
  const auto page = reader.Get("/");
  ASSERT_TRUE(page) << httplib::to_string(page.error());
  EXPECT_EQ(page->status, 200);
}

TEST(Simulator, AWatchTickOnYesterdaysPageReachesThePhoneHalfASecondLaterWithYesterdaysKey) {
  RunningSimulator simulator;
  ASSERT_TRUE(simulator.watchDrawn(0));
  const std::size_t beforeSwipe = simulator.events.mark();
  ASSERT_EQ(simulator.post("/watch/input", R"({"line":"swipe right"})").status, 200);
  std::string goalID;
  const auto row = goalRow(
      simulator.events.waitFor(
          "surface", [](const std::string& d) { return isSurface(d, "watch") && holdsAll(d, {"Yesterday"}); },
          beforeSwipe),
      goalID);
  ASSERT_TRUE(row) << "yesterday's page shows a goal";
  const std::string yesterday = dayKeyFromToday(-1);
  const auto records = simulator.events.latest("records");
  ASSERT_TRUE(records);
  const std::optional<bool> doneBefore = isDoneOn(records->data, goalID, yesterday);
  ASSERT_TRUE(doneBefore) << records->data;

  const std::size_t beforeTap = simulator.events.mark();
  const auto tapped = std::chrono::steady_clock::now();
  ASSERT_EQ(simulator.post("/watch/input", tapLine(*row)).status, 200);
  // Nothing more is put to the watch: the tick goes out on the watch's own timer.
  const auto sent = simulator.events.waitFor(
      "log",
      [&](const std::string& d) {
        return holdsAll(d, {"\"send\"", "toggleGoalDay", goalID, yesterday});
      },
      beforeTap);
  ASSERT_TRUE(sent) << "the watch sent no toggleGoalDay for " << goalID << " on " << yesterday;
  EXPECT_GE(sent->arrivedAt - tapped, 450ms) << "the tick is sent half a second after it was made";
  EXPECT_TRUE(simulator.events.waitFor(
      "log",
      [&](const std::string& d) {
        return holdsAll(d, {"phone: received", "toggleGoalDay", goalID, yesterday});
      },
      beforeTap))
      << "the phone did not receive the tick";
  EXPECT_TRUE(simulator.events.waitFor(
      "records", [&](const std::string& d) { return isDoneOn(d, goalID, yesterday) == !*doneBefore; },
      beforeTap))
      << "the phone's records did not take the tick";
}

TEST(Simulator, ATickMadeWhileThePhoneIsAwayWaitsAndArrivesOnceWhenItComesBack) {
  RunningSimulator simulator;
  ASSERT_TRUE(simulator.watchDrawn(0));
  const std::size_t beforeAway = simulator.events.mark();
  ASSERT_EQ(simulator.post("/controls", R"({"phoneReachable":false})").status, 200);
  ASSERT_TRUE(simulator.events.waitFor(
      "log", [](const std::string& d) { return holdsAll(d, {"the phone is away"}); }, beforeAway));
  std::string goalID;
  const auto row = goalRow(simulator.watchDrawn(beforeAway), goalID);
  ASSERT_TRUE(row) << "today's page shows a goal";
  const std::string today = dayKeyFromToday(0);
  const auto records = simulator.events.latest("records");
  ASSERT_TRUE(records);
  const std::optional<bool> doneBefore = isDoneOn(records->data, goalID, today);
  ASSERT_TRUE(doneBefore) << records->data;

  const std::size_t beforeTap = simulator.events.mark();
  ASSERT_EQ(simulator.post("/watch/input", tapLine(*row)).status, 200);
  EXPECT_TRUE(simulator.events.waitFor(
      "log",
      [](const std::string& d) {
        return holdsAll(d, {"\"delivery\"", "not reachable"});
      },
      beforeTap))
      << "the tick was not queued for the absent phone";

  const auto received = [&](const std::string& d) {
    return holdsAll(d, {"phone: received", "toggleGoalDay", goalID});
  };
  EXPECT_EQ(simulator.events.count("log", received, beforeTap), 0u) << "nothing reached the absent phone";

  const std::size_t beforeBack = simulator.events.mark();
  ASSERT_EQ(simulator.post("/controls", R"({"phoneReachable":true})").status, 200);
  const auto applied = simulator.events.waitFor(
      "records", [&](const std::string& d) { return isDoneOn(d, goalID, today) == !*doneBefore; },
      beforeBack);
  ASSERT_TRUE(applied) << "the queued tick did not reach the phone's records";
  const auto repeated = [](const std::string& d) { return holdsAll(d, {"applied before"}); };
  EXPECT_EQ(
      simulator.events.count("log", received, beforeTap) - simulator.events.count("log", repeated, beforeTap),
      1u)
      << "the tick is applied once";
}

}  // namespace
}  // namespace pellory::simulator
