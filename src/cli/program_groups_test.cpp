// The front door's groups that the watch's and the phone's programs run: what it hands them, and that
// the verb, run through it, is that program's own process.
#include "cli/program_groups.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "cli/extension_program.h"
#include "cli/testing/command_line_harness.h"
#include "platform/base/test_bounds.h"
#include "platform/base/test_folder.h"

namespace pellory::cli {
namespace {

const ProgramGroup kFrontDoorsGroups[] = {kWatchGroup, kLinkGroup, kPhoneGroup, kSimulateCommand};

struct HandedOver {
  std::string program;
  std::vector<std::string> commandLine;
};

// The front door's groups on a command line, with what each hands over recorded instead of run.
class FrontDoorGroups {
 public:
  FrontDoorGroups() {
    const GroupForwarder record = [this](std::string_view program, const std::vector<std::string>& line) {
      handed_.push_back({std::string(program), line});
    };
    for (const ProgramGroup& group : kFrontDoorsGroups) registerProgramGroup(app_, group, record);
  }
  int run(std::vector<std::string> words) {
    words.insert(words.begin(), "pellory");
    std::vector<const char*> argv;
    for (const std::string& word : words) argv.push_back(word.c_str());
    return runCommandLine(app_, static_cast<int>(argv.size()), argv.data(), output_);
  }
  const std::vector<HandedOver>& handed() const { return handed_; }
  std::string out() const { return out_.str(); }

 private:
  std::ostringstream out_, err_;
  CommandOutput output_{out_, err_};
  CLI::App app_{"pellory", "pellory"};
  std::vector<HandedOver> handed_;
};

TEST(ProgramGroups, TheFrontDoorHandsEveryWordAfterTheGroupToItsProgramUnparsed) {
  const struct {
    std::vector<std::string> words;
    std::string program;
  } cases[] = {
      {{"watch", "--help"}, "pellory-watch"},
      {{"watch", "run", "--virtual-time", "--script", "s.txt", "-o", "out.json"}, "pellory-watch"},
      {{"link", "send-action", "toggleTask", "--object-id", "t 1", "--wait=2"}, "pellory-watch"},
      {{"phone", "add", "task", "--data-dir", "d", "--", "-5 push-ups"}, "pellory-phone"},
      {{"phone", "nosuch", "--bogus"}, "pellory-phone"},
      {{"phone"}, "pellory-phone"},
      {{"simulate", "--no-browser", "--port", "0"}, "pellory-simulator"},
  };
  for (const auto& c : cases) {
    FrontDoorGroups door;
    EXPECT_EQ(door.run(c.words), 0) << c.words.front();
    ASSERT_EQ(door.handed().size(), 1u) << c.words.front();
    EXPECT_EQ(door.handed()[0].program, c.program);
    EXPECT_EQ(door.handed()[0].commandLine, c.words);
  }
  FrontDoorGroups door;
  EXPECT_EQ(door.run({"--help"}), 0);
  EXPECT_TRUE(door.handed().empty());
  for (const ProgramGroup& group : kFrontDoorsGroups)
    EXPECT_NE(door.out().find(std::string(group.description)), std::string::npos) << door.out();
}

// Where the front door runs inside another process with streams of its own, it starts the program and
// passes on what it prints and its exit status.
TEST(ProgramGroups, StartedProgramsOutputAndStatusAreTheVerbs) {
  base::TestFolder folder;
  const auto run = [&](std::vector<std::string> words) {
    words.insert(words.end(), {"--data-dir", folder.path().string()});
    return testing::runInChild(
        [](CLI::App& app, const CommandOutput& output) {
          registerProgramGroup(app, kPhoneGroup,
                               [output](std::string_view program, const std::vector<std::string>& line) {
                                 runExtension(program, line, output);
                               });
        },
        words);
  };
  const testing::Outcome added = run({"phone", "add", "task", "Milk"});
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_NE(added.out.find("TaskEntity/p1"), std::string::npos) << added.out;
  const testing::Outcome missing = run({"phone", "tick", "nosuch"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "pellory: no task or goal with the identity nosuch\n");
  EXPECT_EQ(run({"phone", "tick"}).status, 2);
}

// `pellory ARGUMENTS` started with its standard input, output and error on pipes.
struct Started {
  pid_t pid = -1;
  int in = -1, out = -1, err = -1;
};
Started startPellory(const std::vector<std::string>& arguments) {
  int in[2], out[2], err[2];
  EXPECT_EQ(::pipe2(in, O_CLOEXEC) | ::pipe2(out, O_CLOEXEC) | ::pipe2(err, O_CLOEXEC), 0);
  std::vector<std::string> words{PELLORY_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  return {pid, in[1], out[0], err[0]};
}
constexpr auto kBound = base::kStepBound;
// What the descriptor gives until its writer closes it, within the bound.
std::string readToEnd(int fd) {
  std::string text;
  EXPECT_TRUE(base::readUntilClosed(fd, std::chrono::steady_clock::now() + kBound, text))
      << "the output was still open after " << base::describeBound(kBound) << ": " << text;
  ::close(fd);
  return text;
}
// The exit status of a process that ends within the bound; -1 when it does not (it is killed then).
int exitStatus(pid_t pid) {
  const std::optional<int> status = base::waitForChild(pid, kBound);
  if (!status) {
    ADD_FAILURE() << "the process did not end within " << base::describeBound(kBound);
    return -1;
  }
  return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
}

// No process stands between the user and the verb: the front door's process becomes the phone's program,
// and SIGTERM sent to it is the one serve waits for.
TEST(ProgramGroups, PhoneServeThroughTheFrontDoorIsThePhonesProgramAndEndsOnSigterm) {
  base::TestFolder folder;
  Started serve = startPellory({"phone", "serve", "--data-dir", folder.path().string()});
  ::close(serve.in);
  std::string log;
  if (!base::readUntilItHolds(serve.err, "serving on", std::chrono::steady_clock::now() + kBound, log)) {
    ::kill(serve.pid, SIGKILL);
    FAIL() << "no \"serving on\" within " << base::describeBound(kBound) << " (exit " << exitStatus(serve.pid)
           << "): " << log;
  }
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(serve.pid) + "/exe", error);
  EXPECT_EQ(exe.filename(), "pellory-phone") << error.message();
  ::kill(serve.pid, SIGTERM);
  EXPECT_EQ(exitStatus(serve.pid), 0);
  EXPECT_NE(readToEnd(serve.err).find("stopped"), std::string::npos);
  ::close(serve.out);
}

// The watch app reads its events from the front door's standard input, and the front door's exit status
// is the run's.
TEST(ProgramGroups, TheWatchAppThroughTheFrontDoorReadsItsStandardInput) {
  base::TestFolder folder;
  Started watch = startPellory({"watch", "run", "--virtual-time", "--data-dir", folder.path().string(),
                                "--now", "2025-03-05T09:30:00Z"});
  const std::string events = "swipe left\nfly\nquit\n";
  ASSERT_EQ(::write(watch.in, events.data(), events.size()), static_cast<ssize_t>(events.size()));
  ::close(watch.in);
  const std::string out = readToEnd(watch.out);
  const std::string err = readToEnd(watch.err);
  EXPECT_EQ(exitStatus(watch.pid), 1) << err;
  EXPECT_NE(out.find(R"({"event": "swipe", "direction": "left", "page": 2, "moved": true})"),
            std::string::npos)
      << out;
  EXPECT_NE(err.find("line 2: unknown command \"fly\"\n"), std::string::npos) << err;
}

}  // namespace
}  // namespace pellory::cli
