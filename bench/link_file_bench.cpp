// What a file transfer costs against the least any transfer of the same file between two processes must
// pay, in the same run.
//
// Link: the phone's session queues a snapshot-sized file (its own copy, written and flushed to disk),
// sends it in chunks a few at a time across the socket, and the watch's session writes it, flushes it,
// puts it in place and hands it to its delegate, which reads it back as the watch does; an iteration ends
// when the phone has heard that the watch has it. Both ends are in this process, each on its own link
// thread, over the Unix domain socket, as between two processes.
// Baseline: one thread reads the same file and writes its bytes into a bare socketpair; another reads
// them, writes them to a file and flushes it to disk; an iteration ends when that file is flushed.
//
// The argument is the file's size in MiB: 1 (about a year of a heavy user's history cut to the days the
// watch shows) and 16. The platform publishes no figure for file transfers; its link is Bluetooth or
// Wi-Fi, far slower than either.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/base/test_folder.h"
#include "platform/link/socket_transport.h"

namespace {

using namespace pellory::link;

std::filesystem::path writeSourceFile(const std::filesystem::path& folder, std::int64_t mebibytes) {
  const std::filesystem::path file = folder / "snapshot.json";
  std::ofstream out(file, std::ios::binary);
  for (std::int64_t i = 0; i < mebibytes * 1024; ++i)
    out << std::string(1023, static_cast<char>('a' + i % 26)) << "\n";
  return file;
}

// Counts what one side was told, and lets another thread wait for a count.
class Counter {
 public:
  void add() {
    {
      std::lock_guard lock(mutex_);
      ++count_;
    }
    changed_.notify_all();
  }
  void waitFor(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

class Receiver final : public SessionDelegate {
 public:
  Counter received;
  void didReceiveFile(const SessionFile& file) override {
    std::ifstream in(file.fileURL, std::ios::binary);
    benchmark::DoNotOptimize(
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    received.add();
  }
};

class Sender final : public SessionDelegate {
 public:
  Counter connected, finished;
  void reachabilityDidChange() override { connected.add(); }
  void didFinishFileTransfer(const FileTransfer&, const std::optional<LinkError>& error) override {
    if (error) std::abort();
    finished.add();
  }
};

void BM_LinkFileTransfer(benchmark::State& state) {
  pellory::base::TestFolder folder;
  const std::filesystem::path source = writeSourceFile(folder.path(), state.range(0));
  Sender phoneSide;
  Receiver watchSide;
  auto phone = SocketLink::open(Role::phone, folder.path()).value();
  auto watch = SocketLink::open(Role::watch, folder.path()).value();
  phone->session().setDelegate(&phoneSide);
  watch->session().setDelegate(&watchSide);
  phone->session().activate();
  watch->session().activate();
  phoneSide.connected.waitFor(1);
  int done = 0;
  for (auto _ : state) {
    if (phone->session().transferFile(source, {{"fileContent", "widgetSharablePayload"}})) std::abort();
    phoneSide.finished.waitFor(++done);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) << 20);
}

void BM_BaselineFileThroughASocketpair(benchmark::State& state) {
  pellory::base::TestFolder folder;
  const std::filesystem::path source = writeSourceFile(folder.path(), state.range(0));
  const std::size_t size = std::filesystem::file_size(source);
  for (auto _ : state) {
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) != 0) std::abort();
    std::thread reader([&] {
      const int out = ::open((folder.path() / "received").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      char buffer[65536];
      for (std::size_t got = 0; got < size;) {
        const ssize_t n = ::read(sockets[1], buffer, sizeof buffer);
        if (n <= 0 || ::write(out, buffer, static_cast<std::size_t>(n)) != n) std::abort();
        got += static_cast<std::size_t>(n);
      }
      ::fsync(out);
      ::close(out);
    });
    const int in = ::open(source.c_str(), O_RDONLY);
    char buffer[65536];
    for (ssize_t n; (n = ::read(in, buffer, sizeof buffer)) > 0;) {
      for (ssize_t sent = 0; sent < n;) {
        const ssize_t w = ::write(sockets[0], buffer + sent, static_cast<std::size_t>(n - sent));
        if (w <= 0) std::abort();
        sent += w;
      }
    }
    ::close(in);
    reader.join();
    ::close(sockets[0]);
    ::close(sockets[1]);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) << 20);
}

}  // namespace

BENCHMARK(BM_BaselineFileThroughASocketpair)
    ->ArgName("MiB")
    ->Arg(1)
    ->Arg(16)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkFileTransfer)->ArgName("MiB")->Arg(1)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
