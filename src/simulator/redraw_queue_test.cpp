#include "simulator/redraw_queue.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace pellory::simulator {
namespace {

// A redraw that records what it was asked to leave out, and that can be held until released.
struct HeldRedraws {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> runs;  // each run's surface left out, or "all"
  bool holding = true;
  bool running = false;

  void redraw(const std::optional<std::string>& drawn) {
    std::unique_lock lock(mutex);
    running = true;
    changed.notify_all();
    changed.wait(lock, [&] { return !holding; });
    runs.push_back(drawn.value_or("all"));
    running = false;
    changed.notify_all();
  }
  void waitUntilRunning() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return running; });
  }
  void waitForRuns(std::size_t count) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return runs.size() >= count; });
  }
  void release() {
    std::lock_guard lock(mutex);
    holding = false;
    changed.notify_all();
  }
};

TEST(RedrawQueue, AsksWhileARedrawRunsBecomeOneMoreLeavingOutOnlyWhatEachLeavesOut) {
  struct Case {
    std::vector<std::optional<std::string>> asksMeanwhile;
    std::string next;
  };
  const Case cases[] = {
      {{"large", "large"}, "large"},
      {{"large", std::nullopt}, "all"},
      {{std::nullopt, "large"}, "all"},
      {{"large", "small"}, "all"},
  };
  for (const Case& c : cases) {
    HeldRedraws held;
    RedrawQueue queue([&](const std::optional<std::string>& drawn) { held.redraw(drawn); });
    queue.ask();
    held.waitUntilRunning();
    for (const auto& drawn : c.asksMeanwhile) queue.ask(drawn);
    held.release();
    held.waitForRuns(2);
    queue.askAndWait();  // a redraw that starts after this ask
    queue.stop();
    ASSERT_EQ(held.runs.size(), 3u);
    EXPECT_EQ(held.runs[0], "all");
    EXPECT_EQ(held.runs[1], c.next) << c.asksMeanwhile.size();
    EXPECT_EQ(held.runs[2], "all");
  }
}

TEST(RedrawQueue, WorkBetweenRedrawsWaitsForTheRunningOneAndAStoppedQueueTakesNoAsks) {
  HeldRedraws held;
  RedrawQueue queue([&](const std::optional<std::string>& drawn) { held.redraw(drawn); });
  queue.ask();
  held.waitUntilRunning();
  std::thread tap([&] {
    queue.runBetweenRedraws([&] {
      std::lock_guard lock(held.mutex);
      EXPECT_FALSE(held.running) << "the work overlaps a redraw";
      held.runs.push_back("tap");
    });
  });
  held.release();
  tap.join();
  queue.stop();
  queue.ask();  // taken no more
  ASSERT_EQ(held.runs.size(), 2u);
  EXPECT_EQ(held.runs[0], "all");
  EXPECT_EQ(held.runs[1], "tap");
}

}  // namespace
}  // namespace pellory::simulator
