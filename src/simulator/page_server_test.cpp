// The simulator as its user runs it: `pellory simulate` as a process, talked to over HTTP.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <rapidjson/document.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/base/test_folder.h"
#include "platform/calendar/device_calendar.h"
#include "simulator/testing/running_simulator.h"

namespace pellory::simulator {
namespace {

using namespace std::chrono_literals;

// A simulator on a data folder of its own, which ends cleanly when it is stopped.
struct FolderOwner {
  base::TestFolder folder;
};
struct SimulatorUnderTest : FolderOwner, RunningSimulator {
  SimulatorUnderTest() : RunningSimulator(PELLORY_BINARY, folder.path()) { EXPECT_GT(port, 0) << failure; }
  ~SimulatorUnderTest() { EXPECT_EQ(stop(), 0) << "simulate ends cleanly on SIGTERM"; }
};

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
// Whether the event is the watch drawn with a goal to tick: its snapshot from the phone has come.
bool isWatchWithAGoal(const std::string& data) {
  return isSurface(data, "watch") && holdsAll(data, {"toggleGoal "});
}

std::optional<PressedButton> goalRow(const std::optional<EventLog::Event>& watch, std::string& goalID) {
  if (!watch) return std::nullopt;
  const auto row = buttonMiddle(watch->data, "toggleGoal ");
  if (row) goalID = row->action.substr(std::string("toggleGoal ").size());
  return row;
}

TEST(Simulator, ATapOnAWidgetRunsItsIntentAndPushesEveryWidgetAgain) {
  SimulatorUnderTest simulator;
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
  const httplib::Result rebound =
      foreign.Get("/", {{"Host", "rebound.example:" + std::to_string(simulator.port)}});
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
    ASSERT_TRUE(simulator.events.waitFor(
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
  const httplib::Result page = reader.Get("/");
  ASSERT_TRUE(page) << httplib::to_string(page.error());
  EXPECT_EQ(page->status, 200);
}

// A page is sent the whole state once, as its stream opens; every later event comes on its own. Two
// changes of the controls after the state bring two "controls" events, not the state's again with each.
TEST(Simulator, AStreamSendsThePageLoadStateOnceAndEveryLaterEventAlone) {
  SimulatorUnderTest simulator;
  ASSERT_TRUE(simulator.watchDrawn(0)) << "the watch was not drawn";
  const std::size_t beforeChanges = simulator.events.mark();
  for (const std::string appearance : {"dark", "light"}) {
    ASSERT_EQ(simulator.post("/controls", R"({"appearance":")" + appearance + R"("})").status, 200);
    ASSERT_TRUE(simulator.events.waitFor(
        "controls", [&](const std::string& d) { return holdsAll(d, {R"("appearance":")" + appearance}); },
        beforeChanges))
        << "no controls event for " << appearance;
  }
  EXPECT_EQ(simulator.events.count(
                "controls", [](const std::string&) { return true; }, beforeChanges),
            2u)
      << simulator.events.textAfter("controls", beforeChanges);
}

TEST(Simulator, AWatchTickOnYesterdaysPageReachesThePhoneHalfASecondLaterWithYesterdaysKey) {
  SimulatorUnderTest simulator;
  ASSERT_TRUE(simulator.events.waitFor("surface", isWatchWithAGoal)) << "today's page shows no goal";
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
  SimulatorUnderTest simulator;
  // The watch shows today's goals, from the phone's first snapshot, before the phone goes away.
  ASSERT_TRUE(simulator.events.waitFor("surface", isWatchWithAGoal)) << "today's page shows no goal";
  const std::size_t beforeAway = simulator.events.mark();
  ASSERT_EQ(simulator.post("/controls", R"({"phoneReachable":false})").status, 200);
  ASSERT_TRUE(simulator.events.waitFor(
      "log", [](const std::string& d) { return holdsAll(d, {"the phone is away"}); }, beforeAway));
  std::string goalID;
  const auto row = goalRow(simulator.events.waitFor("surface", isWatchWithAGoal, beforeAway), goalID);
  ASSERT_TRUE(row) << "today's page shows a goal with the phone away";
  const std::string today = dayKeyFromToday(0);
  const auto records = simulator.events.latest("records");
  ASSERT_TRUE(records);
  const std::optional<bool> doneBefore = isDoneOn(records->data, goalID, today);
  ASSERT_TRUE(doneBefore) << records->data;

  const std::size_t beforeTap = simulator.events.mark();
  ASSERT_EQ(simulator.post("/watch/input", tapLine(*row)).status, 200);
  ASSERT_TRUE(simulator.events.waitFor(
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
  ASSERT_TRUE(applied) << "the queued tick did not reach the phone's records; the log since the tap:\n"
                       << simulator.events.textAfter("log", beforeTap);
  const auto repeated = [](const std::string& d) { return holdsAll(d, {"applied before"}); };
  EXPECT_EQ(
      simulator.events.count("log", received, beforeTap) - simulator.events.count("log", repeated, beforeTap),
      1u)
      << "the tick is applied once";
}

// A connection to the server as any local process makes one; -1 when it cannot connect. Without waiting,
// the connection may still be on its way when it is returned.
int connectTo(int port, bool wait = true) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (wait ? 0 : SOCK_NONBLOCK), 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
      (wait || errno != EINPROGRESS)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool sendAll(int fd, const std::string& text) {
  return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

std::string getHead(int port, const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
}

// A page that opens the event stream and never reads it, nor closes it; -1 when it cannot connect.
int heldEventStream(int port, const std::string& target = "/events") {
  const int fd = connectTo(port);
  if (fd >= 0 && !sendAll(fd, getHead(port, target))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads from the connection until the text has come (true), it closes or EventLog::kLimit passes (false).
bool readUntil(int fd, const std::string& text, std::string& received) {
  const auto deadline = std::chrono::steady_clock::now() + EventLog::kLimit;
  while (received.find(text) == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd wait{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&wait, 1, int(left.count())) <= 0) return false;
    char buffer[65536];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    received.append(buffer, std::size_t(got));
  }
  return true;
}

// What a client that sends a body piece by piece heard back, and how much of the body it got to send.
struct Answered {
  std::string statusLine;
  std::size_t sent = 0;
};

// Sends the head, then the pieces, until the server answers or closes, or all are sent (then ends writing
// when asked); then reads the answer's first line, for up to ten seconds.
Answered sendUntilAnswered(int port, const std::string& head, const std::vector<std::string_view>& pieces,
                           bool endWriting) {
  Answered answered;
  const int fd = connectTo(port);
  if (fd < 0 || !sendAll(fd, head)) {
    if (fd >= 0) ::close(fd);
    return answered;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::size_t piece = 0;
  std::size_t offset = 0;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (piece < pieces.size() && std::chrono::steady_clock::now() < deadline) {
    pollfd wait{fd, POLLIN | POLLOUT, 0};
    if (::poll(&wait, 1, 10000) <= 0 || (wait.revents & (POLLIN | POLLHUP | POLLERR))) break;
    const std::string_view text = pieces[piece];
    const ssize_t put = ::send(fd, text.data() + offset, text.size() - offset, MSG_NOSIGNAL);
    if (put < 0 && errno != EAGAIN) break;
    if (put > 0) {
      answered.sent += std::size_t(put);
      offset += std::size_t(put);
      if (offset == text.size()) ++piece, offset = 0;
    }
  }
  if (piece == pieces.size() && endWriting) ::shutdown(fd, SHUT_WR);
  std::string received;
  readUntil(fd, "\r\n", received);
  answered.statusLine = received.substr(0, received.find("\r\n"));
  ::close(fd);
  return answered;
}

std::string gzipped(const std::string& text) {
  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out(deflateBound(&stream, text.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = uInt(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = uInt(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

TEST(Simulator, ABodyOverTheLimitIsRefusedInEveryTransferEncodingBeforeItIsRead) {
  SimulatorUnderTest simulator;
  ASSERT_GT(simulator.port, 0);
  // A change the server would take, padded far beyond the limit with white space that JSON allows: 64 MiB
  // as sent, more than the sockets' buffers hold, so that the server must read to let it all through.
  const std::string change = R"({"appearance":"dark"})";
  const std::string padding(std::size_t(1) << 20, ' ');
  const std::string chunk = "100000\r\n" + padding + "\r\n";
  const std::string firstChunk = (std::ostringstream() << std::hex << change.size() << "\r\n"
                                                       << change << "\r\n")
                                     .str();
  std::vector<std::string_view> raw = {change};
  std::vector<std::string_view> chunks = {firstChunk};
  for (int i = 0; i < 64; ++i) {
    raw.push_back(padding);
    chunks.push_back(chunk);
  }
  chunks.push_back("0\r\n\r\n");
  const std::size_t rawSize = change.size() + 64 * padding.size();
  // Compressed, 8 MiB make a body well within the limit as sent.
  const std::string compressed = gzipped(change + std::string(std::size_t(8) << 20, ' '));
  ASSERT_LT(compressed.size(), 64u * 1024);
  const std::vector<std::string_view> compressedPieces = {compressed};
  const std::string head = "POST /controls HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(simulator.port) +
                           "\r\nX-Pellory-Token: " + simulator.token +
                           "\r\nContent-Type: application/json\r\n";
  struct Case {
    const char* form;
    std::string headers;
    const std::vector<std::string_view>& pieces;
    bool endWriting;
  };
  const std::size_t beforeBodies = simulator.events.mark();
  for (const Case& sent : {
           Case{"chunked", "Transfer-Encoding: chunked\r\n", chunks, false},
           Case{"without a length, to the end", "Connection: close\r\n", raw, true},
           Case{"with its length", "Content-Length: " + std::to_string(rawSize) + "\r\n", raw, false},
           Case{"compressed",
                "Content-Encoding: gzip\r\nContent-Length: " + std::to_string(compressed.size()) + "\r\n",
                compressedPieces, false},
       }) {
    const Answered answered =
        sendUntilAnswered(simulator.port, head + sent.headers + "\r\n", sent.pieces, sent.endWriting);
    EXPECT_TRUE(answered.statusLine.starts_with("HTTP/1.1 413")) << sent.form << ": " << answered.statusLine;
    if (sent.pieces.size() > 1) {
      EXPECT_LT(answered.sent, rawSize / 2) << sent.form << ": the server read on past the limit";
    }
  }
  // Every change the server takes is announced to the page.
  EXPECT_EQ(simulator.events.count(
                "controls", [](const std::string&) { return true; }, beforeBodies),
            0u)
      << "a refused body changed the controls";
  const auto taken = simulator.post("/controls", R"({"appearance":"dark"})");
  EXPECT_EQ(taken.status, 200) << "a body within the limit still goes through: " << taken.body;
}

// Raises this process's limit of open files (the simulator started after it inherits it), for the
// connections a test holds.
void allowOpenFiles(rlim_t wanted) {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = std::min(std::max(limit.rlim_cur, wanted), limit.rlim_max);
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

TEST(Simulator, HeldAndSlowConnectionsLeaveThePageThatHoldsTheTokenAnswered) {
  allowOpenFiles(4096);
  SimulatorUnderTest simulator;
  ASSERT_GT(simulator.port, 0);
  const int port = simulator.port;
  // Connections that say nothing, and connections whose head never ends: a byte every half second keeps
  // each one's reads from timing out.
  std::vector<int> held;
  for (int i = 0; i < 1000; ++i) held.push_back(connectTo(port, false));
  std::vector<int> slow;
  for (int i = 0; i < 100; ++i) {
    const int fd = connectTo(port);
    if (fd >= 0 &&
        sendAll(fd, "GET /simulator.css HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n"))
      slow.push_back(fd);
  }
  std::atomic<bool> done{false};
  std::thread dribbler([&] {
    while (!done) {
      for (const int fd : slow) ::send(fd, "X", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      std::this_thread::sleep_for(500ms);
    }
  });
  std::this_thread::sleep_for(1s);

  httplib::Client page("127.0.0.1", port);
  page.set_connection_timeout(3, 0);
  page.set_read_timeout(3, 0);
  const httplib::Headers withToken = {{"X-Pellory-Token", simulator.token}};
  const httplib::Result style = page.Get("/simulator.css", withToken);
  EXPECT_TRUE(style && style->status == 200)
      << "the page's style did not come: " << (style ? "" : httplib::to_string(style.error()));
  const httplib::Result change =
      page.Post("/controls", withToken, R"({"appearance":"dark"})", "application/json");
  EXPECT_TRUE(change && change->status == 200) << "the page's change did not go through";
  done = true;
  dribbler.join();
  for (const int fd : held)
    if (fd >= 0) ::close(fd);
  for (const int fd : slow) ::close(fd);
}

TEST(Simulator, EventStreamsWithoutTheTokenLeaveTheStreamOfThePageThatHoldsIt) {
  SimulatorUnderTest simulator;
  ASSERT_GT(simulator.port, 0);
  const int holder = heldEventStream(simulator.port, "/events?token=" + simulator.token);
  std::string received;
  ASSERT_TRUE(readUntil(holder, "event: controls", received)) << "the page's stream did not open";
  std::vector<int> others;
  // More of them than there may be pages: each has subscribed once it has its first event.
  for (int i = 0; i < 16; ++i) others.push_back(heldEventStream(simulator.port));
  for (const int fd : others) {
    std::string first;
    EXPECT_TRUE(readUntil(fd, "event: ", first));
  }
  ASSERT_EQ(simulator.post("/controls", R"({"appearance":"dark"})").status, 200);
  // What came before the change is passed over: the change's own event must come on the same stream.
  const std::size_t beforeChange = received.size();
  std::string afterChange;
  EXPECT_TRUE(readUntil(holder, R"("appearance":"dark")", afterChange))
      << "the stream of the page that holds the token was closed (" << beforeChange << " bytes came before)";
  ::close(holder);
  for (const int fd : others) ::close(fd);
}

TEST(Simulator, ASecondSimulatorCannotListenOnThePortTheFirstHolds) {
  SimulatorUnderTest first;
  ASSERT_GT(first.port, 0);
  const base::TestFolder otherFolder;
  const std::string port = std::to_string(first.port);
  const base::Result<process::FinishedChild> second = process::runChild(
      PELLORY_BINARY, {"simulate", "--no-browser", "--data-dir", otherFolder.path().string(), "--port", port},
      30s);
  ASSERT_TRUE(second) << "the second simulator is still running: " << second.error().message;
  EXPECT_EQ(second->exitCode, 1);
  EXPECT_NE(second->err.find("127.0.0.1:" + port), std::string::npos) << second->err;
  EXPECT_EQ(second->out, "") << "no address is printed";
  for (const char* appearance :
       {"dark", "light", "dark", "light", "dark", "light", "dark", "light", "dark", "light"}) {
    const auto change = first.post("/controls", std::string(R"({"appearance":")") + appearance + "\"}");
    EXPECT_EQ(change.status, 200) << "a change of the first page failed: " << change.body;
  }
}

TEST(Simulator, ManyOpenEventStreamsLeaveTheServerAnswering) {
  SimulatorUnderTest simulator;
  ASSERT_GT(simulator.port, 0);
  // More pages than the server has threads, each holding its stream open.
  std::vector<int> pages;
  for (int i = 0; i < 32; ++i) pages.push_back(heldEventStream(simulator.port));
  EXPECT_EQ(std::count(pages.begin(), pages.end(), -1), 0);
  httplib::Client client("127.0.0.1", simulator.port);
  client.set_read_timeout(EventLog::kLimit);
  const httplib::Result page = client.Get("/simulator.css");
  EXPECT_TRUE(page && page->status == 200) << "the server no longer answers";
  const auto change = simulator.post("/controls", R"({"appearance":"dark"})");
  EXPECT_EQ(change.status, 200) << "a change no longer goes through: " << change.body;
  for (const int fd : pages) ::close(fd);
}

TEST(Simulator, ALineTheWatchAppRefusesIsRefusedWithItsOwnMessage) {
  SimulatorUnderTest simulator;
  ASSERT_TRUE(simulator.watchDrawn(0)) << "the watch was not drawn";
  // The creation screen takes typed requests.
  ASSERT_EQ(simulator.post("/watch/input", R"({"line":"tap-add"})").status, 200);
  for (const auto& [line, message] :
       {std::pair{R"(type \"Call mum\" tomorrow)", "nothing may follow the quoted text"},
        std::pair{"tap-row 0", "tap-row wants a row number from 1"}}) {
    const auto sent = simulator.post("/watch/input", std::string(R"({"line":")") + line + "\"}");
    EXPECT_EQ(sent.status, 400) << line;
    EXPECT_NE(sent.body.find(message), std::string::npos) << line << ": " << sent.body;
  }
  const auto closed = simulator.post("/watch/input", R"({"line":"tap-close"})");
  EXPECT_EQ(closed.status, 200) << "a line the watch app runs: " << closed.body;
}

// A process's state letter and parent ("R", "Z", …), as /proc tells; nothing once it is gone.
std::optional<std::pair<char, pid_t>> processState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) return std::nullopt;
  // "pid (command) state ppid …": the command may hold spaces, so the fields are read after its ")".
  std::istringstream fields(line.substr(line.rfind(')') + 1));
  char state = 0;
  pid_t parent = 0;
  fields >> state >> parent;
  return std::pair{state, parent};
}

// The running child processes of the parent whose command line holds the text.
std::vector<pid_t> childrenRunning(pid_t parent, const std::string& text) {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto state = processState(std::stoi(name));
    std::ifstream cmdline(entry.path() / "cmdline");
    const std::string command((std::istreambuf_iterator<char>(cmdline)), {});
    if (state && state->second == parent && state->first != 'Z' && command.find(text) != std::string::npos)
      found.push_back(std::stoi(name));
  }
  return found;
}

TEST(Simulator, AWatchEventTheWatchAppCannotTakeIsTheServersFailureNotThePages) {
  SimulatorUnderTest simulator;
  ASSERT_GT(simulator.port, 0);
  const std::vector<pid_t> watch = childrenRunning(simulator.pid(), std::string("watch") + '\0' + "run");
  ASSERT_EQ(watch.size(), 1u);
  ASSERT_EQ(::kill(watch.front(), SIGKILL), 0);
  // Its input takes lines until the last of its threads has ended and closed it.
  const auto deadline = std::chrono::steady_clock::now() + EventLog::kLimit;
  RunningSimulator::Reply sent;
  do {
    sent = simulator.post("/watch/input", R"({"line":"swipe left"})");
    if (sent.status == 200) std::this_thread::sleep_for(10ms);
  } while (sent.status == 200 && std::chrono::steady_clock::now() < deadline);
  EXPECT_EQ(sent.status, 503) << sent.body;
  EXPECT_EQ(simulator.post("/watch/input", R"({"line":"quit"})").status, 400) << "a bad event is still 400";
}

TEST(Simulator, AHangUpStopsTheRunAsCtrlCDoesWithEveryChildGone) {
  SimulatorUnderTest simulator;
  ASSERT_GT(simulator.port, 0);
  std::vector<pid_t> children;
  for (const auto& [group, verb] : {std::pair{"phone", "serve"}, std::pair{"watch", "run"}}) {
    const std::vector<pid_t> found = childrenRunning(simulator.pid(), std::string(group) + '\0' + verb);
    children.insert(children.end(), found.begin(), found.end());
  }
  ASSERT_EQ(children.size(), 2u) << "the phone and the watch";
  ASSERT_EQ(::kill(simulator.pid(), SIGHUP), 0);
  EXPECT_EQ(simulator.stop(), 0);
  for (const pid_t child : children) {
    EXPECT_FALSE(processState(child)) << child << " is left running";
    if (processState(child)) ::kill(child, SIGKILL);
  }
}

// The phone's folder removed under the run: its phone would have written on into deleted files, and a
// second phone could have started on the folder. The run ends by itself, exit 1, with every child gone.
TEST(Simulator, APhoneFolderRemovedUnderTheRunEndsItWithEveryChildGone) {
  FolderOwner data;
  RunningSimulator simulator(PELLORY_BINARY, data.folder.path());
  ASSERT_GT(simulator.port, 0) << simulator.failure;
  const std::vector<pid_t> phone = childrenRunning(simulator.pid(), std::string("phone") + '\0' + "serve");
  ASSERT_EQ(phone.size(), 1u);
  std::filesystem::remove_all(data.folder.path() / "phone");
  // Bounded: the run looks at its folders twice a second.
  for (int waited = 0; waited < 2000; ++waited) {
    const auto state = processState(simulator.pid());
    if (!state || state->first == 'Z') break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto state = processState(simulator.pid());
  EXPECT_TRUE(!state || state->first == 'Z') << "simulate still runs";
  EXPECT_EQ(simulator.stop(), 1);
  EXPECT_FALSE(processState(phone.front())) << "the phone is left running";
}

}  // namespace
}  // namespace pellory::simulator
