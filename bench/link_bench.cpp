// What the link costs against the least any link between two processes' queues must pay, in the same run.
//
// Round trip: a caller on the watch side sends a small message with a reply handler; the phone's delegate
// answers it on the phone's link queue; the reply handler runs on the watch's link queue and wakes the
// caller. That is four hand-overs between threads: caller → sender's queue → (socket) → receiver's
// delegate queue → (socket) → sender's reply queue → caller. The baseline makes the same four hand-overs
// between the same kind of threads on a bare socketpair: each side is a thread waiting in poll() on its
// socket and on an eventfd for work handed to it, and the bytes are those of the link's request and reply
// frames; it does no encoding, no bookkeeping and no allocation.
//
// Audio: a caller hands 16 chunks of 12,800 bytes (one converted 0.2 s microphone buffer each) one by one
// to the sender's queue, which writes each without blocking and queues what the socket does not take;
// an iteration ends when the receiver's queue has taken the last byte. The baseline does the same with the
// same threads on a bare socketpair, one write per chunk. The stream needs 64 kB/s; the platform
// publishes no latency figure.
//
// The argument is the number of busy threads spinning beside the measured ones: 0 (low load) or one per
// core (high load). `wakeups` counts the process's voluntary context switches per iteration: each is a
// thread that went to sleep waiting for another.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/link/frame_reader.h"
#include "platform/link/socket_transport.h"

namespace {

using namespace pellory::link;

constexpr std::size_t kAudioChunk = 12'800;
constexpr int kAudioBurst = 16;

// Threads that keep every core busy while they live.
class BusyLoad {
 public:
  explicit BusyLoad(std::int64_t threads) {
    for (std::int64_t i = 0; i < threads; ++i) {
      spinners_.emplace_back([this] {
        while (!done_.load(std::memory_order_relaxed)) {
        }
      });
    }
  }
  ~BusyLoad() {
    done_ = true;
    for (auto& spinner : spinners_) spinner.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::vector<std::thread> spinners_;
};

// The voluntary context switches of every thread of this process so far.
std::int64_t voluntarySwitches() {
  std::int64_t total = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::stoll(line.substr(24));
    }
  }
  return total;
}

// Runs the measured loop under the load the argument asks for, and reports wake-ups per iteration.
template <class Iteration>
void measure(benchmark::State& state, Iteration iteration) {
  BusyLoad load(state.range(0));
  const std::int64_t before = voluntarySwitches();
  for (auto _ : state) iteration();
  state.counters["wakeups"] = benchmark::Counter(static_cast<double>(voluntarySwitches() - before),
                                                 benchmark::Counter::kAvgIterations);
}

// A flag one thread raises and another waits for, as a caller waits for its reply handler.
class Signal {
 public:
  void raise() {
    {
      std::lock_guard lock(mutex_);
      raised_ = true;
    }
    changed_.notify_all();
  }
  void waitAndLower() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return raised_; });
    raised_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool raised_ = false;
};

// One side of the baseline: a thread waiting in poll() on its socket and on an eventfd for frames other
// threads hand it to send. It writes each frame as its turn comes, as the link does, without blocking;
// keeps what the socket does not take for when it becomes writable; and hands what it reads to
// `received` on its own thread.
class BareQueueThread {
 public:
  using Received = std::function<void(BareQueueThread&, std::size_t bytes)>;

  BareQueueThread(int socket, Received received)
      : socket_(socket), handed_(::eventfd(0, EFD_NONBLOCK)), received_(std::move(received)) {
    thread_ = std::thread([this] { run(); });
  }
  ~BareQueueThread() {
    stopping_ = true;
    wake();
    thread_.join();
    ::close(handed_);
  }

  // From another thread.
  void hand(std::string_view bytes) {
    {
      std::lock_guard lock(mutex_);
      inbox_.emplace_back(bytes);
    }
    wake();
  }
  // On this thread.
  void write(std::string_view bytes) {
    outgoing_.append(bytes);
    flush();
  }

 private:
  void wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto ignored = ::write(handed_, &one, sizeof one);
  }
  void flush() {
    while (!outgoing_.empty()) {
      const ssize_t put = ::send(socket_, outgoing_.data(), outgoing_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (put <= 0) return;
      outgoing_.erase(0, static_cast<std::size_t>(put));
    }
  }
  void run() {
    char buffer[65536];
    while (!stopping_) {
      pollfd fds[2] = {{handed_, POLLIN, 0},
                       {socket_, static_cast<short>(POLLIN | (outgoing_.empty() ? 0 : POLLOUT)), 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      if (fds[0].revents & POLLIN) {
        std::uint64_t count;
        [[maybe_unused]] auto ignored = ::read(handed_, &count, sizeof count);
        std::vector<std::string> taken;
        {
          std::lock_guard lock(mutex_);
          taken.swap(inbox_);
        }
        for (const std::string& frame : taken) write(frame);
      }
      if (fds[1].revents & POLLOUT) flush();
      if (fds[1].revents & POLLIN) {
        const ssize_t got = ::recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) received_(*this, static_cast<std::size_t>(got));
      }
    }
  }

  const int socket_;
  const int handed_;
  Received received_;
  std::mutex mutex_;
  std::vector<std::string> inbox_;
  std::string outgoing_;  // this thread's
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

std::size_t frameSize(const Dictionary& envelope) {
  return encodeFrame(encodeBinaryPlist(envelope).value()).size();
}

// The frames one small message with its reply puts on the link's wire, so the baseline moves the same.
const Dictionary kMessage{{"action", "stopSpeech"}};
const std::size_t kRequestSize = frameSize({{"kind", "message"},
                                            {"id", 1},
                                            {"identity", randomToken() + ":1"},
                                            {"wantsReply", true},
                                            {"wantsAck", false},
                                            {"body", kMessage}});
const std::size_t kReplySize = frameSize({{"kind", "reply"}, {"id", 1}, {"body", Dictionary{}}});
const std::size_t kChunkFrameSize = frameSize({{"kind", "data"},
                                               {"id", 1},
                                               {"identity", randomToken() + ":1"},
                                               {"wantsReply", false},
                                               {"wantsAck", false},
                                               {"body", Data{std::string(kAudioChunk, 'a')}}});

// Two baseline threads joined by a socketpair: the sender's queue and the receiver's.
struct BarePair {
  int fds[2];
  std::unique_ptr<BareQueueThread> sender, receiver;

  BarePair(BareQueueThread::Received atSender, BareQueueThread::Received atReceiver) {
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    sender = std::make_unique<BareQueueThread>(fds[0], std::move(atSender));
    receiver = std::make_unique<BareQueueThread>(fds[1], std::move(atReceiver));
  }
  ~BarePair() {
    sender.reset();
    receiver.reset();
    ::close(fds[0]);
    ::close(fds[1]);
  }
};

// Calls `whole` once for every `size` bytes that have arrived.
auto everyWhole(std::size_t size, std::function<void(BareQueueThread&)> whole) {
  return [size, whole = std::move(whole), arrived = std::size_t{0}](BareQueueThread& at,
                                                                    std::size_t bytes) mutable {
    for (arrived += bytes; arrived >= size; arrived -= size) whole(at);
  };
}

void BM_BaselineRoundTrip(benchmark::State& state) {
  Signal answered;
  const std::string request(kRequestSize, 'q'), reply(kReplySize, 'r');
  BarePair pair(everyWhole(kReplySize, [&](BareQueueThread&) { answered.raise(); }),
                everyWhole(kRequestSize, [&](BareQueueThread& at) { at.write(reply); }));
  measure(state, [&] {
    pair.sender->hand(request);
    answered.waitAndLower();
  });
}

void BM_BaselineAudioChunks(benchmark::State& state) {
  Signal delivered;
  const std::string chunk(kChunkFrameSize, 'a');
  BarePair pair([](BareQueueThread&, std::size_t) {},
                everyWhole(kAudioBurst * kChunkFrameSize, [&](BareQueueThread&) { delivered.raise(); }));
  measure(state, [&] {
    for (int i = 0; i < kAudioBurst; ++i) pair.sender->hand(chunk);
    delivered.waitAndLower();
  });
  state.SetBytesProcessed(state.iterations() * kAudioBurst * static_cast<std::int64_t>(kAudioChunk));
}

// A phone and a watch joined over the link's socket in a fresh data folder. The phone's delegate answers
// every message at once and raises `delivered` at each burst's last chunk.
struct SocketCouple : SessionDelegate {
  std::filesystem::path dataDir;
  std::unique_ptr<SocketLink> phone, watch;
  Signal activated, reachable, delivered;
  int chunks = 0;  // the phone's link queue's

  struct WatchDelegate : SessionDelegate {
    Signal* activated;
    Signal* reachable;
    void activationDidComplete(ActivationState, const std::optional<LinkError>&) override {
      activated->raise();
    }
    void reachabilityDidChange() override { reachable->raise(); }
  } watchDelegate;

  SocketCouple() {
    dataDir = std::filesystem::temp_directory_path() / ("pellory-link-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir);
    watchDelegate.activated = &activated;
    watchDelegate.reachable = &reachable;
    phone = SocketLink::open(Role::phone, dataDir).value();
    phone->session().setDelegate(this);
    phone->session().activate();
    activated.waitAndLower();
    watch = SocketLink::open(Role::watch, dataDir).value();
    watch->session().setDelegate(&watchDelegate);
    watch->session().activate();
    activated.waitAndLower();
    reachable.waitAndLower();
  }
  ~SocketCouple() override {
    watch.reset();
    phone.reset();
    std::filesystem::remove_all(dataDir);
  }

  void activationDidComplete(ActivationState, const std::optional<LinkError>&) override { activated.raise(); }
  void didReceiveMessageWithReply(const Dictionary&, MessageResponder reply) override { reply({}); }
  void didReceiveMessageData(const Data&) override {
    if (++chunks % kAudioBurst == 0) delivered.raise();
  }
};

void BM_LinkRoundTrip(benchmark::State& state) {
  SocketCouple couple;
  Signal answered;
  bool failed = false;
  measure(state, [&] {
    couple.watch->session().sendMessage(
        kMessage, [&](const Dictionary&) { answered.raise(); },
        [&](const LinkError&) {
          failed = true;
          answered.raise();
        });
    answered.waitAndLower();
  });
  if (failed) state.SkipWithError("the link failed");
}

void BM_LinkAudioChunks(benchmark::State& state) {
  SocketCouple couple;
  const Data chunk{std::string(kAudioChunk, 'a')};
  measure(state, [&] {
    for (int i = 0; i < kAudioBurst; ++i) couple.watch->session().sendMessageData(chunk, nullptr, nullptr);
    couple.delivered.waitAndLower();
  });
  if (!couple.watch->session().isReachable()) state.SkipWithError("the link was cut off");
  state.SetBytesProcessed(state.iterations() * kAudioBurst * static_cast<std::int64_t>(kAudioChunk));
}

const auto kCores = static_cast<std::int64_t>(std::thread::hardware_concurrency());
BENCHMARK(BM_BaselineRoundTrip)->ArgName("busy")->Arg(0)->Arg(kCores)->UseRealTime();
BENCHMARK(BM_LinkRoundTrip)->ArgName("busy")->Arg(0)->Arg(kCores)->UseRealTime();
BENCHMARK(BM_BaselineAudioChunks)->ArgName("busy")->Arg(0)->Arg(kCores)->UseRealTime();
BENCHMARK(BM_LinkAudioChunks)->ArgName("busy")->Arg(0)->Arg(kCores)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
