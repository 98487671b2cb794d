#include "simulator/testing/running_simulator.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <regex>

namespace pellory::simulator {

using namespace std::chrono_literals;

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

void EventLog::add(const std::string& name, const std::string& data) {
  std::lock_guard lock(mutex_);
  events_.push_back({name, data, std::chrono::steady_clock::now()});
  changed_.notify_all();
}

std::size_t EventLog::mark() {
  std::lock_guard lock(mutex_);
  return events_.size();
}

std::optional<EventLog::Event> EventLog::waitFor(const std::string& name,
                                                 const std::function<bool(const std::string&)>& accept,
                                                 std::size_t since, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  std::optional<Event> found;
  // Each event is looked at once: the stream's reader waits for this lock while it is held.
  std::size_t next = since;
  changed_.wait_for(lock, limit, [&] {
    for (; next < events_.size(); ++next) {
      if (events_[next].name == name && accept(events_[next].data)) {
        found = events_[next];
        return true;
      }
    }
    return false;
  });
  return found;
}

bool EventLog::waitForQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::unique_lock lock(mutex_);
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    const auto last = events_.empty() ? now - quiet : events_.back().arrivedAt;
    if (now - last >= quiet) return true;
    if (now >= deadline) return false;
    changed_.wait_until(lock, std::min(deadline, last + quiet));
  }
}

std::optional<EventLog::Event> EventLog::latest(const std::string& name) {
  std::lock_guard lock(mutex_);
  for (auto event = events_.rbegin(); event != events_.rend(); ++event) {
    if (event->name == name) return *event;
  }
  return std::nullopt;
}

std::string EventLog::textAfter(const std::string& name, std::size_t since) {
  std::lock_guard lock(mutex_);
  std::string text;
  for (std::size_t i = since; i < events_.size(); ++i) {
    if (events_[i].name == name) text += events_[i].data + "\n";
  }
  return text;
}

std::size_t EventLog::count(const std::string& name, const std::function<bool(const std::string&)>& accept,
                            std::size_t since) {
  std::lock_guard lock(mutex_);
  std::size_t counted = 0;
  for (std::size_t i = since; i < events_.size(); ++i) {
    if (events_[i].name == name && accept(events_[i].data)) ++counted;
  }
  return counted;
}

RunningSimulator::RunningSimulator(const std::filesystem::path& program, const std::filesystem::path& dataDir,
                                   const std::vector<std::string>& arguments) {
  std::mutex mutex;
  std::condition_variable addressed;
  std::string address;
  std::vector<std::string> command = {"simulate", "--no-browser", "--data-dir", dataDir.string()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  auto started = process::RunningChild::start(
      program, command,
      [&](const std::string& line) {
        std::lock_guard lock(mutex);
        if (address.empty()) address = line;
        addressed.notify_all();
      },
      nullptr);
  if (!started) {
    failure = started.error().message;
    return;
  }
  child_ = std::move(*started);
  std::unique_lock lock(mutex);
  if (!addressed.wait_for(lock, EventLog::kLimit, [&] { return !address.empty(); })) {
    failure = "simulate printed no address within " + base::describeBound(EventLog::kLimit);
    return;
  }
  std::smatch parts;
  // Its first line on stdout is {"address": "http://127.0.0.1:PORT/?token=…"}.
  if (!std::regex_match(
          address, parts,
          std::regex(R"re(\{"address": ?"http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32})"\})re"))) {
    failure = "simulate printed \"" + address + "\" instead of its address";
    return;
  }
  port = std::stoi(parts[1]);
  token = parts[2];
  stream_ = std::make_unique<httplib::Client>("127.0.0.1", port);
  streamer_ = std::thread([this] {
    // As a page's event source does, the stream is opened again when the server ends it (it cuts off a
    // page that falls behind), a moment later; the server then sends the whole state again.
    for (bool first = true; !stopping_ && child_->running(); first = false) {
      if (!first) std::this_thread::sleep_for(20ms);
      std::string pending;
      stream_->Get("/events?token=" + token, [&](const char* data, std::size_t size) {
        pending.append(data, size);
        for (std::size_t end; (end = pending.find("\n\n")) != std::string::npos;) {
          const std::string block = pending.substr(0, end);
          pending.erase(0, end + 2);
          // "event: NAME\ndata: JSON" (a regular expression would recurse once per character of a picture's
          // event and overflow the stack).
          const std::size_t data = block.find("\ndata: ");
          if (block.starts_with("event: ") && data != std::string::npos)
            events.add(block.substr(7, data - 7), block.substr(data + 7));
        }
        return true;
      });
    }
  });
}

RunningSimulator::~RunningSimulator() {
  stop();
}

int RunningSimulator::stop() {
  // simulate stops the watch app and the phone first, each with a grace of its own: wait for all of it.
  if (!exitCode_) exitCode_ = child_ ? child_->stop(base::kRunBound) : -1;
  stopping_ = true;
  if (stream_) stream_->stop();
  if (streamer_.joinable()) streamer_.join();
  return *exitCode_;
}

RunningSimulator::Reply RunningSimulator::post(const std::string& path, const std::string& body,
                                               bool withToken) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(EventLog::kLimit);
  client.set_write_timeout(EventLog::kLimit);
  httplib::Headers headers;
  if (withToken) headers.emplace("X-Pellory-Token", token);
  const httplib::Result answer = client.Post(path.c_str(), headers, body, "application/json");
  if (!answer) return {0, "no answer to POST " + path + ": " + httplib::to_string(answer.error())};
  return {answer->status, answer->body};
}

std::optional<EventLog::Event> RunningSimulator::watchDrawn(std::size_t since) {
  if (port == 0) return std::nullopt;
  return events.waitFor(
      "surface", [](const std::string& d) { return isSurface(d, "watch"); }, since);
}

}  // namespace pellory::simulator
