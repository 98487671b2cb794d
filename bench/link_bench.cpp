// Round trip of a small message with a reply, and throughput of 12,800-byte audio chunks (the size one
// converted microphone buffer makes), over the link's socket and over a bare socketpair in the same run.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/link/frame_reader.h"
#include "platform/link/socket_transport.h"

namespace {

using namespace pellory::link;

constexpr std::size_t kAudioChunk = 12'800;

bool readExactly(int fd, char* buffer, std::size_t size) {
  while (size > 0) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got <= 0) return false;
    buffer += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool writeExactly(int fd, const char* buffer, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, buffer, size);
    if (put <= 0) return false;
    buffer += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// The bytes one small message with its reply puts on the link's wire, so the baseline moves the same.
std::size_t smallRequestFrameSize() {
  Dictionary envelope{{"kind", "message"},
                      {"id", 1},
                      {"wantsReply", true},
                      {"wantsAck", false},
                      {"body", Dictionary{{"action", "stopSpeech"}}}};
  return encodeFrame(encodeBinaryPlist(envelope)).size();
}

void BM_SocketpairRoundTrip(benchmark::State& state) {
  int fds[2];
  ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
  const std::size_t size = smallRequestFrameSize();
  std::thread echo([&] {
    std::string buffer(size, '\0');
    while (readExactly(fds[1], buffer.data(), size) && writeExactly(fds[1], buffer.data(), size)) {
    }
  });
  std::string message(size, 'm');
  for (auto _ : state) {
    writeExactly(fds[0], message.data(), size);
    readExactly(fds[0], message.data(), size);
  }
  ::shutdown(fds[0], SHUT_RDWR);
  echo.join();
  ::close(fds[0]);
  ::close(fds[1]);
}
BENCHMARK(BM_SocketpairRoundTrip)->UseRealTime();

void BM_SocketpairAudioChunks(benchmark::State& state) {
  int fds[2];
  ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
  std::atomic<std::size_t> received{0};
  std::thread reader([&] {
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(fds[1], buffer, sizeof buffer)) > 0) received += static_cast<std::size_t>(got);
  });
  const std::string chunk = encodeFrame(std::string(kAudioChunk, 'a'));
  std::size_t sent = 0;
  for (auto _ : state) {
    writeExactly(fds[0], chunk.data(), chunk.size());
    sent += chunk.size();
  }
  ::shutdown(fds[0], SHUT_WR);
  reader.join();
  if (received != sent) state.SkipWithError("bytes lost");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kAudioChunk));
  ::close(fds[0]);
  ::close(fds[1]);
}
BENCHMARK(BM_SocketpairAudioChunks)->UseRealTime();

// A phone and a watch joined over the socket in a fresh data folder.
struct SocketCouple : SessionDelegate {
  std::filesystem::path dataDir;
  std::unique_ptr<SocketLink> phone, watch;
  std::mutex mutex;
  std::condition_variable changed;
  bool activated[2] = {false, false};
  bool reachable = false;
  std::size_t chunks = 0;

  struct WatchDelegate : SessionDelegate {
    SocketCouple* couple;
    void activationDidComplete(ActivationState, const std::optional<LinkError>&) override { couple->mark(1); }
    void reachabilityDidChange() override {
      std::lock_guard lock(couple->mutex);
      couple->reachable = couple->watch->session().isReachable();
      couple->changed.notify_all();
    }
  } watchDelegate;

  SocketCouple() {
    dataDir = std::filesystem::temp_directory_path() / ("pellory-link-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir);
    watchDelegate.couple = this;
    phone = SocketLink::open(Role::phone, dataDir).value();
    phone->session().setDelegate(this);
    phone->session().activate();
    wait([&] { return activated[0]; });
    watch = SocketLink::open(Role::watch, dataDir).value();
    watch->session().setDelegate(&watchDelegate);
    watch->session().activate();
    wait([&] { return activated[1] && reachable; });
  }
  ~SocketCouple() override {
    watch.reset();
    phone.reset();
    std::filesystem::remove_all(dataDir);
  }

  void mark(int side) {
    std::lock_guard lock(mutex);
    activated[side] = true;
    changed.notify_all();
  }
  template <class Done>
  void wait(Done done) {
    std::unique_lock lock(mutex);
    changed.wait(lock, done);
  }

  void activationDidComplete(ActivationState, const std::optional<LinkError>&) override { mark(0); }
  void didReceiveMessageWithReply(const Dictionary&, MessageResponder reply) override { reply({}); }
  void didReceiveMessageData(const Data&) override {
    std::lock_guard lock(mutex);
    ++chunks;
    changed.notify_all();
  }
};

void BM_LinkRoundTrip(benchmark::State& state) {
  SocketCouple couple;
  const Dictionary message{{"action", "stopSpeech"}};
  for (auto _ : state) {
    bool answered = false;
    couple.watch->session().sendMessage(
        message,
        [&](const Dictionary&) {
          std::lock_guard lock(couple.mutex);
          answered = true;
          couple.changed.notify_all();
        },
        [&](const LinkError&) { state.SkipWithError("the link failed"); });
    couple.wait([&] { return answered; });
  }
}
BENCHMARK(BM_LinkRoundTrip)->UseRealTime();

void BM_LinkAudioChunks(benchmark::State& state) {
  SocketCouple couple;
  const Data chunk{std::string(kAudioChunk, 'a')};
  std::size_t sent = 0;
  for (auto _ : state) {
    couple.watch->session().sendMessageData(chunk, nullptr, nullptr);
    ++sent;
  }
  couple.wait([&] { return couple.chunks == sent; });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kAudioChunk));
}
BENCHMARK(BM_LinkAudioChunks)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
