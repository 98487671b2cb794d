// `phone serve` as its own process, taking the watch's toggles while it is killed at random points of a
// queued delivery, and while two watch-side processes send at once: every toggle is applied exactly once.
// The kill test runs PELLORY_LINK_SOAK_ROUNDS rounds (20 unless set) and prints its figures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>

#include "cli/testing/command_line_harness.h"
#include "daymodel/snapshot_json.h"
#include "platform/base/test_bounds.h"
#include "platform/base/test_folder.h"
#include "platform/link/frame_reader.h"
#include "platform/link/plist_value.h"
#include "platform/link/recording_delegate.h"
#include "platform/link/socket_transport.h"
#include "programs/pellory-phone/phone_commands.h"
#include "programs/pellory-watch/link_commands.h"
#include "programs/pellory/snapshot_commands.h"

namespace pellory::cli {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// How long a step of these tests (a log line, a delivery, the end of a process) may take.
constexpr auto kBound = base::kStepBound;

testing::Outcome runPhone(std::vector<std::string> arguments, const fs::path& dir) {
  arguments.insert(arguments.begin(), "phone");
  arguments.insert(arguments.end(), {"--data-dir", dir.string()});
  return testing::runInChild(
      [](CLI::App& app, const CommandOutput& output) { registerPhoneCommands(app, output); }, arguments);
}

// `phone serve` as a process of its own whose log lines (its standard error) the test reads.
class ServeProcess {
 public:
  explicit ServeProcess(const fs::path& dir) {
    std::fflush(nullptr);
    int fds[2];
    if (::pipe(fds) != 0) return;
    const std::string folder = dir.string();
    // The program itself, not a fork of this process: the test's own threads hold locks a fork would copy.
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      ::dup2(fds[1], STDERR_FILENO);
      ::execl(PELLORY_BINARY, "pellory", "phone", "serve", "--data-dir", folder.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(fds[1]);
    log_ = fds[0];
  }
  ~ServeProcess() {
    if (pid_ > 0) end(SIGKILL);
    if (log_ >= 0) ::close(log_);
  }

  // Reads the log until `count` lines holding `text` have come since the start; false when the process
  // ended or `failsafe` passed first.
  bool waitForLines(const std::string& text, int count, std::chrono::milliseconds failsafe = kBound) {
    const auto deadline = std::chrono::steady_clock::now() + failsafe;
    while (linesWith(text) < count) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left <= 0ms || !readSome(static_cast<int>(left.count()))) return false;
    }
    return true;
  }
  // Reads what the log holds now, waiting at most `ms` for it; false when the process closed it.
  bool readSome(int ms) {
    pollfd wait{log_, POLLIN, 0};
    if (::poll(&wait, 1, ms) <= 0) return true;
    char buffer[4096];
    const ssize_t got = ::read(log_, buffer, sizeof buffer);
    if (got <= 0) return false;
    text_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
  int linesWith(const std::string& text) const {
    int count = 0;
    for (std::size_t at = text_.find(text); at != std::string::npos; at = text_.find(text, at + 1)) ++count;
    return count;
  }
  // Sends the signal (0: none, for a process that ends by itself) and returns the exit status (-1 when
  // killed by it, or by the test when it had not ended within the bound).
  int end(int signal) {
    ::kill(pid_, signal);
    const std::optional<int> status = base::waitForChild(pid_, kBound);
    pid_ = -1;
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  }
  const std::string& log() const { return text_; }

 private:
  pid_t pid_ = -1;
  int log_ = -1;
  std::string text_;
};

std::string dayKeyNumber(int n) {
  char text[32];  // room for any int, though n stays small
  std::snprintf(text, sizeof text, "2025-%02d-%02d", 1 + n / 28, 1 + n % 28);
  return text;
}

link::Dictionary goalToggle(const std::string& goal, int n) {
  return {{"action", "toggleGoalDay"}, {"objectID", goal}, {"dayKey", dayKeyNumber(n)}};
}

// The goal's done days as the phone publishes them, or the error.
std::string doneDaysOf(const fs::path& dir) {
  const testing::Outcome listed = runPhone({"list"}, dir);
  auto snapshot = daymodel::decodeWidgetSharable(listed.out);
  if (!snapshot) return "unreadable: " + snapshot.error().message + "; " + listed.err;
  if (snapshot->goals.size() != 1) return "not one goal: " + listed.out;
  std::vector<std::string> days;
  snapshot->goals[0].doneDays.forEach(
      [&](std::string_view day, bool done) { days.push_back(std::string(day) + (done ? "" : " (undone)")); });
  std::sort(days.begin(), days.end());
  std::string text;
  for (const std::string& day : days) text += day + " ";
  return text;
}

std::string expectedDays(int count) {
  std::string days;
  for (int n = 0; n < count; ++n) days += dayKeyNumber(n) + " ";
  return days;
}

// A phone with one goal, made once and copied for each round.
struct Phone {
  base::TestFolder folder;
  std::string goal;
  Phone() {
    const testing::Outcome added = runPhone({"add", "goal", "Stretch"}, folder.path());
    const auto at = added.out.find("\"objectID\": \"");
    if (at != std::string::npos) goal = added.out.substr(at + 13, added.out.find('"', at + 13) - at - 13);
  }
};

std::unique_ptr<link::SocketLink> openWatch(const fs::path& dir, link::RecordingDelegate& log) {
  link::SocketOptions options;
  options.retryInterval = 5ms;
  auto watch = link::SocketLink::open(link::Role::watch, dir, options).value();
  watch->session().setDelegate(&log);
  watch->session().activate();
  log.waitFor("activated 2");
  return watch;
}

bool waitUntilDelivered(link::SocketLink& watch, ServeProcess& phone) {
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  while (watch.session().outstandingUserInfoTransfers() > 0 && std::chrono::steady_clock::now() < deadline) {
    if (!phone.readSome(20)) return false;
  }
  return watch.session().outstandingUserInfoTransfers() == 0;
}

int soakRounds() {
  const char* text = std::getenv("PELLORY_LINK_SOAK_ROUNDS");
  return text && std::atoi(text) > 0 ? std::atoi(text) : 20;
}

TEST(PhoneServeDelivery, APhoneKilledWhileQueuedTogglesArriveAppliesEachOnce) {
  Phone phone;
  ASSERT_FALSE(phone.goal.empty());
  constexpr int kToggles = 4;
  std::mt19937 random(20251218);
  int kills = 0, wrong = 0;
  const int rounds = soakRounds();
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    base::TestFolder folder;
    fs::copy(phone.folder.path(), folder.path(), fs::copy_options::recursive);
    link::RecordingDelegate watchLog;
    auto watch = openWatch(folder.path(), watchLog);
    for (int n = 0; n < kToggles; ++n)
      ASSERT_FALSE(watch->session().transferUserInfo(goalToggle(phone.goal, n)));
    // Killed after a random number of received toggles (none to all), and after a random further wait.
    for (int attempt = 0; attempt < 2 && watch->session().outstandingUserInfoTransfers() > 0; ++attempt) {
      ServeProcess serve(folder.path());
      const int left = static_cast<int>(watch->session().outstandingUserInfoTransfers());
      serve.waitForLines("received {\"action\": \"toggleGoalDay\"",
                         std::uniform_int_distribution<int>(0, left)(random), 3s);
      for (int spin = std::uniform_int_distribution<int>(0, 20000)(random); spin > 0; --spin) {
        std::atomic_signal_fence(std::memory_order_seq_cst);
      }
      serve.end(SIGKILL);
      ++kills;
    }
    {
      ServeProcess serve(folder.path());
      ASSERT_TRUE(serve.waitForLines("serving on", 1)) << serve.log();
      ASSERT_TRUE(waitUntilDelivered(*watch, serve)) << serve.log();
      EXPECT_EQ(serve.end(SIGTERM), 0);
    }
    watch.reset();
    const std::string days = doneDaysOf(folder.path());
    EXPECT_EQ(days, expectedDays(kToggles));
    if (days != expectedDays(kToggles)) ++wrong;
  }
  std::cout << "kill soak: " << rounds << " rounds, " << kills << " kills, " << rounds * kToggles
            << " toggles, " << wrong << " rounds with a toggle lost or applied twice\n";
}

TEST(PhoneServeDelivery, TwoWatchProcessesSendingAtOnceHaveEachToggleAppliedOnce) {
  Phone phone;
  ASSERT_FALSE(phone.goal.empty());
  ServeProcess serve(phone.folder.path());
  ASSERT_TRUE(serve.waitForLines("serving on", 1));
  link::RecordingDelegate firstLog, secondLog;
  auto first = openWatch(phone.folder.path(), firstLog);
  auto second = openWatch(phone.folder.path(), secondLog);
  ASSERT_TRUE(firstLog.waitFor("reachability") && secondLog.waitFor("reachability"));
  constexpr int kEach = 50;
  std::atomic<int> fallbacks{0};
  for (int n = 0; n < kEach; ++n) {
    for (int side = 0; side < 2; ++side) {
      link::Session& session = (side == 0 ? first : second)->session();
      const link::Dictionary toggle = goalToggle(phone.goal, 2 * n + side);
      const link::Identity identity = session.newIdentity();
      // The watch's delivery: an interactive message, handed to the queued transfer when it fails.
      session.sendMessage(
          toggle, nullptr,
          [&session, &fallbacks, toggle, identity](const link::LinkError&) {
            ++fallbacks;
            session.transferUserInfo(toggle, identity);
          },
          identity);
    }
  }
  // Each toggle is a step of its own: a loaded machine takes seconds for the hundred.
  for (int received = 1; received <= 2 * kEach; ++received) {
    ASSERT_TRUE(serve.waitForLines("received {\"action\": \"toggleGoalDay\"", received))
        << "toggle " << received << " did not come within " << base::describeBound(kBound) << "\n"
        << serve.log();
  }
  EXPECT_TRUE(waitUntilDelivered(*first, serve));
  EXPECT_TRUE(waitUntilDelivered(*second, serve));
  EXPECT_EQ(serve.end(SIGTERM), 0);
  first.reset();
  second.reset();
  EXPECT_EQ(doneDaysOf(phone.folder.path()), expectedDays(2 * kEach));
  EXPECT_EQ(fallbacks, 0) << "neither connection was dropped";
}

// The phone's folder taken away while it is served (removed, or moved aside and made anew): serve went on
// confirming ticks into its deleted files, and a second serve could start beside it. Now it stops with a
// line naming the folder, the tick it was sent stays queued on the watch, and the next serve takes it.
TEST(PhoneServeDelivery, APhoneFolderTakenAwayWhileServedStopsServeAndItsTickWaitsForTheNext) {
  struct Case {
    const char* name;
    void (*takeAway)(const fs::path& phoneFolder);
  };
  const Case cases[] = {
      {"removed", [](const fs::path& phoneFolder) { fs::remove_all(phoneFolder); }},
      {"replaced",
       [](const fs::path& phoneFolder) {
         fs::rename(phoneFolder, phoneFolder.string() + "-old");
         ::mkdir(phoneFolder.c_str(), 0700);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Phone phone;
    ASSERT_FALSE(phone.goal.empty());
    const fs::path phoneFolder = phone.folder.path() / "phone";
    ServeProcess serve(phone.folder.path());
    ASSERT_TRUE(serve.waitForLines("serving on", 1));
    link::RecordingDelegate log;
    auto watch = openWatch(phone.folder.path(), log);
    ASSERT_TRUE(log.waitFor("reachability"));
    c.takeAway(phoneFolder);
    ASSERT_FALSE(watch->session().transferUserInfo(goalToggle(phone.goal, 0)));
    ASSERT_TRUE(serve.waitForLines("while it was served", 1, 5s)) << serve.log();
    EXPECT_NE(
        serve.log().find("pellory: " + phoneFolder.string() + " was removed or replaced while it was served"),
        std::string::npos)
        << serve.log();
    EXPECT_EQ(serve.end(0), 1);
    EXPECT_EQ(watch->session().outstandingUserInfoTransfers(), 1u) << "not confirmed into deleted files";
    ServeProcess next(phone.folder.path());
    ASSERT_TRUE(next.waitForLines("serving on", 1)) << next.log();
    EXPECT_TRUE(waitUntilDelivered(*watch, next)) << next.log();
    EXPECT_EQ(next.end(SIGTERM), 0);
  }
}

// Many tasks with long titles: a snapshot over every limit of the link however its history is cut.
TEST(PhoneServeDelivery, ASnapshotTooLargeForTheLinkReachesAWatchCommandAsAFileAndIsNeverTakenForOlder) {
  base::TestFolder folder;
  daymodel::WidgetSharable large;
  for (int i = 0; i < 120; ++i) {
    large.tasks.push_back({"Task " + std::to_string(i) + " " + std::string(2500, '.'), "Color-1",
                           "2025-03-05", false, "T" + std::to_string(i)});
  }
  const fs::path file = folder.path() / "large.json";
  std::ofstream(file) << daymodel::encodeWidgetSharable(large);
  const auto run = [&](void (*registerCommands)(CLI::App&, const CommandOutput&),
                       std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), {"--data-dir", folder.path().string()});
    return testing::runInChild(registerCommands, arguments);
  };
  ASSERT_EQ(run(registerSnapshotCommands, {"snapshot", "put", file.string(), "--device", "phone"}).status, 0);
  ASSERT_EQ(run([](CLI::App& app, const CommandOutput& output) { registerPhoneCommands(app, output); },
                {"phone", "reset", "--from-snapshot"})
                .status,
            0);
  ServeProcess serve(folder.path());
  ASSERT_TRUE(serve.waitForLines("serving on", 1));
  const std::string wait = std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kBound).count());
  const testing::Outcome fresh = run(registerLinkCommands, {"link", "request-sharable", "--wait", wait});
  EXPECT_EQ(fresh.status, 0) << fresh.err << serve.log();
  auto received = daymodel::decodeWidgetSharable(fresh.out);
  ASSERT_TRUE(received) << received.error().message;
  EXPECT_EQ(received->tasks.size(), 120u);
  EXPECT_EQ(received->tasks.back().title, large.tasks.back().title);
  EXPECT_TRUE(serve.waitForLines("the watch has the snapshot file", 1)) << serve.log();
  // A watch whose folder of files others may open takes no file: the command says so at once.
  fs::permissions(folder.path() / "link" / "watch-files", fs::perms::others_read, fs::perm_options::add);
  const auto asked = std::chrono::steady_clock::now();
  const testing::Outcome refused = run(registerLinkCommands, {"link", "request-sharable", "--wait", "60"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(refused.err.starts_with(
      "pellory: no snapshot came: the phone's snapshot file could not be taken: fileAccessDenied"))
      << refused.err;
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(30)) << "not the whole wait";
  EXPECT_TRUE(serve.waitForLines("the watch did not take the snapshot file: fileAccessDenied", 1))
      << serve.log();
  EXPECT_EQ(serve.end(SIGTERM), 0);
  // The application context says that the snapshot comes as a file: there is no older one to print.
  const testing::Outcome away = run(registerLinkCommands, {"link", "request-sharable"});
  EXPECT_EQ(away.status, 1);
  EXPECT_EQ(away.out, "");
  EXPECT_TRUE(away.err.starts_with("pellory: no snapshot came: the phone is not reachable")) << away.err;
}

// A peer that sends requests and never reads the answers holds up neither the other watches nor the end:
// `phone serve` is done within a second of SIGTERM.
TEST(PhoneServeDelivery, SigtermEndsServeWithinASecondWhileAPeerReadsNothing) {
  Phone phone;
  ServeProcess serve(phone.folder.path());
  ASSERT_TRUE(serve.waitForLines("serving on", 1)) << serve.log();
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, (phone.folder.path() / "link" / "socket").c_str(),
               sizeof(address.sun_path) - 1);
  // The phone listens once its link thread is up, which may be after its first line.
  bool connected = false;
  for (int tries = 0; tries < 400 && !connected; ++tries) {
    connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (!connected) serve.readSome(5);
  }
  ASSERT_TRUE(connected) << std::strerror(errno);
  const std::string request =
      link::encodeFrame(link::encodeBinaryPlist({{"kind", "message"},
                                                 {"id", 1},
                                                 {"identity", "x"},
                                                 {"wantsReply", true},
                                                 {"wantsAck", false},
                                                 {"body", link::Dictionary{{"action", "requestSharable"}}}})
                            .value());
  // Its log is read all along, as a terminal would, so that only the peer can hold serve up.
  std::thread logReader([&serve] {
    while (serve.readSome(50)) {
    }
  });
  ::fcntl(fd, F_SETFL, O_NONBLOCK);
  for (int sent = 0; sent < 20000 && ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) > 0; ++sent) {
  }
  const auto signalled = std::chrono::steady_clock::now();
  const int status = serve.end(SIGTERM);
  const auto took = std::chrono::steady_clock::now() - signalled;
  logReader.join();
  EXPECT_EQ(status, 0) << serve.log();
  EXPECT_LT(took, 1s) << serve.log();
  ::close(fd);
}

}  // namespace
}  // namespace pellory::cli
