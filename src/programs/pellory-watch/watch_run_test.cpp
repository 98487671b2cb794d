// The watch app as a process against the phone stand-in as another, on one data folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

#include "daymodel/snapshot_json.h"
#include "platform/audio/spoken_sound.h"
#include "platform/base/test_bounds.h"
#include "platform/base/test_folder.h"

namespace pellory::cli {
namespace {

const char* kNow = "2025-03-05T09:30:00Z";

struct Outcome {
  int status = -1;
  std::string out, err;
};

// What a child gets besides its arguments: its standard input, a bound on its address space (none under
// the address sanitizer, which reserves its shadow memory up front), and the time it may run.
struct Limits {
  std::string input = "/dev/null";
  std::size_t addressSpace = 0;                         // bytes; 0: no bound
  std::chrono::milliseconds runTime = base::kRunBound;  // a run still going then is killed and fails
};

class WatchRunTest : public ::testing::Test {
 protected:
  base::TestFolder folder;
  pid_t server = -1;

  ~WatchRunTest() override { stopPhone(); }

  std::string dataDir() const { return folder.path().string(); }

  // Starts `pellory ARGUMENTS` with its standard error on a pipe (returned) and its output discarded.
  pid_t spawn(std::vector<std::string> arguments, int* errPipe, const std::string& outFile,
              const Limits& limits = {}) const {
    std::vector<char*> argv{const_cast<char*>(PELLORY_BINARY)};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::string xdg = "XDG_DATA_HOME=" + (folder.path() / "xdg").string();
    const char* lsan = std::getenv("LSAN_OPTIONS");
    const std::string leaks = "LSAN_OPTIONS=" + std::string(lsan ? lsan : "") + ":print_suppressions=0";
    const char* environment[] = {"TZ=UTC",    "LANG=en_US.UTF-8", "LANGUAGE=en",
                                 xdg.c_str(), leaks.c_str(),      nullptr};
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::dup2(::open(limits.input.c_str(), O_RDONLY), 0);
      ::dup2(::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
#if !defined(__SANITIZE_ADDRESS__)
      const rlimit bound{limits.addressSpace, limits.addressSpace};
      if (limits.addressSpace > 0) ::setrlimit(RLIMIT_AS, &bound);
#endif
      ::dup2(ends[1], 2);
      ::close(ends[0]);
      ::execve(argv[0], argv.data(), const_cast<char* const*>(environment));
      ::_exit(127);
    }
    ::close(ends[1]);
    *errPipe = ends[0];
    return child;
  }

  // The child's standard error until it ends, and its exit status: -1 when a signal ended it, or when it
  // was still running after the bound (it is killed then, and the error says so).
  static Outcome finish(pid_t child, int errPipe, std::chrono::milliseconds bound) {
    Outcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    const bool closed = base::readUntilClosed(errPipe, deadline, outcome.err);
    ::close(errPipe);
    const auto left = std::max(
        std::chrono::milliseconds(0),
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
    const std::optional<int> status = base::waitForChild(child, closed ? left : std::chrono::milliseconds(0));
    if (!status) outcome.err += "the run did not end within " + base::describeBound(bound) + "\n";
    outcome.status = status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    return outcome;
  }

  // `pellory ARGUMENTS --data-dir DIR`, with `--now` for the commands that keep a clock; a run still going
  // after its time fails.
  Outcome run(std::vector<std::string> arguments, bool withClock = true, const Limits& limits = {}) const {
    arguments.insert(arguments.end(), {"--data-dir", dataDir()});
    if (withClock) arguments.insert(arguments.end(), {"--now", kNow});
    int err = -1;
    const std::string outFile = (folder.path() / "stdout").string();
    const pid_t child = spawn(arguments, &err, outFile, limits);
    Outcome outcome = finish(child, err, limits.runTime);
    std::ifstream in(outFile);
    outcome.out.assign(std::istreambuf_iterator<char>(in), {});
    return outcome;
  }

  // `pellory phone serve` in the background, once it listens.
  void startPhone() {
    int err = -1;
    server = spawn({"phone", "serve", "--data-dir", dataDir(), "--now", kNow}, &err,
                   (folder.path() / "serve.out").string());
    // The rest of its log is not read; closing the pipe would stop a log line with SIGPIPE.
    serverLog = err;
    std::string seen;
    ASSERT_TRUE(
        base::readUntilItHolds(err, "serving on", std::chrono::steady_clock::now() + base::kStepBound, seen))
        << "no \"serving on\" within " << base::describeBound(base::kStepBound) << ": " << seen;
  }
  void stopPhone() {
    if (server < 0) return;
    ::kill(server, SIGTERM);
    EXPECT_TRUE(base::waitForChild(server, base::kStepBound)) << "phone serve did not end on SIGTERM";
    ::close(serverLog);
    server = -1;
  }

  Outcome watchRuns(const std::string& script, std::chrono::milliseconds bound = base::kRunBound) {
    const auto file = folder.path() / "script.txt";
    std::ofstream(file) << script;
    return run({"watch", "run", "--script", file.string(), "--virtual-time"}, true, {.runTime = bound});
  }

  bool goalDoneOnPhone(const std::string& day) {
    const Outcome list = run({"phone", "list"});
    const auto snapshot = daymodel::decodeWidgetSharable(list.out);
    EXPECT_TRUE(snapshot && !snapshot->goals.empty()) << list.out << list.err;
    return snapshot && !snapshot->goals.empty() && snapshot->goals[0].doneDays.isDone(day);
  }

  std::string complicationTree() {
    return run({"watch-widget", "tree", "--family", "accessoryCircular"}).out;
  }

  int serverLog = -1;
};

std::vector<std::string> titlesOf(const std::string& snapshotJSON) {
  const auto snapshot = daymodel::decodeWidgetSharable(snapshotJSON);
  if (!snapshot) return {"unreadable: " + snapshot.error().message};
  std::vector<std::string> titles;
  for (const auto& task : snapshot->tasks) titles.push_back(task.title);
  for (const auto& goal : snapshot->goals) titles.push_back(goal.title);
  return titles;
}

TEST_F(WatchRunTest, ASpokenRequestBecomesItemsOnThePhoneAndInTheWatchsNextSnapshot) {
  const auto wav = folder.path() / "request.wav";
  ASSERT_TRUE(audio::speakIntoSoundFile("remind me to call mum tomorrow and stretch every morning", wav));
  startPhone();
  const Outcome watch =
      watchRuns("tap-add\nspeak " + wav.string() + "\ntap-mic\ntap-generate\ntap-add-all\nwait 6\nquit\n");
  ASSERT_EQ(watch.status, 0) << watch.err << watch.out;
  EXPECT_NE(watch.out.find(R"({"event": "aiPhase", "phase": "streaming"})"), std::string::npos) << watch.out;
  EXPECT_NE(watch.out.find(R"({"event": "aiPhase", "phase": "results"})"), std::string::npos) << watch.out;
  // The task and the habit of the request ("mum" may be heard as "mom").
  const std::vector<std::string> onPhone = titlesOf(run({"phone", "list"}).out);
  ASSERT_EQ(onPhone.size(), 2u) << watch.out;
  EXPECT_TRUE(onPhone[0].starts_with("Call m")) << onPhone[0];
  EXPECT_EQ(onPhone[1], "Stretch");
  const Outcome cached = run({"snapshot", "get", "--device", "watch"}, /*withClock=*/false);
  EXPECT_EQ(titlesOf(cached.out), onPhone) << "the watch took over the phone's snapshot: " << cached.err;
}

TEST_F(WatchRunTest, ATickOnTheWatchReachesThePhoneAndTheComplication) {
  ASSERT_EQ(run({"phone", "add", "goal", "Stretch"}).status, 0);
  startPhone();
  const Outcome watch = watchRuns("tap-row 1\nwait 6\nquit\n");
  EXPECT_EQ(watch.status, 0) << watch.err;
  EXPECT_NE(watch.out.find("{\"event\": \"haptic\", \"type\": \"click\", \"rawValue\": 8}"),
            std::string::npos)
      << watch.out;
  EXPECT_NE(watch.out.find("\"action\": \"toggleGoalDay\""), std::string::npos) << watch.out;
  EXPECT_NE(watch.out.find("{\"event\": \"delivery\", \"transport\": \"interactiveMessage\"}"),
            std::string::npos)
      << watch.out;
  EXPECT_NE(watch.err.find("haptic click (8)"), std::string::npos) << watch.err;
  stopPhone();
  EXPECT_TRUE(goalDoneOnPhone("2025-03-05"));
  EXPECT_NE(complicationTree().find("\"1 / 1\""), std::string::npos) << complicationTree();
}

// The tree event lists what a screen reader reads: each of the three pages, then the creation screen
// alone, without the page under it.
TEST_F(WatchRunTest, TheTreeListsWhatAScreenReaderReadsOnEveryPageAndOnTheCreationScreen) {
  ASSERT_EQ(run({"phone", "add", "goal", "Stretch"}).status, 0);
  startPhone();
  const Outcome watch =
      watchRuns("tree\nswipe left\ntree\nswipe right\nswipe right\ntree\nswipe left\ntap-add\ntree\nquit\n");
  ASSERT_EQ(watch.status, 0) << watch.err << watch.out;
  std::vector<std::string> trees;
  std::istringstream lines(watch.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(R"("event": "tree")") != std::string::npos ||
        line.find(R"("event":"tree")") != std::string::npos)
      trees.push_back(line.substr(line.find(R"("accessibility":)")));
  }
  ASSERT_EQ(trees.size(), 4u) << watch.out;
  const std::string add = R"({"label":"Add","traits":["button"],"actions":["WatchAddButton"],)";
  const std::pair<std::string, std::string> pages[] = {
      {R"("accessibility":[{"label":"Today","traits":["header","staticText"],)",
       R"({"label":"Stretch","value":"Not done","traits":["button"],"actions":["toggleGoal )"},
      {R"("accessibility":[{"label":"Tomorrow","traits":["header","staticText"],)",
       R"({"label":"Stretch","value":"Not done","hint":"Cannot be ticked ahead","traits":["button"],)"
       R"("actions":["refuse )"},
      {R"("accessibility":[{"label":"Yesterday","traits":["header","staticText"],)",
       R"({"label":"Stretch","value":"Not done","traits":["button"],"actions":["toggleGoal )"},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(trees[i].starts_with(pages[i].first)) << trees[i];
    EXPECT_NE(trees[i].find(pages[i].second), std::string::npos) << trees[i];
    EXPECT_NE(trees[i].find(add), std::string::npos) << trees[i];
  }
  EXPECT_TRUE(
      trees[3].starts_with(R"("accessibility":[{"label":"Pellory AI","traits":["header","staticText"],)"))
      << trees[3];
  EXPECT_NE(trees[3].find(R"({"label":"Close","traits":["button"],"actions":["close"],)"), std::string::npos)
      << trees[3];
  // No row of the page beneath (the screen's example advice may well speak of stretching).
  EXPECT_EQ(trees[3].find(R"({"label":"Stretch","value":)"), std::string::npos) << trees[3];
}

TEST_F(WatchRunTest, WithThePhoneAwayATickWaitsAndArrivesOnceWhenItReturns) {
  ASSERT_EQ(run({"phone", "add", "goal", "Stretch"}).status, 0);
  // The watch has the phone's snapshot from an earlier meeting.
  const auto cached = folder.path() / "cached.json";
  std::ofstream(cached) << run({"phone", "list"}).out;
  ASSERT_EQ(run({"snapshot", "put", cached.string(), "--device", "watch"}, false).status, 0);
  const Outcome away = watchRuns("tap-row 1\nwait 1\nquit\n");
  EXPECT_EQ(away.status, 0) << away.err;
  EXPECT_NE(away.out.find("userInfo (phone not reachable)"), std::string::npos) << away.out;
  EXPECT_FALSE(goalDoneOnPhone("2025-03-05"));
  startPhone();
  // The queued tick goes out when the watch next meets the phone; twice would tick the goal back.
  for (int run = 0; run < 2; ++run) EXPECT_EQ(watchRuns("wait 1\nquit\n").status, 0);
  stopPhone();
  EXPECT_TRUE(goalDoneOnPhone("2025-03-05"));
}

TEST_F(WatchRunTest, ATickRightBeforeTheAppEndsStillReachesThePhone) {
  ASSERT_EQ(run({"phone", "add", "goal", "Stretch"}).status, 0);
  startPhone();
  const Outcome watch = watchRuns("tap-row 1\nquit\n");
  EXPECT_EQ(watch.status, 0) << watch.err;
  EXPECT_NE(watch.out.find("\"action\": \"toggleGoalDay\""), std::string::npos) << watch.out;
  stopPhone();
  EXPECT_TRUE(goalDoneOnPhone("2025-03-05"));
}

// A phone that takes the connection and never says a word: the run waits for it once, not after every line,
// and what it could not deliver is queued.
TEST_F(WatchRunTest, APhoneThatNeverAnswersCostsTheRunOneWaitAndTheTicksAreQueued) {
  ASSERT_EQ(run({"phone", "add", "goal", "Stretch"}).status, 0);
  const auto cached = folder.path() / "cached.json";
  std::ofstream(cached) << run({"phone", "list"}).out;
  ASSERT_EQ(run({"snapshot", "put", cached.string(), "--device", "watch"}, false).status, 0);
  const auto linkFolder = folder.path() / "link";
  ASSERT_EQ(::mkdir(linkFolder.c_str(), 0700), 0);
  const int mute = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, (linkFolder / "socket").c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(mute, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(mute, 8), 0);  // connections wait in the backlog: taken, never answered
  const auto start = std::chrono::steady_clock::now();
  // The run's one wait for the phone is 10 s; one after each line would take it past its bound.
  const Outcome watch =
      watchRuns("tap-row 1\ntap-row 1\ntap-row 1\nwait 1\nquit\n", base::testBound(std::chrono::seconds(30)));
  const auto took = std::chrono::steady_clock::now() - start;
  ::close(mute);
  EXPECT_EQ(watch.status, 0) << watch.err;
  EXPECT_LT(took, base::testBound(std::chrono::seconds(30)))
      << "a wait of 10 s after each line takes over 50 s";
  EXPECT_NE(run({"link", "status", "--wait", "1"}, false).out.find("\"queuedUserInfo\":3"), std::string::npos)
      << watch.out;
}

TEST_F(WatchRunTest, ARunWhoseScriptOrOutputFailsSaysSoAndExitsOne) {
  const Outcome folderScript = run({"watch", "run", "--script", dataDir(), "--virtual-time"});
  EXPECT_EQ(folderScript.status, 1);
  EXPECT_NE(folderScript.err.find("it is a folder"), std::string::npos) << folderScript.err;
  const auto script = folder.path() / "tree.txt";
  std::ofstream(script) << "tree\nquit\n";
  int err = -1;
  const pid_t child = spawn(
      {"watch", "run", "--script", script.string(), "--virtual-time", "--data-dir", dataDir(), "--now", kNow},
      &err, "/dev/full");
  const Outcome full = finish(child, err, base::kRunBound);
  EXPECT_EQ(full.status, 1) << full.err;
  EXPECT_NE(full.err.find("cannot write to standard output"), std::string::npos) << full.err;
}

TEST_F(WatchRunTest, ABadLineIsNamedOnStandardErrorAndTheRunGoesOn) {
  ASSERT_EQ(run({"phone", "add", "goal", "Stretch"}).status, 0);
  const Outcome watch = watchRuns("# a comment\nswipe up\nfly\ntap 1\nswipe left\nquit\n");
  EXPECT_EQ(watch.status, 1);
  EXPECT_NE(watch.err.find("line 2: swipe goes left or right\n"), std::string::npos) << watch.err;
  EXPECT_NE(watch.err.find("line 3: unknown command \"fly\"\n"), std::string::npos) << watch.err;
  EXPECT_NE(watch.err.find("line 4: expected \"tap X Y\"\n"), std::string::npos) << watch.err;
  EXPECT_NE(
      watch.out.find("{\"event\": \"refused\", \"line\": 3, \"error\": \"unknown command \\\"fly\\\"\"}"),
      std::string::npos)
      << "a host reads the refusal among the lines: " << watch.out;
  EXPECT_NE(watch.out.find("{\"event\": \"swipe\", \"direction\": \"left\", \"page\": 2, \"moved\": true}"),
            std::string::npos)
      << "line 5 still ran";
}

// A line longer than any event line is refused in a few characters and read no further than it has to be:
// a 100 MB line in a script took gigabytes and was echoed whole, and in 400 MB of address space the run
// ended at once, exit 0, as if the script had ended. Read from a script or, in real time, from standard
// input, the lines after it still run.
TEST_F(WatchRunTest, AnOverlongLineIsRefusedInAFewCharactersAndTheRunGoesOn) {
  struct Case {
    const char* name;
    std::size_t bytes;
    bool fromScript;
  };
  for (const Case& c :
       {Case{"script", std::size_t{100} << 20, true}, Case{"standard input", 1 << 20, false}}) {
    SCOPED_TRACE(c.name);
    const auto script = folder.path() / "long.txt";
    std::ofstream(script) << std::string(c.bytes, 'y') << "\ntree\nquit\n";
    const Outcome watch = c.fromScript ? run({"watch", "run", "--script", script.string(), "--virtual-time"},
                                             true, {.addressSpace = std::size_t{400} << 20})
                                       : run({"watch", "run"}, true, {.input = script.string()});
    EXPECT_EQ(watch.status, 1);
    const std::string refusal =
        "line 1: the line is longer than 65536 bytes, the most one may hold; it begins \"yyyy";
    EXPECT_EQ(watch.err.substr(0, refusal.size()), refusal) << watch.err.substr(0, 300);
    std::istringstream lines(watch.err);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 250u) << line.substr(0, 300);
    EXPECT_NE(watch.out.find("{\"event\": \"tree\""), std::string::npos) << "line 2 still ran";
  }
}

TEST_F(WatchRunTest, SpeakingNeedsAListeningScreenAndTheMicrophoneAnExistingSource) {
  const Outcome unheard = watchRuns("speak \"call mum\"\nquit\n");
  EXPECT_EQ(unheard.status, 1);
  EXPECT_NE(unheard.err.find("line 1: the microphone is off"), std::string::npos) << unheard.err;
  const auto script = folder.path() / "quit.txt";
  std::ofstream(script) << "quit\n";
  const Outcome missing = run({"watch", "run", "--script", script.string(), "--microphone", "nowhere.wav"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("nowhere.wav"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace pellory::cli
