#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/runloop/event_stream.h"
#include "platform/runloop/one_shot.h"
#include "platform/runloop/queue_thread.h"
#include "platform/runloop/task.h"

namespace pellory::runloop {
namespace {

using namespace std::chrono_literals;

struct VirtualTime : ::testing::Test {
  ManualClock clock;
  TaskQueue main{clock};
  TaskQueue other{clock};
  std::string log;
  MonoTime start = clock.now();

  auto note(std::string text) {
    return [this, text] { log += text + "@" + std::to_string((clock.now() - start) / 1ms) + "ms "; };
  }
};

TEST_F(VirtualTime, AdvanceRunsDueWorkInOrderAcrossQueues) {
  main.postAfter(30ms, note("c"));
  other.postAfter(10ms, note("a"));
  main.postAfter(10ms, note("b"));
  main.post(note("now"));
  main.postAfter(20ms, [&] {
    note("chained")();
    other.postAfter(5ms, note("inside"));  // due within the interval: runs in the same advance
  });
  main.postAfter(100ms, note("later"));
  clock.advance(30ms);
  EXPECT_EQ(log, "now@0ms b@10ms a@10ms chained@20ms inside@25ms c@30ms ");
  EXPECT_EQ(clock.now() - start, 30ms);
  clock.advance(69ms);
  EXPECT_EQ(log, "now@0ms b@10ms a@10ms chained@20ms inside@25ms c@30ms ");
  clock.advance(1ms);
  EXPECT_EQ(log, "now@0ms b@10ms a@10ms chained@20ms inside@25ms c@30ms later@100ms ");
}

Task<int> addLater(TaskQueue& queue, int a, int b) {
  co_await sleepFor(queue, 500ms);
  co_return a + b;
}

Task<std::string> composed(TaskQueue& queue, OneShot<std::string> reply) {
  const int sum = co_await addLater(queue, 2, 3);
  const std::string text = co_await reply;
  co_return text + std::to_string(sum);
}

TEST_F(VirtualTime, TasksSuspendUntilTheirSourcesResumeThemOnTheQueue) {
  OneShot<std::string> reply(main);
  std::optional<std::string> result;
  spawn<std::string>(composed(main, reply), [&](std::string r) { result = r; });
  clock.advance(499ms);
  EXPECT_FALSE(result);
  clock.advance(1ms);
  EXPECT_FALSE(result);  // now waiting for the reply
  EXPECT_TRUE(reply.tryResolve("sum="));
  EXPECT_FALSE(result) << "resumption goes through the queue, not the resolving thread";
  clock.settle();
  EXPECT_EQ(result, "sum=5");
}

TEST_F(VirtualTime, OneShotTakesTheFirstResultOnly) {
  OneShot<std::string> pending(main);
  main.postAfter(3s, [pending] { pending.tryResolve("timeout"); });
  std::optional<std::string> result;
  spawn<std::string>([](OneShot<std::string> p) -> Task<std::string> { co_return co_await p; }(pending),
                     [&](std::string r) { result = r; });
  EXPECT_TRUE(pending.tryResolve("reply"));
  EXPECT_FALSE(pending.tryResolve("error"));
  clock.advance(5s);
  EXPECT_EQ(result, "reply");
}

TEST_F(VirtualTime, DebounceDeliversTheLatestEventAfterAQuietSpell) {
  Subject<int> taps;
  auto subscription =
      debounce<int>(taps, main, 5s, [&](const int& n) { note("quiet" + std::to_string(n))(); });
  taps.send(1);
  clock.advance(4s);
  taps.send(2);
  clock.advance(4s);
  taps.send(3);
  clock.advance(5s);
  EXPECT_EQ(log, "quiet3@13000ms ");
  taps.send(4);
  subscription.reset();
  clock.advance(10s);
  EXPECT_EQ(log, "quiet3@13000ms ") << "no call after the subscription ended";
}

TEST(RealTime, WorkPostedFromAnotherThreadRunsOnTheQueuesThread) {
  SteadyClock clock;
  TaskQueue main(clock);
  std::thread::id ranOn;
  bool done = false;
  std::thread poster([&] { main.post([&] { ranOn = std::this_thread::get_id(), done = true; }); });
  main.runUntil([&] { return done; });
  poster.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(RealTime, PostingWhileTheQueueWaitsForATimerDoesNotPullTheDeadlineAway) {
  SteadyClock clock;
  TaskQueue main(clock);
  main.postAfter(1h, [] {});  // the queue waits for this one while the other thread posts
  int ran = 0;
  std::thread poster([&] {
    for (int i = 0; i < 1000; ++i) main.postAfter(1min, [] {});
    main.post([&] { ++ran; });
  });
  main.runUntil([&] { return ran == 1; });
  poster.join();
  EXPECT_EQ(ran, 1);
}

TEST(RealTime, QueueThreadRunsTimersAndStopsOnDestruction) {
  SteadyClock clock;
  TaskQueue main(clock);
  bool fired = false;
  {
    QueueThread link;
    link.queue().postAfter(1ms, [&] { main.post([&] { fired = true; }); });
    link.queue().postAfter(1h, [] { ADD_FAILURE() << "dropped when the thread stops"; });
    main.runUntil([&] { return fired; });
  }
  EXPECT_TRUE(fired);
}

// A pipe's read end, watched by a QueueThread: what arrives is read on the queue's thread.
struct PipeSource : PollSource {
  int fd = -1;
  std::function<void(std::string)> arrived;
  std::optional<MonoTime> prepare(std::vector<pollfd>& fds) override {
    fds.push_back({fd, POLLIN, 0});
    return std::nullopt;
  }
  void dispatch(std::span<const pollfd> ready) override {
    char buffer[16];
    if (!(ready[0].revents & POLLIN)) return;
    if (const ssize_t got = ::read(fd, buffer, sizeof buffer); got > 0) arrived(std::string(buffer, got));
  }
};

TEST(RealTime, QueueThreadHandsWhatADescriptorBringsToItsSourceOnItsOwnThread) {
  SteadyClock clock;
  TaskQueue main(clock);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string log;
  bool unwatched = false;
  {
    QueueThread link;
    PipeSource source;
    source.fd = fds[0];
    source.arrived = [&](std::string bytes) {
      const bool onLink = link.onThisThread();
      main.post([&log, bytes, onLink] { log += bytes + (onLink ? " on the link thread " : " elsewhere "); });
    };
    link.queue().post([&] {
      link.watch(source);
      main.post([&] { ASSERT_EQ(::write(fds[1], "ab", 2), 2); });
    });
    main.runUntil([&] { return !log.empty(); });
    link.queue().post([&] {
      link.unwatch(source);
      main.post([&] { unwatched = true; });
    });
    main.runUntil([&] { return unwatched; });
  }
  ::close(fds[0]);
  ::close(fds[1]);
  EXPECT_EQ(log, "ab on the link thread ");
}

}  // namespace
}  // namespace pellory::runloop
