#include "platform/link/session.h"

#include <atomic>
#include <map>
#include <set>
#include <variant>

#include "platform/link/file_exchange.h"

namespace pellory::link {
namespace {

// The session's own wire protocol: every frame is a dictionary with a "kind" and the members of that kind.
namespace kind {
constexpr const char* message = "message";          // id, identity, body (dictionary), wantsReply, wantsAck
constexpr const char* data = "data";                // id, identity, body (data), wantsReply, wantsAck
constexpr const char* reply = "reply";              // id, body (dictionary)
constexpr const char* replyData = "replyData";      // id, body (data)
constexpr const char* error = "error";              // id, code
constexpr const char* delivered = "delivered";      // id
constexpr const char* userInfo = "userInfo";        // identity, sequence, body (binary plist)
constexpr const char* userInfoAck = "userInfoAck";  // sequence
constexpr const char* context = "context";          // version, body (binary plist)
constexpr const char* contextAck = "contextAck";    // version
constexpr const char* caughtUp = "caughtUp";        // (after what was queued when the connection came up)
}  // namespace kind

std::int64_t integerAt(const Dictionary& d, const std::string& key) {
  const auto* value = valueAt<std::int64_t>(d, key);
  return value ? *value : -1;
}

bool booleanAt(const Dictionary& d, const std::string& key) {
  const auto* value = valueAt<bool>(d, key);
  return value && *value;
}

}  // namespace

struct Session::Core : TransportSink, std::enable_shared_from_this<Session::Core> {
  using AnyReply = std::variant<std::monostate, ReplyHandler, DataReplyHandler>;
  // A message sent with a handler; it ends with the first answer from any of the connections it went to,
  // or with an error once none of them is left to answer.
  struct Pending {
    AnyReply reply;
    ErrorHandler error;
    std::set<ConnectionID> awaiting;
    Identity identity;
  };
  struct Connection {
    std::int64_t transfersSentUpTo = 0;
  };

  Core(Role r, runloop::TaskQueue& q, std::unique_ptr<Transport> t, std::unique_ptr<LinkStore> s, bool sup)
      : role(r),
        queue(q),
        transport(std::move(t)),
        store(std::move(s)),
        supported(sup),
        files({store.get(),
               [this](ConnectionID connection, const Dictionary& frame) {
                 return transport->send(connection, frame);
               },
               [this] { return delegate.load(); },
               [this](const Identity& identity, const std::function<base::Status()>& deliver) {
                 return deliverOnce(identity, deliver);
               }}) {}

  const Role role;
  runloop::TaskQueue& queue;
  const std::unique_ptr<Transport> transport;
  const std::unique_ptr<LinkStore> store;
  const bool supported;
  const std::string identityPrefix = randomToken() + ":";
  std::atomic<std::uint64_t> identitiesGiven{0};
  std::atomic<SessionDelegate*> delegate{nullptr};
  std::atomic<ActivationState> state{ActivationState::notActivated};
  std::atomic<bool> reachable{false};
  std::atomic<bool> ending{false};  // the session is going: nothing more reaches its delegate or handlers
  FileExchange files;               // its queue side on the link queue only

  // Touched on the link queue only.
  std::map<ConnectionID, Connection> connections;
  std::map<std::int64_t, Pending> pending;
  std::int64_t nextID = 1;
  std::vector<std::function<void()>> settledWaiters;

  Identity newIdentity() { return identityPrefix + std::to_string(++identitiesGiven); }

  void notifyIfSettled() {
    if (!pending.empty()) return;
    for (auto& done : std::exchange(settledWaiters, {})) done();
  }

  // Runs `work` on the link queue while the session exists and is not ending.
  template <class Work>
  void onQueue(Work work) {
    queue.post([weak = weak_from_this(), work = std::move(work)]() mutable {
      if (auto self = weak.lock(); self && !self->ending) work(*self);
    });
  }

  void transportConnected(ConnectionID connection) override {
    onQueue([connection](Core& self) {
      if (!self.connections.emplace(connection, Connection{}).second) return;
      if (self.connections.size() == 1) {
        self.reachable = true;
        if (auto* d = self.delegate.load()) d->reachabilityDidChange();
      }
      self.sendQueuedTransfers(connection);
      self.transport->send(connection, {{"kind", kind::caughtUp}});
      self.sendUndeliveredContext(connection);
      self.files.connected(connection);
    });
  }

  void transportDisconnected(ConnectionID connection) override {
    onQueue([connection](Core& self) {
      if (self.connections.erase(connection) == 0) return;
      self.files.disconnected(connection);
      for (auto it = self.pending.begin(); it != self.pending.end();) {
        it->second.awaiting.erase(connection);
        if (!it->second.awaiting.empty()) {
          ++it;
          continue;
        }
        Pending lost = std::move(it->second);
        it = self.pending.erase(it);
        if (lost.error) lost.error(LinkError{ErrorCode::notReachable, "the connection to the peer closed"});
      }
      self.notifyIfSettled();
      if (self.connections.empty()) {
        self.reachable = false;
        if (auto* d = self.delegate.load()) d->reachabilityDidChange();
      }
    });
  }

  void transportReceived(ConnectionID connection, Dictionary envelope) override {
    onQueue([connection, envelope = std::move(envelope)](Core& self) {
      if (self.connections.contains(connection)) self.handle(connection, envelope);
    });
  }

  void fail(const ErrorHandler& error, LinkError why) {
    if (error) onQueue([error, why](Core&) { error(why); });
  }

  // Sends an interactive message (dictionary or data) to every connection; runs on the link queue so it
  // is ordered with the connections' events.
  void sendInteractive(const char* frameKind, Value body, AnyReply reply, ErrorHandler error,
                       const Identity& identity) {
    const std::int64_t id = nextID++;
    const bool wantsReply = !std::holds_alternative<std::monostate>(reply);
    const Dictionary frame{{"kind", frameKind},        {"id", id},
                           {"identity", identity},     {"body", std::move(body)},
                           {"wantsReply", wantsReply}, {"wantsAck", !wantsReply && error != nullptr}};
    std::set<ConnectionID> sentTo;
    for (const auto& [connection, state] : connections) {
      if (transport->send(connection, frame)) sentTo.insert(connection);
    }
    if (sentTo.empty()) {
      if (error) error(LinkError{ErrorCode::notReachable, "the peer is not connected"});
      return;
    }
    if (wantsReply || error)
      pending[id] = Pending{std::move(reply), std::move(error), std::move(sentTo), identity};
  }

  void sendQueuedTransfers(ConnectionID connection) {
    auto found = connections.find(connection);
    if (found == connections.end()) return;
    for (auto& transfer : store->transfersAfter(found->second.transfersSentUpTo)) {
      if (!transport->send(connection, {{"kind", kind::userInfo},
                                        {"identity", transfer.identity},
                                        {"sequence", transfer.sequence},
                                        {"body", Data{transfer.body}}})) {
        return;
      }
      found->second.transfersSentUpTo = transfer.sequence;
    }
  }

  void sendUndeliveredContext(ConnectionID connection) {
    if (auto context = store->undeliveredContext()) {
      transport->send(
          connection,
          {{"kind", kind::context}, {"version", context->version}, {"body", Data{context->body}}});
    }
  }

  template <class Payload>
  Responder<Payload> responderFor(ConnectionID connection, std::int64_t id, const char* replyKind) {
    return Responder<Payload>([weak = weak_from_this(), connection, id,
                               replyKind](std::optional<Payload> answer) {
      auto self = weak.lock();
      if (!self) return;
      if (!answer) {
        self->transport->send(
            connection, {{"kind", kind::error}, {"id", id}, {"code", int(ErrorCode::messageReplyFailed)}});
        return;
      }
      if (auto refused = refusalOf(*answer)) {
        self->transport->send(connection, {{"kind", kind::error}, {"id", id}, {"code", int(refused->code)}});
        return;
      }
      self->transport->send(connection, {{"kind", replyKind}, {"id", id}, {"body", std::move(*answer)}});
    });
  }

  // Why an interactive message or reply cannot go; nullopt when it can.
  static std::optional<LinkError> refusalOf(const Dictionary& d) {
    auto body = payloadWireForm(d, kMessageLimit);
    if (auto* refused = std::get_if<LinkError>(&body)) return *refused;
    return std::nullopt;
  }
  static std::optional<LinkError> refusalOf(const Data& d) {
    if (d.bytes.size() > kMessageLimit) return LinkError{ErrorCode::payloadTooLarge, {}};
    return std::nullopt;
  }

  void handle(ConnectionID connection, const Dictionary& frame) {
    const auto* frameKind = valueAt<std::string>(frame, "kind");
    if (!frameKind) return;
    const std::int64_t id = integerAt(frame, "id");
    const std::string& k = *frameKind;
    if (k == kind::message || k == kind::data) {
      receiveInteractive(connection, frame, k == kind::message, id);
    } else if (k == kind::reply || k == kind::replyData || k == kind::error || k == kind::delivered) {
      finishPending(connection, frame, k, id);
    } else if (k == kind::userInfo) {
      receiveTransfer(connection, frame);
    } else if (k == kind::userInfoAck) {
      if (auto identity = store->removeTransfer(integerAt(frame, "sequence"))) confirm(*identity);
    } else if (k == kind::caughtUp) {
      if (auto* d = delegate.load()) d->peerDidCatchUp();
    } else if (k == kind::context) {
      receiveContext(connection, frame);
    } else if (k == kind::contextAck) {
      store->markContextDelivered(integerAt(frame, "version"));
    } else {
      // Any other kind is a file transfer's, or comes from a newer or broken peer and is ignored.
      files.handle(connection, k, frame);
    }
  }

  // Delivers what may come again (a transfer, or a message whose sender falls back to a transfer) once:
  // a repeat of a recorded identity is dropped; otherwise the delegate has it and then it is recorded.
  // false when the delegate could not take it or the record could not be written (the sender then hears
  // of no delivery and sends it again).
  template <class Deliver>
  bool deliverOnce(const Identity& identity, Deliver deliver) {
    if (store->wasDelivered(identity)) return true;
    if (base::Status taken = deliver(); !taken) return false;
    return store->recordDelivered(identity).ok();
  }

  void receiveInteractive(ConnectionID connection, const Dictionary& frame, bool isDictionary,
                          std::int64_t id) {
    const bool wantsReply = booleanAt(frame, "wantsReply");
    const bool wantsAck = booleanAt(frame, "wantsAck");
    SessionDelegate* d = delegate.load();
    const Dictionary* dictionary = valueAt<Dictionary>(frame, "body");
    const Data* data = valueAt<Data>(frame, "body");
    const auto* identity = valueAt<std::string>(frame, "identity");
    if (!d || (isDictionary ? !dictionary : !data)) {
      if (wantsReply || wantsAck) {
        const auto code = d ? ErrorCode::payloadUnsupportedTypes : ErrorCode::sessionMissingDelegate;
        transport->send(connection, {{"kind", kind::error}, {"id", id}, {"code", int(code)}});
      }
      return;
    }
    if (isDictionary && wantsReply) {
      d->didReceiveMessageWithReply(*dictionary, responderFor<Dictionary>(connection, id, kind::reply));
    } else if (isDictionary && wantsAck && identity) {
      if (!deliverOnce(*identity, [&] { return d->didReceiveIdentifiedMessage(*dictionary, *identity); })) {
        // Its sender falls back to a transfer of the same identity now rather than when the link drops.
        transport->send(connection,
                        {{"kind", kind::error}, {"id", id}, {"code", int(ErrorCode::deliveryFailed)}});
        return;
      }
    } else if (isDictionary) {
      d->didReceiveMessage(*dictionary);
    } else if (wantsReply) {
      d->didReceiveMessageDataWithReply(*data, responderFor<Data>(connection, id, kind::replyData));
    } else {
      d->didReceiveMessageData(*data);
    }
    if (!wantsReply && wantsAck) transport->send(connection, {{"kind", kind::delivered}, {"id", id}});
  }

  void finishPending(ConnectionID connection, const Dictionary& frame, const std::string& k,
                     std::int64_t id) {
    auto found = pending.find(id);
    if (found == pending.end() || !found->second.awaiting.contains(connection)) return;
    // An error from one connection waits for the others, if any are left.
    if (k == kind::error && found->second.awaiting.size() > 1) {
      found->second.awaiting.erase(connection);
      return;
    }
    Pending entry = std::move(found->second);
    pending.erase(found);
    struct Notify {
      Core& core;
      ~Notify() { core.notifyIfSettled(); }
    } notify{*this};
    if (k == kind::error) {
      if (entry.error) entry.error(LinkError{static_cast<ErrorCode>(integerAt(frame, "code")), {}});
    } else if (const auto* onReply = std::get_if<ReplyHandler>(&entry.reply);
               onReply && k == kind::reply && valueAt<Dictionary>(frame, "body")) {
      (*onReply)(*valueAt<Dictionary>(frame, "body"));
    } else if (const auto* onData = std::get_if<DataReplyHandler>(&entry.reply);
               onData && k == kind::replyData && valueAt<Data>(frame, "body")) {
      (*onData)(*valueAt<Data>(frame, "body"));
    } else if (k == kind::delivered) {
      confirm(entry.identity);
    } else if (entry.error) {
      entry.error(LinkError{ErrorCode::messageReplyFailed, "the reply had the wrong form"});
    }
  }

  void confirm(const Identity& identity) {
    if (auto* d = delegate.load()) d->didConfirmDelivery(identity);
  }

  void receiveTransfer(ConnectionID connection, const Dictionary& frame) {
    const auto* body = valueAt<Data>(frame, "body");
    const std::int64_t sequence = integerAt(frame, "sequence");
    if (!body || sequence < 0) return;
    // A peer from before transfers had identities names them by its queue's generation and sequence.
    const auto* identity = valueAt<std::string>(frame, "identity");
    const auto* generation = valueAt<std::string>(frame, "generation");
    if (!identity && !generation) return;
    const Identity name = identity ? *identity : *generation + ":" + std::to_string(sequence);
    auto userInfo = decodeBinaryPlist(body->bytes);
    SessionDelegate* d = delegate.load();
    // With no delegate to take it (a process setting up or going away) the transfer stays unacknowledged,
    // so its sender keeps it and sends it again on the next connection; only one that cannot be read is
    // acknowledged unread, since it would never read better.
    if (userInfo && !d) return;
    if (userInfo) {
      if (!deliverOnce(name, [&] { return d->didReceiveIdentifiedUserInfo(*userInfo, name); })) return;
    }
    transport->send(connection, {{"kind", kind::userInfoAck}, {"sequence", sequence}});
  }

  void receiveContext(ConnectionID connection, const Dictionary& frame) {
    const auto* body = valueAt<Data>(frame, "body");
    if (!body) return;
    auto context = decodeBinaryPlist(body->bytes);
    if (!context) return;
    store->saveReceivedContext(body->bytes, std::chrono::system_clock::now());
    if (auto* d = delegate.load()) d->didReceiveApplicationContext(*context);
    transport->send(connection, {{"kind", kind::contextAck}, {"version", integerAt(frame, "version")}});
  }
};

Session::Session(Role role, runloop::TaskQueue& linkQueue, std::unique_ptr<Transport> transport,
                 std::unique_ptr<LinkStore> store, bool supported)
    : core_(std::make_shared<Core>(role, linkQueue, std::move(transport), std::move(store), supported)) {}

Session::~Session() {
  // What the transport's end brings (lost connections, failed messages) would call handlers that may
  // turn to this session while it goes; they are dropped instead.
  core_->ending = true;
  core_->delegate = nullptr;
  core_->transport->stop();
}

void Session::disconnect() {
  core_->transport->stop();
}

Role Session::role() const {
  return core_->role;
}
bool Session::isSupported() const {
  return core_->supported;
}
void Session::setDelegate(SessionDelegate* delegate) {
  core_->delegate = delegate;
}
ActivationState Session::activationState() const {
  return core_->state;
}
bool Session::isReachable() const {
  return core_->reachable;
}

void Session::activate() {
  core_->onQueue([](Core& self) {
    auto report = [&](ActivationState state, std::optional<LinkError> error) {
      if (auto* d = self.delegate.load()) d->activationDidComplete(state, error);
    };
    if (self.state == ActivationState::activated) return report(ActivationState::activated, std::nullopt);
    if (!self.supported) {
      return report(ActivationState::notActivated, LinkError{ErrorCode::sessionNotSupported, {}});
    }
    self.state = ActivationState::activated;
    self.files.sweep();
    if (auto started = self.transport->start(self.weak_from_this()); !started) {
      self.state = ActivationState::notActivated;
      return report(ActivationState::notActivated,
                    LinkError{ErrorCode::genericError, started.error().message});
    }
    report(ActivationState::activated, std::nullopt);
  });
}

Dictionary Session::receivedApplicationContext() const {
  auto received = core_->store->receivedContext();
  if (!received) return {};
  auto context = decodeBinaryPlist(received->body);
  return context ? *context : Dictionary{};
}

std::optional<std::chrono::system_clock::time_point> Session::receivedApplicationContextDate() const {
  auto received = core_->store->receivedContext();
  return received ? received->receivedAt : std::nullopt;
}

void Session::sendMessage(const Dictionary& message, ReplyHandler reply, ErrorHandler error,
                          Identity identity) {
  if (activationState() != ActivationState::activated) {
    return core_->fail(error, LinkError{ErrorCode::sessionNotActivated, {}});
  }
  if (auto refused = Core::refusalOf(message)) return core_->fail(error, std::move(*refused));
  Core::AnyReply any = reply ? Core::AnyReply(std::move(reply)) : Core::AnyReply();
  if (identity.empty()) identity = core_->newIdentity();
  core_->onQueue([message, any = std::move(any), error = std::move(error),
                  identity = std::move(identity)](Core& self) mutable {
    self.sendInteractive(kind::message, message, std::move(any), std::move(error), identity);
  });
}

void Session::sendMessageData(const Data& data, DataReplyHandler reply, ErrorHandler error) {
  if (activationState() != ActivationState::activated) {
    return core_->fail(error, LinkError{ErrorCode::sessionNotActivated, {}});
  }
  if (auto refused = Core::refusalOf(data)) return core_->fail(error, std::move(*refused));
  Core::AnyReply any = reply ? Core::AnyReply(std::move(reply)) : Core::AnyReply();
  core_->onQueue([data, any = std::move(any), error = std::move(error),
                  identity = core_->newIdentity()](Core& self) mutable {
    self.sendInteractive(kind::data, data, std::move(any), std::move(error), identity);
  });
}

void Session::whenSettled(std::function<void()> done) {
  core_->onQueue([done = std::move(done)](Core& self) mutable {
    self.settledWaiters.push_back(std::move(done));
    self.notifyIfSettled();
  });
}

Identity Session::newIdentity() const {
  return core_->newIdentity();
}

std::optional<LinkError> Session::transferUserInfo(const Dictionary& userInfo, const Identity& replacing) {
  if (activationState() != ActivationState::activated) return LinkError{ErrorCode::sessionNotActivated, {}};
  auto body = payloadWireForm(userInfo, kUserInfoLimit);
  if (auto* refused = std::get_if<LinkError>(&body)) return *refused;
  if (auto queued = core_->store->enqueueTransfer(replacing.empty() ? core_->newIdentity() : replacing,
                                                  std::get<std::string>(body));
      !queued) {
    return LinkError{ErrorCode::insufficientSpace, queued.error().message};
  }
  core_->onQueue([](Core& self) {
    for (const auto& [connection, state] : self.connections) self.sendQueuedTransfers(connection);
  });
  return std::nullopt;
}

std::size_t Session::outstandingUserInfoTransfers() const {
  return core_->store->queuedTransferCount();
}

std::optional<LinkError> Session::updateApplicationContext(const Dictionary& context) {
  if (activationState() != ActivationState::activated) return LinkError{ErrorCode::sessionNotActivated, {}};
  auto body = payloadWireForm(context, kApplicationContextLimit);
  if (auto* refused = std::get_if<LinkError>(&body)) return *refused;
  if (auto saved = core_->store->saveSentContext(std::get<std::string>(body)); !saved) {
    return LinkError{ErrorCode::insufficientSpace, saved.error().message};
  }
  core_->onQueue([](Core& self) {
    for (const auto& [connection, state] : self.connections) self.sendUndeliveredContext(connection);
  });
  return std::nullopt;
}

std::optional<LinkError> Session::transferFile(const std::filesystem::path& file,
                                               const Dictionary& metadata) {
  if (activationState() != ActivationState::activated) return LinkError{ErrorCode::sessionNotActivated, {}};
  if (auto refused = core_->files.transferFile(file, metadata, core_->newIdentity())) return refused;
  core_->onQueue([](Core& self) { self.files.sendQueued(); });
  return std::nullopt;
}

std::vector<FileTransfer> Session::outstandingFileTransfers() const {
  return core_->files.outstanding();
}

void Session::cancelFileTransfer(const Identity& identity) {
  core_->onQueue([identity](Core& self) { self.files.cancel(identity); });
}

}  // namespace pellory::link
