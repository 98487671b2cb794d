// What a peer sends a session, frame by frame, on one connection: every kind (messages, user info,
// contexts, the chunks and answers of file transfers) is handled without a crash, nothing outside the
// session's own folders is written, and no file is left behind once the connection has gone.
//
// The input is a stream of length-prefixed frames, as on the socket; each frame that decodes is handed to
// a phone's session with one file of its own queued, so that the sender's side is fed too.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/base/test_folder.h"
#include "platform/link/frame_reader.h"
#include "platform/link/session.h"
#include "platform/link/socket_transport.h"

namespace {

using namespace pellory::link;

// Hands the session frames as the socket would, and takes what it sends.
class FedTransport final : public Transport {
 public:
  std::weak_ptr<TransportSink> sink;
  pellory::base::Status start(std::weak_ptr<TransportSink> s) override {
    sink = std::move(s);
    return {};
  }
  bool send(ConnectionID, const Dictionary&) override { return true; }
  void stop() override { sink.reset(); }
};

// Reads what it is handed, as a delegate must before the call returns.
class ReadingDelegate final : public SessionDelegate {
 public:
  void didReceiveFile(const SessionFile& file) override {
    std::ifstream in(file.fileURL, std::ios::binary);
    std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (content.size() > kFileTransferLimit) std::abort();
  }
  void didReceiveMessageWithReply(const Dictionary&, MessageResponder reply) override { reply({}); }
};

std::size_t filesBelow(const std::filesystem::path& folder) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    count += entry.is_regular_file();
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const pellory::base::TestFolder folder;
  std::filesystem::remove_all(folder.path() / "phone-files");
  std::filesystem::remove(folder.path() / "phone.sqlite");
  const std::filesystem::path source = folder.path() / "source";
  std::ofstream(source) << "a file of the phone's";
  {
    pellory::runloop::ManualClock clock;
    pellory::runloop::TaskQueue queue(clock);
    auto transport = std::make_unique<FedTransport>();
    FedTransport& wire = *transport;
    ReadingDelegate delegate;
    Session session(Role::phone, queue, std::move(transport),
                    LinkStore::open(folder.path() / "phone.sqlite").value());
    session.setDelegate(&delegate);
    session.activate();
    clock.settle();
    if (session.transferFile(source, {{"n", 1}})) std::abort();
    auto sink = wire.sink.lock();
    if (!sink) std::abort();
    sink->transportConnected(1);
    FrameReader reader(kFrameLimit);
    reader.feed(std::string_view(reinterpret_cast<const char*>(data), size));
    while (auto frame = reader.next()) {
      if (auto envelope = decodeBinaryPlist(*frame)) sink->transportReceived(1, std::move(*envelope));
      clock.settle();
    }
    sink->transportDisconnected(1);
    clock.settle();
    // What stays is the queued file's own copy, unless the peer took it.
    if (filesBelow(folder.path() / "phone-files") > session.outstandingFileTransfers().size()) std::abort();
    session.setDelegate(nullptr);
  }
  return 0;
}
