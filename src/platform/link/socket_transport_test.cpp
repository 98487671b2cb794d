#include "platform/link/socket_transport.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <future>
#include <thread>

#include "platform/base/test_bounds.h"
#include "platform/base/test_folder.h"
#include "platform/link/frame_reader.h"
#include "platform/link/recording_delegate.h"

namespace pellory::link {
namespace {

using namespace std::chrono_literals;

// How long a step of these tests (a connection, a reply) may take.
constexpr auto kBound = base::kStepBound;

TEST(FrameReader, CutsFramesWhateverTheChunksAndStopsAtAnOversizedHeader) {
  const std::string stream = encodeFrame("one") + encodeFrame("") + encodeFrame("three");
  for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{5}, stream.size()}) {
    FrameReader reader(16);
    std::vector<std::string> frames;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
      EXPECT_TRUE(reader.feed(std::string_view(stream).substr(at, chunk)));
      while (auto frame = reader.next()) frames.push_back(*frame);
    }
    EXPECT_EQ(frames, (std::vector<std::string>{"one", "", "three"})) << chunk;
    EXPECT_FALSE(reader.midFrame());
  }
  FrameReader reader(16);
  EXPECT_FALSE(reader.feed(encodeFrame("small") + std::string("\x7f\xff\xff\xff", 4) + "body"));
  EXPECT_TRUE(reader.overLimit());
  EXPECT_EQ(reader.next(), std::nullopt) << "nothing after an oversized header is handed out";
}

struct SocketFixture : ::testing::Test {
  base::TestFolder folder;
  const std::filesystem::path& dataDir = folder.path();
  RecordingDelegate phoneLog, watchLog;

  SocketFixture() {
    phoneLog.answer = [](const Dictionary& m) { return Dictionary{{"echo", m.at("n")}}; };
  }

  // Opens one side and waits for its activation (and, with `connected`, for the peer to be reachable).
  std::unique_ptr<SocketLink> open(Role role, RecordingDelegate& log, SocketOptions options = {},
                                   bool connected = false) {
    auto link = SocketLink::open(role, dataDir, std::move(options));
    EXPECT_TRUE(link.ok()) << link.error().message;
    const auto before = log.lines();
    (*link)->session().setDelegate(&log);
    (*link)->session().activate();
    EXPECT_TRUE(log.waitFor("activated 2", std::count(before.begin(), before.end(), "activated 2") + 1));
    // Each connection is one reachability change on and, later, one off: an odd count means connected.
    const long changes = std::count(before.begin(), before.end(), "reachability");
    if (connected) {
      EXPECT_TRUE(log.waitFor("reachability", changes + 1));
    }
    return std::move(*link);
  }

  // A message with a reply that comes back: everything sent before it has been handled by the phone.
  // The answer may come after a failed wait has ended the test: it goes to a promise the handlers share.
  void roundTrip(SocketLink& watch, int n) {
    auto answered = std::make_shared<std::promise<std::string>>();
    watch.session().sendMessage(
        {{"n", n}}, [answered](const Dictionary& reply) { answered->set_value(describe(reply)); },
        [answered](const LinkError& error) { answered->set_value(describe(error)); });
    auto future = answered->get_future();
    ASSERT_EQ(future.wait_for(kBound), std::future_status::ready)
        << "no reply to message " << n << " within " << base::describeBound(kBound);
    EXPECT_EQ(future.get(), "{\"echo\": " + std::to_string(n) + "}");
  }
};

// A link that closes fails what still waits for an answer while its session can be used: the watch then
// queues the message as a transfer, which is there for the next process. Nothing runs once it is gone.
TEST_F(SocketFixture, ALinkThatClosesFailsWhatWaitsWhileItsSessionCanStillQueueIt) {
  auto phone = open(Role::phone, phoneLog);
  auto watch = open(Role::watch, watchLog, {}, true);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  phoneLog.answer = [released](const Dictionary&) {  // holds the phone's queue until the watch is gone
    released.wait();
    return std::nullopt;
  };
  std::atomic<bool> gone{false}, calledWhenGone{false};
  std::optional<LinkError> failed, queued;
  Session& session = watch->session();
  session.sendMessage(
      {{"n", 1}}, [](const Dictionary&) {},
      [&](const LinkError& error) {
        if (gone) calledWhenGone = true;
        failed = error;
        queued = session.transferUserInfo({{"n", 1}});
      });
  ASSERT_TRUE(phoneLog.waitFor("message+reply {\"n\": 1}"));
  watch.reset();
  gone = true;
  release.set_value();
  EXPECT_FALSE(calledWhenGone);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, ErrorCode::notReachable);
  EXPECT_FALSE(queued) << describe(*queued);
  phone.reset();
  EXPECT_EQ(open(Role::watch, watchLog)->session().outstandingUserInfoTransfers(), 1u);
}

TEST_F(SocketFixture, MessagesKeepTheirOrderAndRepliesComeBack) {
  auto phone = open(Role::phone, phoneLog);
  auto watch = open(Role::watch, watchLog, {}, true);
  for (int n = 1; n <= 50; ++n) watch->session().sendMessage({{"n", n}}, nullptr, nullptr);
  watch->session().sendMessageData(Data{std::string(12'800, 'a')}, nullptr, nullptr);
  roundTrip(*watch, 51);
  std::vector<std::string> expected;
  for (int n = 1; n <= 50; ++n) expected.push_back("message {\"n\": " + std::to_string(n) + "}");
  expected.push_back("data 12800");
  expected.push_back("message+reply {\"n\": 51}");
  auto lines = phoneLog.lines();
  lines.erase(lines.begin(), lines.begin() + 2);  // activation and reachability
  EXPECT_EQ(lines, expected);
  struct stat info {};
  ASSERT_EQ(::stat((dataDir / "link").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(SocketFixture, UserInfoQueuedWhileThePhoneIsAwayArrivesOnceAfterTheWatchRestarted) {
  {
    auto watch = open(Role::watch, watchLog);
    EXPECT_FALSE(watch->session().transferUserInfo({{"action", "toggleTask"}, {"objectID", "T1"}}));
    EXPECT_FALSE(watch->session().transferUserInfo({{"action", "toggleTask"}, {"objectID", "T2"}}));
  }
  auto phone = open(Role::phone, phoneLog);
  for (int run = 0; run < 2; ++run) {
    auto watch = open(Role::watch, watchLog, {}, true);
    roundTrip(*watch, run);
  }
  auto lines = phoneLog.lines();
  std::erase_if(lines, [](const std::string& line) { return line.rfind("userInfo", 0) != 0; });
  EXPECT_EQ(lines, (std::vector<std::string>{"userInfo {\"action\": \"toggleTask\", \"objectID\": \"T1\"}",
                                             "userInfo {\"action\": \"toggleTask\", \"objectID\": \"T2\"}"}));
  auto watch = open(Role::watch, watchLog);
  EXPECT_EQ(watch->session().outstandingUserInfoTransfers(), 0u);
}

TEST_F(SocketFixture, ThePhoneServesTwoWatchProcessesAtOnceAndDropsNeither) {
  auto phone = open(Role::phone, phoneLog);
  RecordingDelegate secondLog;
  auto first = open(Role::watch, watchLog, {}, true);
  auto second = open(Role::watch, secondLog, {}, true);
  std::atomic<int> failures{0};
  constexpr int kEach = 50;
  for (int n = 0; n < kEach; ++n) {
    for (auto* watch : {first.get(), second.get()}) {
      watch->session().sendMessage({{"from", watch == first.get() ? "first" : "second"}, {"n", n}}, nullptr,
                                   [&](const LinkError&) { ++failures; });
    }
  }
  // Each reply comes after the phone has handled everything its connection sent before it.
  ASSERT_NO_FATAL_FAILURE(roundTrip(*first, 1000));
  ASSERT_NO_FATAL_FAILURE(roundTrip(*second, 2000));
  EXPECT_EQ(failures, 0) << "no sender heard of a closed connection";
  const auto received = phoneLog.lines();
  for (const char* from : {"first", "second"}) {
    for (int n = 0; n < kEach; ++n) {
      const std::string line =
          "message {\"from\": \"" + std::string(from) + "\", \"n\": " + std::to_string(n) + "}";
      EXPECT_EQ(std::count(received.begin(), received.end(), line), 1) << line;
    }
  }
  const auto lines = watchLog.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "reachability"), 1) << "the first watch stayed connected";
}

TEST_F(SocketFixture, APeerThatDoesNotReadIsCutOffWhileOthersAreServed) {
  SocketOptions options;
  options.sendQueueLimit = 64 * 1024;
  options.stallLimit = std::chrono::milliseconds(200);
  auto phone = open(Role::phone, phoneLog, options);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, (dataDir / "link" / "socket").c_str(), sizeof(address.sun_path) - 1);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Requests that each want a reply, sent without ever reading one.
  const std::string request =
      encodeFrame(encodeBinaryPlist({{"kind", "message"},
                                     {"id", 1},
                                     {"identity", "x"},
                                     {"wantsReply", true},
                                     {"wantsAck", false},
                                     {"body", Dictionary{{"n", Data{std::string(2000, 'r')}}}}})
                      .value());
  phoneLog.answer = [](const Dictionary& m) { return Dictionary{{"echo", m.at("n")}}; };
  timeval failsafe{std::chrono::duration_cast<std::chrono::seconds>(kBound).count(), 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &failsafe, sizeof failsafe);
  int sent = 0;
  while (sent < 5000 && ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) > 0) ++sent;
  EXPECT_TRUE(phoneLog.waitFor("reachability", 2)) << "the silent reader was cut off after " << sent;
  auto watch = open(Role::watch, watchLog, {}, true);
  roundTrip(*watch, 3);
  ::close(fd);
}

// The stall limit judges the peer: a link queue that was itself too busy to write for longer than the
// limit keeps a watch that reads all along. In real time, since the limit is on the steady clock.
TEST_F(SocketFixture, ALinkQueueBusyPastTheStallLimitKeepsAPeerThatReads) {
  SocketOptions options;
  options.stallLimit = 100ms;
  auto phone = open(Role::phone, phoneLog, options);
  auto watch = open(Role::watch, watchLog, {}, true);
  ASSERT_TRUE(phoneLog.waitFor("reachability"));
  constexpr int kMessages = 10;  // 600 kB: more than the socket takes at once
  phone->linkQueue().post([&] {
    for (int n = 0; n < kMessages; ++n) {
      phone->session().sendMessage({{"n", n}, {"blob", Data{std::string(60'000, 'b')}}}, nullptr, nullptr);
    }
    // Link work that takes its time, queued behind the sends.
    phone->linkQueue().post([] { std::this_thread::sleep_for(300ms); });
  });
  EXPECT_TRUE(
      watchLog.waitFor("message {\"blob\": <60000 bytes>, \"n\": " + std::to_string(kMessages - 1) + "}"));
  const auto lines = phoneLog.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "reachability"), 1) << "the watch stayed connected";
}

// The queue limit counts what the peer has not read: one piece of link work may send more than the limit
// to a peer that reads it.
TEST_F(SocketFixture, OnePieceOfLinkWorkMaySendMoreThanTheQueueLimitToAPeerThatReads) {
  SocketOptions options;
  options.sendQueueLimit = 64 * 1024;
  auto phone = open(Role::phone, phoneLog, options);
  auto watch = open(Role::watch, watchLog, {}, true);
  ASSERT_TRUE(phoneLog.waitFor("reachability"));
  constexpr int kMessages = 8;  // 80 kB
  phone->linkQueue().post([&] {
    for (int n = 0; n < kMessages; ++n) {
      phone->session().sendMessage({{"n", n}, {"blob", Data{std::string(10'000, 'b')}}}, nullptr, nullptr);
    }
  });
  EXPECT_TRUE(
      watchLog.waitFor("message {\"blob\": <10000 bytes>, \"n\": " + std::to_string(kMessages - 1) + "}"));
  const auto lines = phoneLog.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "reachability"), 1) << "the watch stayed connected";
}

TEST_F(SocketFixture, APeerOfAnotherUserIsRefused) {
  std::promise<uid_t> asked;
  std::once_flag once;
  SocketOptions options;
  options.acceptPeer = [&](const ucred& peer) {
    std::call_once(once, [&] { asked.set_value(peer.uid); });
    return false;  // as if the peer ran as someone else
  };
  auto phone = open(Role::phone, phoneLog, options);
  auto watch = open(Role::watch, watchLog);
  auto future = asked.get_future();
  ASSERT_EQ(future.wait_for(kBound), std::future_status::ready) << "the phone was not asked about the peer";
  EXPECT_EQ(future.get(), geteuid());
  phone.reset();  // ends the phone's thread: no later connection can slip in
  EXPECT_EQ(phoneLog.joined(), "activated 2\n") << "the phone never counted the watch as connected";
}

// Writes raw bytes to the phone's socket as a misbehaving client would, and reads until the phone hangs up.
std::string sendRaw(const std::filesystem::path& socketPath, const std::string& bytes, bool thenClose) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return "no connection";
  [[maybe_unused]] auto written = ::write(fd, bytes.data(), bytes.size());
  if (thenClose) ::shutdown(fd, SHUT_WR);
  timeval failsafe{std::chrono::duration_cast<std::chrono::seconds>(kBound).count(), 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &failsafe, sizeof failsafe);
  // What the phone says on every connection (that it has nothing queued for this peer) is read past.
  char buffer[256];
  ssize_t got = 0;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
  }
  ::close(fd);
  return got == 0 ? "closed" : "timed out";
}

TEST_F(SocketFixture, GarbageTruncatedAndOversizedFramesEndOnlyThatConnection) {
  auto phone = open(Role::phone, phoneLog);
  const auto socketPath = dataDir / "link" / "socket";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"garbage", encodeFrame("this is not a property list")},
      {"not a dictionary",
       encodeFrame(std::string("bplist00\x08\x08\x00\x00\x00\x00\x00\x00\x01\x01"
                               "\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00"
                               "\x00\x00\x00\x00\x00\x00\x00\x00\x09",
                               41))},
      {"oversized", std::string("\x7f\xff\xff\xff", 4) + std::string(1000, 'x')},
      {"truncated", encodeFrame(std::string(100, 'x')).substr(0, 30)},
  };
  for (const auto& [name, bytes] : cases) {
    EXPECT_EQ(sendRaw(socketPath, bytes, name == "truncated"), "closed") << name;
  }
  auto watch = open(Role::watch, watchLog, {}, true);
  roundTrip(*watch, 7);
  EXPECT_TRUE(watch->session().isReachable());
}

TEST_F(SocketFixture, ALinkFolderThatIsASymbolicLinkIsRefused) {
  std::filesystem::create_directories(dataDir / "elsewhere");
  std::filesystem::create_directory_symlink(dataDir / "elsewhere", dataDir / "link");
  auto link = SocketLink::open(Role::phone, dataDir);
  ASSERT_FALSE(link.ok());
  EXPECT_NE(link.error().message.find("is not a folder"), std::string::npos) << link.error().message;
}

}  // namespace
}  // namespace pellory::link
