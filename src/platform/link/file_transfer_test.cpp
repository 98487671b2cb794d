// File transfers: in memory on the manual clock, then across the socket between processes.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <thread>

#include "platform/base/test_bounds.h"
#include "platform/base/test_folder.h"
#include "platform/link/file_exchange.h"
#include "platform/link/in_process_pair.h"
#include "platform/link/recording_delegate.h"
#include "platform/link/socket_transport.h"

namespace pellory::link {
namespace {

using namespace std::chrono_literals;

// Over every message and context limit, and many chunks long.
std::string largeContent() {
  std::string content;
  for (int i = 0; content.size() < 3 * kApplicationContextLimit; ++i)
    content += "line " + std::to_string(i) + "\n";
  return content;
}

std::filesystem::path writeFile(const std::filesystem::path& file, const std::string& content) {
  std::ofstream(file, std::ios::binary) << content;
  return file;
}

std::size_t filesIn(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::size_t count = 0;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ignored);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    count += it->is_regular_file() ? 1 : 0;
  }
  return count;
}

long count(const RecordingDelegate& log, const std::string& line) {
  const auto lines = log.lines();
  return std::count(lines.begin(), lines.end(), line);
}

const Dictionary kMetadata{{"what", "snapshot"}};
const std::string kContent = largeContent();
const std::string kReceived = "file {\"what\": \"snapshot\"} " + RecordingDelegate::contentText(kContent);
const std::string kFinished = "fileFinished {\"what\": \"snapshot\"}";

struct FilePairFixture : ::testing::Test {
  runloop::ManualClock clock;
  base::TestFolder folder, sources;
  InProcessPair pair{clock, folder.path()};
  RecordingDelegate phoneLog, watchLog;

  FilePairFixture() {
    pair.phone().setDelegate(&phoneLog);
    pair.watch().setDelegate(&watchLog);
    pair.phone().activate();
    pair.watch().activate();
    clock.settle();
  }
  void restart(Role role) {
    RecordingDelegate& log = role == Role::phone ? phoneLog : watchLog;
    pair.session(role).setDelegate(nullptr);
    pair.restart(role);
    pair.session(role).setDelegate(&log);
    pair.session(role).activate();
    clock.settle();
  }
  // Queues the large file from a source that is removed at once: the link keeps its own copy.
  void transferLargeFile() {
    const auto source = writeFile(sources.path() / "snapshot.json", kContent);
    ASSERT_EQ(pair.phone().transferFile(source, kMetadata), std::nullopt);
    std::filesystem::remove(source);
  }
};

TEST_F(FilePairFixture, ALargeFileArrivesWholeAndOnceAcrossADisconnectMidwayAndARestartOfEachSide) {
  pair.setDelay(1ms);
  transferLargeFile();
  clock.advance(3ms);  // a few chunks across
  pair.setReachable(false);
  clock.settle();
  restart(Role::phone);  // the queue and its copy survive the sender's restart
  ASSERT_EQ(pair.phone().outstandingFileTransfers().size(), 1u);
  EXPECT_EQ(pair.phone().outstandingFileTransfers().front().metadata, kMetadata);
  EXPECT_EQ(count(watchLog, kReceived), 0);
  EXPECT_EQ(filesIn(folder.path() / "watch-files"), 0u) << "the partial file went with its connection";
  pair.setReachable(true);
  // Delivered, and the watch restarts before the acknowledgement arrives: the file comes again and is
  // taken as a repeat.
  for (int step = 0; step < 1000 && count(watchLog, kReceived) == 0; ++step) clock.advance(1ms);
  ASSERT_EQ(count(watchLog, kReceived), 1);
  restart(Role::watch);
  clock.advance(1s);
  EXPECT_EQ(count(watchLog, kReceived), 1);
  EXPECT_EQ(count(phoneLog, kFinished), 1);
  EXPECT_TRUE(pair.phone().outstandingFileTransfers().empty());
  EXPECT_EQ(filesIn(folder.path() / "phone-files"), 0u) << "the sender's copy is gone once delivered";
  EXPECT_EQ(filesIn(folder.path() / "watch-files"), 0u) << "the receiver keeps no file of its own";
}

TEST_F(FilePairFixture, FilesThatCannotGoOrAreRefusedAreReported) {
  const auto tooLarge = sources.path() / "sparse";
  std::ofstream(tooLarge).close();
  std::filesystem::resize_file(tooLarge, kFileTransferLimit + 1);
  const auto small = writeFile(sources.path() / "small", "abc");
  const Dictionary bulkyMetadata{{"m", Data{std::string(kUserInfoLimit, 'm')}}};
  const std::vector<std::tuple<std::filesystem::path, Dictionary, ErrorCode>> refusedAtOnce = {
      {sources.path() / "missing", kMetadata, ErrorCode::fileAccessDenied},
      {sources.path(), kMetadata, ErrorCode::fileAccessDenied},
      {tooLarge, kMetadata, ErrorCode::payloadTooLarge},
      {small, bulkyMetadata, ErrorCode::payloadTooLarge},
  };
  for (const auto& [file, metadata, code] : refusedAtOnce) {
    const auto refused = pair.phone().transferFile(file, metadata);
    ASSERT_TRUE(refused) << file;
    EXPECT_EQ(refused->code, code) << file;
  }
  EXPECT_TRUE(pair.phone().outstandingFileTransfers().empty());
  // A watch process without a delegate does not take the file: the sender keeps it for the next process.
  pair.watch().setDelegate(nullptr);
  ASSERT_EQ(pair.phone().transferFile(small, kMetadata), std::nullopt);
  clock.advance(1s);
  EXPECT_EQ(pair.phone().outstandingFileTransfers().size(), 1u);
  restart(Role::watch);
  clock.advance(1s);
  EXPECT_EQ(count(watchLog, "file {\"what\": \"snapshot\"} " + RecordingDelegate::contentText("abc")), 1);
  EXPECT_TRUE(pair.phone().outstandingFileTransfers().empty());
}

TEST_F(FilePairFixture, AFileTheReceiverCannotTakeIsReportedAtBothEnds) {
  // A folder of files that others may open is refused, and with it every file that comes.
  std::filesystem::permissions(folder.path() / "watch-files", std::filesystem::perms::others_read,
                               std::filesystem::perm_options::add);
  restart(Role::watch);
  transferLargeFile();
  clock.advance(1s);
  EXPECT_EQ(count(phoneLog, kFinished + " fileAccessDenied"), 1);
  EXPECT_EQ(count(watchLog, "fileRefused {\"what\": \"snapshot\"} fileAccessDenied"), 1);
  EXPECT_EQ(count(watchLog, kReceived), 0);
}

TEST_F(FilePairFixture, ACancelledFileIsNotSentAndLaterOnesStillAre) {
  pair.setReachable(false);
  const auto source = writeFile(sources.path() / "small", "abc");
  ASSERT_EQ(pair.phone().transferFile(source, {{"n", 1}}), std::nullopt);
  ASSERT_EQ(pair.phone().transferFile(source, {{"n", 2}}), std::nullopt);
  pair.phone().cancelFileTransfer(pair.phone().outstandingFileTransfers().front().identity);
  pair.setReachable(true);
  clock.advance(1s);
  EXPECT_EQ(count(watchLog, "file {\"n\": 1} \"abc\""), 0);
  EXPECT_EQ(count(watchLog, "file {\"n\": 2} \"abc\""), 1);
  EXPECT_EQ(filesIn(folder.path() / "phone-files"), 0u);
}

// A receiving end fed a peer's frames directly: the chunks A, C, B of a file. C does not start where A
// ends, so the file is refused rather than written with its bytes in the wrong place; sent again in order,
// it is delivered whole.
TEST(FileExchange, AChunkOutOfOrderRefusesTheFileWhichComesWhenSentAgainInOrder) {
  base::TestFolder folder;
  auto store = LinkStore::open(folder.path() / "watch.sqlite");
  ASSERT_TRUE(store) << store.error().message;
  RecordingDelegate log;
  std::vector<std::string> answers;
  FileExchange files({store->get(),
                      [&](ConnectionID, const Dictionary& frame) {
                        answers.push_back(describe(frame));
                        return true;
                      },
                      [&]() -> SessionDelegate* { return &log; },
                      [&](const Identity& identity, const std::function<base::Status()>& deliver) {
                        if ((*store)->wasDelivered(identity)) return true;
                        return deliver().ok() && (*store)->recordDelivered(identity).ok();
                      }});
  const auto metadata = encodeBinaryPlist(kMetadata);
  ASSERT_TRUE(metadata) << metadata.error().message;
  const std::vector<std::string> chunks = {"AAAA", "BBBB", "CCCC"};
  const auto send = [&](std::int64_t sequence, std::size_t chunk) {
    Dictionary frame{{"kind", "file"},
                     {"identity", "F1"},
                     {"sequence", sequence},
                     {"size", std::int64_t{12}},
                     {"offset", static_cast<std::int64_t>(4 * chunk)},
                     {"body", Data{chunks[chunk]}}};
    if (chunk == 0) frame.emplace("metadata", Data{*metadata});
    EXPECT_TRUE(files.handle(1, "file", frame));
  };
  for (const std::size_t chunk : {0, 2, 1}) send(1, chunk);
  EXPECT_EQ(answers, (std::vector<std::string>{
                         R"({"kind": "fileProgress", "received": 4, "sequence": 1})",
                         "{\"code\": " + std::to_string(int(ErrorCode::invalidParameter)) +
                             ", \"kind\": \"fileRefused\", \"sequence\": 1}",
                     }));
  EXPECT_EQ(log.joined(), "fileRefused {\"what\": \"snapshot\"} invalidParameter\n");
  answers.clear();
  for (const std::size_t chunk : {0, 1, 2}) send(2, chunk);
  EXPECT_EQ(answers, (std::vector<std::string>{
                         R"({"kind": "fileProgress", "received": 4, "sequence": 2})",
                         R"({"kind": "fileProgress", "received": 8, "sequence": 2})",
                         R"({"kind": "fileAck", "sequence": 2})",
                     }));
  EXPECT_EQ(count(log, "file {\"what\": \"snapshot\"} \"AAAABBBBCCCC\""), 1) << log.joined();
  EXPECT_EQ(filesIn(folder.path() / "watch-files"), 0u);
}

// The watch's end in a process of its own: PELLORY_TEST_FILE_RECEIVER=<data folder>|<mode>. "die" is killed
// as the file is handed over, before anything is done with it; "apply" keeps each file it takes as a line
// "<identity> <content>" in <data folder>/applied, together with the identity in one write, so that a
// file it took before it was killed is not taken again; it runs until it is stopped.
class Receiver final : public SessionDelegate {
 public:
  Receiver(std::filesystem::path applied, bool die) : applied_(std::move(applied)), die_(die) {}
  base::Status didReceiveIdentifiedFile(const SessionFile& file, const Identity& identity) override {
    if (die_) ::kill(::getpid(), SIGKILL);
    std::ifstream before(applied_);
    for (std::string line; std::getline(before, line);) {
      if (line.starts_with(identity + " ")) return {};
    }
    std::ifstream in(file.fileURL, std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::ofstream(applied_, std::ios::app) << identity + " " + RecordingDelegate::contentText(content) + "\n"
                                           << std::flush;
    return {};
  }

 private:
  std::filesystem::path applied_;
  bool die_;
};

// The contents the receivers took, in order, without their identities; and how many identities.
std::vector<std::string> appliedContents(const std::filesystem::path& dataDir,
                                         std::size_t* identities = nullptr) {
  std::ifstream in(dataDir / "applied");
  std::vector<std::string> contents;
  std::set<std::string> seen;
  for (std::string line; std::getline(in, line);) {
    seen.insert(line.substr(0, line.find(' ')));
    contents.push_back(line.substr(line.find(' ') + 1));
  }
  if (identities) *identities = seen.size();
  return contents;
}

[[maybe_unused]] const bool kRunsAsReceiver = [] {
  const char* job = std::getenv("PELLORY_TEST_FILE_RECEIVER");
  if (job == nullptr) return false;
  const std::string text = job;
  const std::filesystem::path dataDir = text.substr(0, text.find('|'));
  Receiver receiver(dataDir / "applied", text.ends_with("|die"));
  auto link = SocketLink::open(Role::watch, dataDir);
  if (!link) ::_exit(2);
  (*link)->session().setDelegate(&receiver);
  (*link)->session().activate();
  for (;;) ::pause();
}();

pid_t startReceiver(const std::filesystem::path& dataDir, const char* mode) {
  const std::string job = "PELLORY_TEST_FILE_RECEIVER=" + dataDir.string() + "|" + mode;
  char* const argv[] = {const_cast<char*>("receiver"), nullptr};
  char* const environment[] = {const_cast<char*>(job.c_str()), nullptr};
  pid_t child = -1;
  EXPECT_EQ(posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, environment), 0);
  return child;
}

// How long a receiver may take to take a file, or to end.
constexpr auto kBound = base::kStepBound;

// The signal that ended the child (0 when it exited); -1 when it was still running after the bound, and
// was then killed.
int signalThatEnded(pid_t child) {
  const std::optional<int> status = base::waitForChild(child, kBound);
  if (!status) return -1;
  return WIFSIGNALED(*status) ? WTERMSIG(*status) : 0;
}

// The phone's end in this process, activated.
std::unique_ptr<SocketLink> activatedPhone(const std::filesystem::path& dataDir, RecordingDelegate& log) {
  auto phone = SocketLink::open(Role::phone, dataDir).value();
  phone->session().setDelegate(&log);
  phone->session().activate();
  EXPECT_TRUE(log.waitFor("activated 2"));
  return phone;
}

TEST(FileTransferAcrossProcesses, AReceiverKilledAsTheFileArrivesGetsItOnceFromItsNextProcess) {
  base::TestFolder folder;
  RecordingDelegate phoneLog;
  auto phone = activatedPhone(folder.path(), phoneLog);
  ASSERT_EQ(phone->session().transferFile(writeFile(folder.path() / "snapshot.json", kContent), kMetadata),
            std::nullopt);
  // Received whole, handed over, and the process dies before it has done anything with it.
  EXPECT_EQ(signalThatEnded(startReceiver(folder.path(), "die")), SIGKILL);
  EXPECT_EQ(phone->session().outstandingFileTransfers().size(), 1u);
  const pid_t next = startReceiver(folder.path(), "apply");
  EXPECT_TRUE(phoneLog.waitFor(kFinished, 1, kBound)) << phoneLog.joined();
  ::kill(next, SIGKILL);
  EXPECT_EQ(signalThatEnded(next), SIGKILL);
  EXPECT_EQ(appliedContents(folder.path()),
            std::vector<std::string>{RecordingDelegate::contentText(kContent)});
  EXPECT_TRUE(phone->session().outstandingFileTransfers().empty());
  EXPECT_EQ(filesIn(folder.path() / "link" / "watch-files"), 0u);
}

// Receivers killed at random moments while three files arrive: each file is taken once, whole and in order,
// and nothing is left in the folders. PELLORY_LINK_SOAK_ROUNDS rounds (5 unless set); the figures are
// printed.
TEST(FileTransferAcrossProcesses, ReceiversKilledAtRandomMomentsTakeEachFileOnceWholeAndInOrder) {
  const char* asked = std::getenv("PELLORY_LINK_SOAK_ROUNDS");
  const int rounds = asked ? std::atoi(asked) : 5;
  int kills = 0;
  for (int round = 0; round < rounds; ++round) {
    base::TestFolder folder;
    RecordingDelegate phoneLog;
    auto phone = activatedPhone(folder.path(), phoneLog);
    std::vector<std::string> expected;
    for (int n = 0; n < 3; ++n) {
      const std::string content = std::to_string(n) + kContent;
      expected.push_back(RecordingDelegate::contentText(content));
      ASSERT_EQ(phone->session().transferFile(writeFile(folder.path() / "source", content), {{"n", n}}),
                std::nullopt);
    }
    std::mt19937 random(static_cast<unsigned>(round));
    for (int attempt = 0; !phoneLog.waitFor("fileFinished {\"n\": 2}", 1, 0s); ++attempt) {
      ASSERT_LT(attempt, 100) << phoneLog.joined();
      const pid_t receiver = startReceiver(folder.path(), "apply");
      // Most receivers are killed after a random moment; every fourth one is left to finish first.
      if (attempt % 4 == 3) {
        EXPECT_TRUE(phoneLog.waitFor("fileFinished {\"n\": 2}", 1, kBound));
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 30'000));
        ++kills;
      }
      ::kill(receiver, SIGKILL);
      ASSERT_EQ(signalThatEnded(receiver), SIGKILL);
    }
    std::size_t identities = 0;
    EXPECT_EQ(appliedContents(folder.path(), &identities), expected);
    EXPECT_EQ(identities, 3u);
    for (int n = 0; n < 3; ++n)
      EXPECT_EQ(count(phoneLog, "fileFinished {\"n\": " + std::to_string(n) + "}"), 1);
    EXPECT_EQ(filesIn(folder.path() / "link" / "phone-files"), 0u);
  }
  std::cout << "file soak: " << rounds << " rounds, " << kills << " receivers killed, " << 3 * rounds
            << " files, each taken once\n";
}

}  // namespace
}  // namespace pellory::link
