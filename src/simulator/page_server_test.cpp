// The simulator as its user runs it: `pellory simulate` as a process, talked to over HTTP.
#include <gtest/gtest.h>
#include <httplib.h>
#include <rapidjson/document.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <regex>
#include <thread>

#include "platform/base/test_folder.h"
#include "simulator/child_process.h"

namespace pellory::simulator {
namespace {

using namespace std::chrono_literals;

// One page's view of the server-sent events, gathered on a thread of its own.
class EventLog {
 public:
  void add(const std::string& name, const std::string& data) {
    std::lock_guard lock(mutex_);
    events_.push_back({name, data});
    changed_.notify_all();
  }
  // How many events came so far: a mark to wait from.
  std::size_t mark() {
    std::lock_guard lock(mutex_);
    return events_.size();
  }
  // Waits (up to the limit) for an event of that name, after the mark, whose data the predicate
  // accepts; its data.
  std::optional<std::string> waitFor(const std::string& name,
                                     const std::function<bool(const std::string&)>& accept,
                                     std::size_t since = 0, std::chrono::milliseconds limit = 20s) {
    std::unique_lock lock(mutex_);
    std::optional<std::string> found;
    changed_.wait_for(lock, limit, [&] {
      for (std::size_t i = since; i < events_.size(); ++i) {
        if (events_[i].first == name && accept(events_[i].second)) {
          found = events_[i].second;
          return true;
        }
      }
      return false;
    });
    return found;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::string, std::string>> events_;
};

struct RunningSimulator {
  TestFolder folder;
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
      EXPECT_EQ(child->stop(), 0) << "simulate ends cleanly on SIGTERM";
    }
    if (stream) stream->stop();
    if (streamer.joinable()) streamer.join();
  }

  httplib::Result post(const std::string& path, const std::string& body, bool withToken = true) {
    httplib::Client client("127.0.0.1", port);
    httplib::Headers headers;
    if (withToken) headers.emplace("X-Pellory-Token", token);
    return client.Post(path.c_str(), headers, body, "application/json");
  }
};

// The first button of a surface event whose action names the intent, as "x,y" of its middle; nothing when
// the event does not read as a surface with such a button.
std::optional<std::pair<double, double>> buttonMiddle(const std::string& surfaceJson,
                                                      const std::string& intent) {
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
    return std::pair{frame[0].GetDouble() + frame[2].GetDouble() / 2,
                     frame[1].GetDouble() + frame[3].GetDouble() / 2};
  }
  return std::nullopt;
}

bool isSurface(const std::string& data, const std::string& id) {
  return data.find("\"id\":\"" + id + "\"") != std::string::npos;
}

TEST(Simulator, ATapOnAWidgetRunsItsIntentAndPushesEveryWidgetAgain) {
  RunningSimulator simulator;
  ASSERT_GT(simulator.port, 0);
  const auto large = simulator.events.waitFor(
      "surface", [](const std::string& d) { return isSurface(d, "PelloryWidget-systemLarge"); });
  ASSERT_TRUE(large);
  const auto goal = buttonMiddle(*large, "UpdateGoalIntent");
  ASSERT_TRUE(goal);

  // Refused: no token, a foreign Host, a malformed body, a place with no button. None changes anything.
  const std::string tap = R"({"id":"PelloryWidget-systemLarge","x":)" + std::to_string(goal->first) +
                          R"(,"y":)" + std::to_string(goal->second) + "}";
  EXPECT_EQ(simulator.post("/widget/tap", tap, false)->status, 403);
  httplib::Client foreign("127.0.0.1", simulator.port);
  EXPECT_EQ(foreign.Get("/", {{"Host", "rebound.example:" + std::to_string(simulator.port)}})->status, 403);
  EXPECT_EQ(simulator.post("/widget/tap", "{not json")->status, 400);
  EXPECT_EQ(simulator.post("/widget/tap", R"({"id":"PelloryWidget-systemLarge","x":1e999,"y":0})")->status,
            400);
  EXPECT_EQ(simulator.post("/widget/tap", R"({"id":"PelloryWidget-systemLarge","x":2,"y":2})")->status, 422);
  EXPECT_EQ(simulator.post("/watch/input", R"({"line":"render /tmp/x.png"})")->status, 400);

  const std::size_t beforeTap = simulator.events.mark();
  auto reply = simulator.post("/widget/tap", tap);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200) << reply->body;
  EXPECT_NE(reply->body.find("UpdateGoalIntent"), std::string::npos);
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
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->status, 200);
  EXPECT_EQ(picture->body.substr(1, 3), "PNG");
  EXPECT_EQ(reader.Get("/")->status, 200);
}

}  // namespace
}  // namespace pellory::simulator
