// Children as real processes (a shell): how they end is the subject, so the waits are real and generous.
#include "platform/process/child_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>

#include "platform/base/test_folder.h"

namespace pellory::process {
namespace {

using namespace std::chrono_literals;

const std::filesystem::path kShell = "/bin/sh";

// Runs the work on a thread of its own and waits for it; when it has not ended within the limit the test
// process aborts (a test that hangs tells nothing).
void runWithin(std::chrono::seconds limit, std::function<void()> work) {
  std::packaged_task<void()> task(std::move(work));
  std::future<void> done = task.get_future();
  std::thread thread(std::move(task));
  if (done.wait_for(limit) != std::future_status::ready) {
    ADD_FAILURE() << "still waiting after " << limit.count() << " s";
    std::abort();
  }
  thread.join();
}

TEST(RunningChild, StopsAChildWhoseLastLinesAreAnsweredByWritingToIt) {
  // The child says goodbye when asked to end; the reader answers every line with a line of its own, as
  // the simulator answers the watch app's view changes with a redraw.
  std::unique_ptr<RunningChild> child;
  // The first line may come before start() has returned the child: the reader answers once it is there.
  std::atomic<RunningChild*> answering{nullptr};
  std::promise<void> greeted;
  auto started = RunningChild::start(
      kShell, {"-c", "trap 'echo bye; exit 0' TERM; echo hello; while :; do sleep 0.05; done"},
      [&](const std::string& line) {
        if (line == "hello") greeted.set_value();
        if (RunningChild* running = answering.load()) (void)running->writeLine("redraw");
      },
      nullptr);
  ASSERT_TRUE(started) << started.error().message;
  child = std::move(*started);
  answering = child.get();
  greeted.get_future().wait();
  int exitCode = -1;
  runWithin(30s, [&] { exitCode = child->stop(20s); });
  EXPECT_EQ(exitCode, 0);
  EXPECT_FALSE(child->writeLine("late")) << "a stopped child takes no input";
}

TEST(RunningChild, AChildThatIgnoresTheRequestToEndIsKilledAfterTheGrace) {
  std::promise<void> ready;
  auto child = RunningChild::start(
      kShell, {"-c", "trap '' TERM; echo ready; while :; do sleep 0.05; done"},
      [&](const std::string&) { ready.set_value(); }, nullptr);
  ASSERT_TRUE(child) << child.error().message;
  ready.get_future().wait();
  int exitCode = -1;
  runWithin(30s, [&] { exitCode = (*child)->stop(200ms); });
  EXPECT_EQ(exitCode, 128 + 9);
  EXPECT_EQ((*child)->stop(), 128 + 9) << "a second stop gives the same code";
}

TEST(RunningChild, AWriteToAChildThatDoesNotReadFailsInsteadOfWaitingForever) {
  auto child = RunningChild::start(kShell, {"-c", "exec sleep 60"}, nullptr, nullptr);
  ASSERT_TRUE(child) << child.error().message;
  const std::string line(4096, 'x');
  base::Status written;
  runWithin(30s, [&] {
    // The pipe holds some lines; then the child's not reading is a failed write.
    for (int i = 0; i < 1000 && written; ++i) written = (*child)->writeLine(line, 100ms);
  });
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().message.find("took no input"), std::string::npos) << written.error().message;
}

TEST(RunChild, SeveralRunsAtOnceEachGiveTheirOwnStreamsAndStatusInOrder) {
  // The second fills its standard error beyond a pipe's size before it writes anything else.
  const auto ran = runChildren(kShell,
                               {{"-c", "echo one"},
                                {"-c", "head -c 200000 /dev/zero | tr '\\0' x >&2; echo two; exit 3"},
                                {"-c", "kill -9 $$"}},
                               60s);
  ASSERT_EQ(ran.size(), 3u);
  ASSERT_TRUE(ran[0] && ran[1] && ran[2]);
  EXPECT_EQ(ran[0]->out, "one\n");
  EXPECT_EQ(ran[0]->exitCode, 0);
  EXPECT_EQ(ran[1]->out, "two\n");
  EXPECT_EQ(ran[1]->err.size(), 200000u);
  EXPECT_EQ(ran[1]->exitCode, 3);
  EXPECT_EQ(ran[2]->exitCode, 128 + 9);
}

TEST(RunChild, ACancelledRunEndsItsChildAtOnceAndFails) {
  const base::TestFolder folder;
  const std::filesystem::path started = folder.path() / "started";
  Cancellation cancellation;
  std::promise<base::Result<FinishedChild>> result;
  std::thread waiting([&] {
    result.set_value(
        runChild(kShell, {"-c", "touch '" + started.string() + "'; exec sleep 60"}, 60s, &cancellation));
  });
  // Cancelled while the run waits for its child.
  while (!std::filesystem::exists(started)) std::this_thread::sleep_for(10ms);
  cancellation.cancel();
  std::future<base::Result<FinishedChild>> ran = result.get_future();
  ASSERT_EQ(ran.wait_for(30s), std::future_status::ready) << "the cancelled child still runs";
  waiting.join();
  EXPECT_FALSE(ran.get());
  EXPECT_FALSE(runChild(kShell, {"-c", "true"}, 60s, &cancellation)) << "nothing starts once cancelled";
  EXPECT_EQ(runChild(kShell, {"-c", "echo fine"}, 60s)->out, "fine\n");
}

// Whether the process is gone: no longer there, or dead and waiting only to be reaped.
bool isGone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const std::size_t name = line.rfind(')');
  return name != std::string::npos && line.size() > name + 2 && line[name + 2] == 'Z';
}

TEST(RunChild, ACancelledRunEndsWhatItsChildStartedToo) {
  const base::TestFolder folder;
  const std::filesystem::path started = folder.path() / "started";
  Cancellation cancellation;
  std::thread waiting([&] {
    // The grandchild's number is written once it runs; the child then waits for it.
    (void)runChild(kShell,
                   {"-c", "sleep 60 & echo $! > '" + started.string() + ".part'; mv '" + started.string() +
                              ".part' '" + started.string() + "'; wait"},
                   60s, &cancellation);
  });
  while (!std::filesystem::exists(started)) std::this_thread::sleep_for(10ms);
  pid_t grandchild = 0;
  std::ifstream(started) >> grandchild;
  ASSERT_GT(grandchild, 0);
  cancellation.cancel();
  waiting.join();
  for (int tries = 0; tries < 3000 && !isGone(grandchild); ++tries) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(isGone(grandchild)) << "the child's own child still runs";
}

}  // namespace
}  // namespace pellory::process

namespace pellory::process {
namespace {

TEST(RunChildPassingOn, HandsOnBothStreamsAndTheExitCodeHoldingNothingWhole) {
  std::string out, err;
  const base::Result<int> ended =
      runChildPassingOn("/bin/sh", {"-c", "printf one; printf two >&2; printf ' more'; exit 3"},
                        {[&out](std::string_view piece) { out.append(piece); },
                         [&err](std::string_view piece) { err.append(piece); }},
                        std::chrono::seconds(10));
  ASSERT_TRUE(ended) << ended.error().message;
  EXPECT_EQ(*ended, 3);
  EXPECT_EQ(out, "one more");
  EXPECT_EQ(err, "two");
  // A stream without a sink is dropped, and a run that outlives its limit fails.
  const base::Result<int> late =
      runChildPassingOn("/bin/sh", {"-c", "sleep 5"}, {}, std::chrono::milliseconds(100));
  ASSERT_FALSE(late);
  EXPECT_NE(late.error().message.find("did not finish within 100 ms"), std::string::npos);
}

TEST(ProgramOnPath, FindsWhatAShellWouldRunAndNamesWhatNoFolderHas) {
  const base::Result<std::filesystem::path> shell = programOnPath("sh");
  ASSERT_TRUE(shell) << shell.error().message;
  EXPECT_EQ(shell->filename(), "sh");
  const base::Result<std::filesystem::path> missing = programOnPath("no-such-program-anywhere");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "no-such-program-anywhere is not on the PATH");
}

}  // namespace
}  // namespace pellory::process
