#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/result.h"
#include "platform/link/link_error.h"
#include "platform/link/link_store.h"
#include "platform/link/plist_value.h"
#include "platform/link/transport.h"
#include "platform/runloop/task_queue.h"

namespace pellory::link {

enum class ActivationState { notActivated = 0, inactive = 1, activated = 2 };

// Which end of the pair a session is; the phone listens, the watch connects.
enum class Role { phone, watch };

// Answers one received message that asked for a reply. Copies share one answer: the first call sends it,
// later calls do nothing. When the last copy is dropped unanswered the sender gets messageReplyFailed, so
// every message sent with a reply handler ends in a reply or an error. Safe from any thread.
template <class Payload>
class Responder {
 public:
  using Send = std::function<void(std::optional<Payload>)>;  // nullopt: dropped unanswered
  explicit Responder(Send send) : state_(std::make_shared<State>(std::move(send))) {}
  void operator()(Payload reply) const { state_->answer(std::move(reply)); }

 private:
  struct State {
    explicit State(Send s) : send(std::move(s)) {}
    ~State() {
      if (!answered.exchange(true)) send(std::nullopt);
    }
    void answer(Payload reply) {
      if (!answered.exchange(true)) send(std::move(reply));
    }
    Send send;
    std::atomic<bool> answered{false};
  };
  std::shared_ptr<State> state_;
};

using MessageResponder = Responder<Dictionary>;
using DataResponder = Responder<Data>;

// Names one interactive message or user-info transfer for good: a receiver that sees an identity again
// is seeing a repeat. A queued transfer that replaces an interactive message carries the message's identity.
using Identity = std::string;

// A file on its way to the peer (the platform's file transfer): the link's own copy of it and what the
// sender said of it.
struct FileTransfer {
  Identity identity;
  std::filesystem::path file;
  Dictionary metadata;
  bool operator==(const FileTransfer&) const = default;
};

// A file that arrived from the peer (the platform's session file). It is the delegate's to read or move
// away during the call that hands it over; what is left at fileURL is removed when the call returns.
struct SessionFile {
  std::filesystem::path fileURL;
  Dictionary metadata;
};

// The delegate of a session; every call arrives on the session's link queue.
class SessionDelegate {
 public:
  virtual ~SessionDelegate() = default;
  virtual void activationDidComplete(ActivationState, const std::optional<LinkError>&) {}
  virtual void reachabilityDidChange() {}
  virtual void didReceiveApplicationContext(const Dictionary&) {}
  virtual void didReceiveUserInfo(const Dictionary&) {}
  virtual void didReceiveMessage(const Dictionary&) {}
  // A delegate that does not answer (this default) makes the sender see messageReplyFailed.
  virtual void didReceiveMessageWithReply(const Dictionary&, MessageResponder) {}
  virtual void didReceiveMessageData(const Data&) {}
  virtual void didReceiveMessageDataWithReply(const Data&, DataResponder) {}
  // The calls for what may come again (user info, and messages whose sender falls back to a transfer when
  // it hears of no delivery), with its identity. The session itself drops what it has recorded as
  // delivered; a delegate whose effects must be exactly once even when its process is killed between
  // applying and that record keeps the identity with its own effects, in the same durable step. A
  // delegate that could not take it (its storage failed) says so: it is then neither recorded nor
  // acknowledged, so its sender keeps it and sends it again. By default these forward to the calls
  // without the identity and take it.
  virtual base::Status didReceiveIdentifiedUserInfo(const Dictionary& userInfo, const Identity&) {
    didReceiveUserInfo(userInfo);
    return {};
  }
  virtual base::Status didReceiveIdentifiedMessage(const Dictionary& message, const Identity&) {
    didReceiveMessage(message);
    return {};
  }
  // The peer has taken what carries this identity, for good: a user-info transfer it acknowledged, or an
  // interactive message sent with an error handler and no reply handler, which it acknowledges once it
  // has it (a repeat it dropped, or a transfer it could not read, is acknowledged as well). What carried
  // it will not reach the peer's delegate again. An identity sent twice (a message and the transfer that
  // replaces it, or one queued again) may be confirmed twice.
  virtual void didConfirmDelivery(const Identity&) {}
  // The peer has sent everything it had queued for this side when the connection came up, and this side
  // has handed it to the delegate (what it could take), in order: called once per connection, after
  // reachabilityDidChange. State sent to a peer that comes back is best sent here, so that it includes
  // what the peer did while it was away.
  virtual void peerDidCatchUp() {}
  // A file transfer arrived whole; it may come again like user info, so it has the identity call too.
  virtual void didReceiveFile(const SessionFile&) {}
  virtual base::Status didReceiveIdentifiedFile(const SessionFile& file, const Identity&) {
    didReceiveFile(file);
    return {};
  }
  // The sender's end of a file transfer: the peer has the file (no error), or it refused it (the error
  // says why: payloadTooLarge, insufficientSpace, …) and the transfer is given up.
  virtual void didFinishFileTransfer(const FileTransfer&, const std::optional<LinkError>&) {}
  // The receiver's end of a file it could not take (no room, no safe folder, a broken transfer), with
  // the metadata when it could be read: the sender hears of it and gives the file up, so this side
  // learns here that it will not come.
  virtual void didRefuseFile(const Dictionary& /*metadata*/, const LinkError&) {}
};

// One end of the phone–watch link, with the platform's operations. Operations may be called from any
// thread and return at once; handlers and delegate calls run on the link queue given at construction.
// Guarantees: interactive messages and data messages arrive in the order sent; a message sent with a
// reply or error handler ends in exactly one of them (notReachable when the connection drops first);
// user-info transfers are a durable FIFO delivered once when the peer is connected, and so are file
// transfers (a queue of their own, each file whole or not at all); a repeat of an
// identity the receiver has recorded is dropped (see SessionDelegate); the application context keeps only
// the latest dictionary, on both sides, across restarts; payloads over the size limits are refused with
// payloadTooLarge. The phone's end serves every connected watch-side process at once: what it sends goes
// to each of them, and a message with a handler ends with the first answer (or when none is left).
class Session {
 public:
  using ReplyHandler = std::function<void(const Dictionary&)>;
  using DataReplyHandler = std::function<void(const Data&)>;
  using ErrorHandler = std::function<void(const LinkError&)>;

  Session(Role role, runloop::TaskQueue& linkQueue, std::unique_ptr<Transport> transport,
          std::unique_ptr<LinkStore> store, bool supported = true);
  // Stops the transport; handlers not yet called are dropped (see disconnect()).
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Ends every connection, as when the process goes: what still waits for an answer fails with
  // notReachable on the link queue, where its handlers may still use the session; no new connection is
  // taken. The owner of the link queue lets that work run before it destroys the session.
  void disconnect();

  Role role() const;
  bool isSupported() const;
  // Set before activate(); the delegate must outlive the session (or be reset to null first).
  void setDelegate(SessionDelegate* delegate);
  // Activation completes on the link queue with activationDidComplete; an unsupported session or a
  // transport that cannot start reports notActivated with the error.
  void activate();
  ActivationState activationState() const;
  bool isReachable() const;
  Dictionary receivedApplicationContext() const;

  // Errors: sessionNotActivated, payloadTooLarge, notReachable (now or when the connection drops before
  // the answer), deliveryFailed (the peer could not take it), messageReplyFailed (it did not answer).
  // The message carries `identity`, or a new one when it is empty.
  void sendMessage(const Dictionary& message, ReplyHandler reply, ErrorHandler error, Identity identity = {});
  void sendMessageData(const Data& data, DataReplyHandler reply, ErrorHandler error);

  // Stand-in only (for tools and benchmarks): calls `done` on the link queue once every message sent so
  // far with a reply or error handler has finished (replied, failed, or acknowledged by the peer).
  void whenSettled(std::function<void()> done);

  // A new identity, never given out before by any session.
  Identity newIdentity() const;

  // Queues the dictionary durably; nullopt when queued, else why not (sessionNotActivated, payloadTooLarge).
  // `replacing` is the identity of the interactive message this transfer stands in for (empty: a new one),
  // so that a receiver that got the message drops the transfer.
  std::optional<LinkError> transferUserInfo(const Dictionary& userInfo, const Identity& replacing = {});
  std::size_t outstandingUserInfoTransfers() const;
  std::optional<LinkError> updateApplicationContext(const Dictionary& context);
  // When the received application context arrived; absent when none did or the time is not known.
  std::optional<std::chrono::system_clock::time_point> receivedApplicationContextDate() const;

  // Queues a copy of the file with its metadata durably; it is delivered once, like user info, and the
  // delegate hears of the end with didFinishFileTransfer. The copy is taken now: the file may change or
  // go once this returns. nullopt when queued, else why not: sessionNotActivated, fileAccessDenied (the
  // file cannot be read, or this session keeps no files), payloadTooLarge (a file over
  // kFileTransferLimit, metadata over kUserInfoLimit), insufficientSpace.
  std::optional<LinkError> transferFile(const std::filesystem::path& file, const Dictionary& metadata);
  std::vector<FileTransfer> outstandingFileTransfers() const;
  // Takes a queued file back; the peer may have had it already.
  void cancelFileTransfer(const Identity& identity);

 private:
  struct Core;
  std::shared_ptr<Core> core_;
};

}  // namespace pellory::link
