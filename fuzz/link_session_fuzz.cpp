// What a peer sends a session, frame by frame, on its connections: every kind (messages, identified
// messages, replies, user info, contexts, the chunks and answers of file transfers) is handled without a
// crash, nothing outside the session's own folders is written, and no file is left behind once the
// connections have gone.
//
// The input is a stream of length-prefixed frames, as on the socket; each frame that decodes is handed to
// a phone's session that has already sent its own messages on connection 1 (two that want a reply, one
// that wants its delivery confirmed, one of data), its own user info and application context, and queued
// a file of its own, so that what the peer answers has something to answer. Two shapes help the frames
// reach further: a "body" that is a dictionary where the session carries a property list's bytes (user
// info, contexts) is encoded there first, so that mutations of the frame reach the inner list too; and a
// frame {"fuzz": "connect"|"disconnect", "connection": N} makes (or drops) a connection.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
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

// Reads what it is handed, as a delegate must before the call returns; refuses what is identified as
// "refused…" (the sender then hears of no delivery), and answers a message that asks for "big" with a
// reply too large to send.
class ReadingDelegate final : public SessionDelegate {
 public:
  void didReceiveFile(const SessionFile& file) override {
    std::ifstream in(file.fileURL, std::ios::binary);
    std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (content.size() > kFileTransferLimit) std::abort();
  }
  void didReceiveMessageWithReply(const Dictionary& message, MessageResponder reply) override {
    if (message.contains("big")) return reply({{"big", Data{std::string(kMessageLimit + 1, 'x')}}});
    if (!message.contains("silent")) reply({{"ok", true}});
  }
  void didReceiveMessageDataWithReply(const Data& data, DataResponder reply) override { reply(data); }
  pellory::base::Status didReceiveIdentifiedMessage(const Dictionary&, const Identity& identity) override {
    return refusal(identity);
  }
  pellory::base::Status didReceiveIdentifiedUserInfo(const Dictionary&, const Identity& identity) override {
    return refusal(identity);
  }

 private:
  static pellory::base::Status refusal(const Identity& identity) {
    if (identity.starts_with("refused")) return pellory::base::Error{"not taken"};
    return {};
  }
};

std::size_t filesBelow(const std::filesystem::path& folder) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    count += entry.is_regular_file();
  return count;
}

// The frame as the session gets it: a dictionary body of user info or a context encoded to its bytes.
Dictionary shaped(Dictionary frame) {
  const auto* kind = valueAt<std::string>(frame, "kind");
  const auto* body = valueAt<Dictionary>(frame, "body");
  if (kind && body && (*kind == "userInfo" || *kind == "context")) {
    if (auto bytes = encodeBinaryPlist(*body)) frame.insert_or_assign("body", Data{*bytes});
  }
  return frame;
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
    clock.settle();
    // The session's own, each with an id from 0 in this order, for the peer to answer.
    const auto ignore = [](const auto&) {};
    session.sendMessage({{"ask", 1}}, ignore, ignore);
    session.sendMessage({{"ask", 2}}, ignore, nullptr);
    session.sendMessage({{"tell", 3}}, nullptr, ignore, session.newIdentity());
    session.sendMessageData(Data{"ask 4"}, ignore, ignore);
    (void)session.transferUserInfo({{"info", 5}});
    (void)session.updateApplicationContext({{"context", 6}});
    clock.settle();
    std::set<ConnectionID> connected = {1};
    FrameReader reader(kFrameLimit);
    reader.feed(std::string_view(reinterpret_cast<const char*>(data), size));
    while (auto frame = reader.next()) {
      auto envelope = decodeBinaryPlist(*frame);
      if (!envelope) continue;
      const auto* on = valueAt<std::int64_t>(*envelope, "connection");
      const ConnectionID connection = on && *on >= 1 && *on <= 3 ? ConnectionID(*on) : 1;
      if (const auto* fuzz = valueAt<std::string>(*envelope, "fuzz")) {
        if (*fuzz == "connect" && connected.insert(connection).second) sink->transportConnected(connection);
        if (*fuzz == "disconnect" && connected.erase(connection)) sink->transportDisconnected(connection);
      } else if (connected.contains(connection)) {
        sink->transportReceived(connection, shaped(std::move(*envelope)));
      }
      clock.settle();
    }
    for (const ConnectionID connection : connected) sink->transportDisconnected(connection);
    clock.settle();
    // What stays is the queued file's own copy, unless the peer took it.
    if (filesBelow(folder.path() / "phone-files") > session.outstandingFileTransfers().size()) std::abort();
    session.setDelegate(nullptr);
  }
  return 0;
}
