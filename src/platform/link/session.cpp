#include "platform/link/session.h"

#include <atomic>
#include <map>
#include <mutex>
#include <variant>

namespace pellory::link {
namespace {

// The session's own wire protocol: every frame is a dictionary with a "kind" and the members of that kind.
namespace kind {
constexpr const char* message = "message";          // id, body (dictionary), wantsReply, wantsAck
constexpr const char* data = "data";                // id, body (data), wantsReply, wantsAck
constexpr const char* reply = "reply";              // id, body (dictionary)
constexpr const char* replyData = "replyData";      // id, body (data)
constexpr const char* error = "error";              // id, code
constexpr const char* delivered = "delivered";      // id
constexpr const char* userInfo = "userInfo";        // generation, sequence, body (binary plist)
constexpr const char* userInfoAck = "userInfoAck";  // sequence
constexpr const char* context = "context";          // version, body (binary plist)
constexpr const char* contextAck = "contextAck";    // version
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
  struct Pending {
    AnyReply reply;
    ErrorHandler error;
  };

  Core(Role r, runloop::TaskQueue& q, std::unique_ptr<Transport> t, std::unique_ptr<LinkStore> s, bool sup)
      : role(r), queue(q), transport(std::move(t)), store(std::move(s)), supported(sup) {}

  const Role role;
  runloop::TaskQueue& queue;
  const std::unique_ptr<Transport> transport;
  const std::unique_ptr<LinkStore> store;
  const bool supported;
  std::atomic<SessionDelegate*> delegate{nullptr};
  std::atomic<ActivationState> state{ActivationState::notActivated};
  std::atomic<bool> reachable{false};

  // Touched on the link queue only.
  std::map<std::int64_t, Pending> pending;
  std::int64_t nextID = 1;
  std::int64_t transfersSentUpTo = 0;
  std::vector<std::function<void()>> settledWaiters;

  void notifyIfSettled() {
    if (!pending.empty()) return;
    for (auto& done : std::exchange(settledWaiters, {})) done();
  }

  // Runs `work` on the link queue while the session exists.
  template <class Work>
  void onQueue(Work work) {
    queue.post([weak = weak_from_this(), work = std::move(work)]() mutable {
      if (auto self = weak.lock()) work(*self);
    });
  }

  void transportConnected() override {
    onQueue([](Core& self) {
      if (self.reachable.exchange(true)) return;
      if (auto* d = self.delegate.load()) d->reachabilityDidChange();
      self.transfersSentUpTo = 0;
      self.sendQueuedTransfers();
      self.sendUndeliveredContext();
    });
  }

  void transportDisconnected() override {
    onQueue([](Core& self) {
      if (!self.reachable.exchange(false)) return;
      auto lost = std::exchange(self.pending, {});
      for (auto& [id, entry] : lost) {
        if (entry.error) entry.error(LinkError{ErrorCode::notReachable, "the connection to the peer closed"});
      }
      self.notifyIfSettled();
      if (auto* d = self.delegate.load()) d->reachabilityDidChange();
    });
  }

  void transportReceived(Dictionary envelope) override {
    onQueue([envelope = std::move(envelope)](Core& self) { self.handle(envelope); });
  }

  void fail(const ErrorHandler& error, LinkError why) {
    if (error) onQueue([error, why](Core&) { error(why); });
  }

  // Sends an interactive message (dictionary or data); runs on the link queue so it is ordered with the
  // connection's events.
  void sendInteractive(const char* frameKind, Value body, AnyReply reply, ErrorHandler error) {
    if (!reachable) {
      if (error) error(LinkError{ErrorCode::notReachable, "the peer is not connected"});
      return;
    }
    const std::int64_t id = nextID++;
    const bool wantsReply = !std::holds_alternative<std::monostate>(reply);
    Dictionary frame{{"kind", frameKind},
                     {"id", id},
                     {"body", std::move(body)},
                     {"wantsReply", wantsReply},
                     {"wantsAck", !wantsReply && error != nullptr}};
    if (wantsReply || error) pending[id] = Pending{std::move(reply), error};
    if (!transport->send(frame)) {
      pending.erase(id);
      if (error) error(LinkError{ErrorCode::notReachable, "the peer is not connected"});
      notifyIfSettled();
    }
  }

  void sendQueuedTransfers() {
    if (!reachable) return;
    for (auto& transfer : store->transfersAfter(transfersSentUpTo)) {
      if (!transport->send({{"kind", kind::userInfo},
                            {"generation", store->generation()},
                            {"sequence", transfer.sequence},
                            {"body", Data{transfer.body}}})) {
        return;
      }
      transfersSentUpTo = transfer.sequence;
    }
  }

  void sendUndeliveredContext() {
    if (!reachable) return;
    if (auto context = store->undeliveredContext()) {
      transport->send(
          {{"kind", kind::context}, {"version", context->version}, {"body", Data{context->body}}});
    }
  }

  template <class Payload>
  Responder<Payload> responderFor(std::int64_t id, const char* replyKind) {
    return Responder<Payload>([weak = weak_from_this(), id, replyKind](std::optional<Payload> answer) {
      auto self = weak.lock();
      if (!self) return;
      if (!answer) {
        self->transport->send(
            {{"kind", kind::error}, {"id", id}, {"code", int(ErrorCode::messageReplyFailed)}});
        return;
      }
      if (payloadSize(*answer) > kMessageLimit) {
        self->transport->send({{"kind", kind::error}, {"id", id}, {"code", int(ErrorCode::payloadTooLarge)}});
        return;
      }
      self->transport->send({{"kind", replyKind}, {"id", id}, {"body", std::move(*answer)}});
    });
  }

  static std::size_t payloadSize(const Dictionary& d) { return encodeBinaryPlist(d).size(); }
  static std::size_t payloadSize(const Data& d) { return d.bytes.size(); }

  void handle(const Dictionary& frame) {
    const auto* frameKind = valueAt<std::string>(frame, "kind");
    if (!frameKind) return;
    const std::int64_t id = integerAt(frame, "id");
    const std::string& k = *frameKind;
    if (k == kind::message || k == kind::data) {
      receiveInteractive(frame, k == kind::message, id);
    } else if (k == kind::reply || k == kind::replyData || k == kind::error || k == kind::delivered) {
      finishPending(frame, k, id);
    } else if (k == kind::userInfo) {
      receiveTransfer(frame);
    } else if (k == kind::userInfoAck) {
      store->removeTransfer(integerAt(frame, "sequence"));
    } else if (k == kind::context) {
      receiveContext(frame);
    } else if (k == kind::contextAck) {
      store->markContextDelivered(integerAt(frame, "version"));
    }
    // Any other kind comes from a newer or broken peer and is ignored.
  }

  void receiveInteractive(const Dictionary& frame, bool isDictionary, std::int64_t id) {
    const bool wantsReply = booleanAt(frame, "wantsReply");
    const bool wantsAck = booleanAt(frame, "wantsAck");
    SessionDelegate* d = delegate.load();
    const Dictionary* dictionary = valueAt<Dictionary>(frame, "body");
    const Data* data = valueAt<Data>(frame, "body");
    if (!d || (isDictionary ? !dictionary : !data)) {
      if (wantsReply || wantsAck) {
        const auto code = d ? ErrorCode::payloadUnsupportedTypes : ErrorCode::sessionMissingDelegate;
        transport->send({{"kind", kind::error}, {"id", id}, {"code", int(code)}});
      }
      return;
    }
    if (isDictionary && wantsReply) {
      d->didReceiveMessageWithReply(*dictionary, responderFor<Dictionary>(id, kind::reply));
    } else if (isDictionary) {
      d->didReceiveMessage(*dictionary);
    } else if (wantsReply) {
      d->didReceiveMessageDataWithReply(*data, responderFor<Data>(id, kind::replyData));
    } else {
      d->didReceiveMessageData(*data);
    }
    if (!wantsReply && wantsAck) transport->send({{"kind", kind::delivered}, {"id", id}});
  }

  void finishPending(const Dictionary& frame, const std::string& k, std::int64_t id) {
    auto found = pending.find(id);
    if (found == pending.end()) return;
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
    } else if (k != kind::delivered && entry.error) {
      entry.error(LinkError{ErrorCode::messageReplyFailed, "the reply had the wrong form"});
    }
  }

  void receiveTransfer(const Dictionary& frame) {
    const auto* generation = valueAt<std::string>(frame, "generation");
    const auto* body = valueAt<Data>(frame, "body");
    const std::int64_t sequence = integerAt(frame, "sequence");
    if (!generation || !body || sequence < 0) return;
    if (store->acceptIncomingTransfer(*generation, sequence)) {
      auto userInfo = decodeBinaryPlist(body->bytes);
      if (auto* d = delegate.load(); d && userInfo) d->didReceiveUserInfo(*userInfo);
    }
    transport->send({{"kind", kind::userInfoAck}, {"sequence", sequence}});
  }

  void receiveContext(const Dictionary& frame) {
    const auto* body = valueAt<Data>(frame, "body");
    if (!body) return;
    auto context = decodeBinaryPlist(body->bytes);
    if (!context) return;
    store->saveReceivedContext(body->bytes);
    if (auto* d = delegate.load()) d->didReceiveApplicationContext(*context);
    transport->send({{"kind", kind::contextAck}, {"version", integerAt(frame, "version")}});
  }
};

Session::Session(Role role, runloop::TaskQueue& linkQueue, std::unique_ptr<Transport> transport,
                 std::unique_ptr<LinkStore> store, bool supported)
    : core_(std::make_shared<Core>(role, linkQueue, std::move(transport), std::move(store), supported)) {}

Session::~Session() {
  core_->delegate = nullptr;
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
    if (auto started = self.transport->start(self.weak_from_this()); !started) {
      self.state = ActivationState::notActivated;
      return report(ActivationState::notActivated,
                    LinkError{ErrorCode::genericError, started.error().message});
    }
    report(ActivationState::activated, std::nullopt);
  });
}

Dictionary Session::receivedApplicationContext() const {
  auto body = core_->store->receivedContext();
  if (!body) return {};
  auto context = decodeBinaryPlist(*body);
  return context ? *context : Dictionary{};
}

void Session::sendMessage(const Dictionary& message, ReplyHandler reply, ErrorHandler error) {
  if (activationState() != ActivationState::activated) {
    return core_->fail(error, LinkError{ErrorCode::sessionNotActivated, {}});
  }
  if (Core::payloadSize(message) > kMessageLimit)
    return core_->fail(error, LinkError{ErrorCode::payloadTooLarge, {}});
  Core::AnyReply any = reply ? Core::AnyReply(std::move(reply)) : Core::AnyReply();
  core_->onQueue([message, any = std::move(any), error = std::move(error)](Core& self) mutable {
    self.sendInteractive(kind::message, message, std::move(any), std::move(error));
  });
}

void Session::sendMessageData(const Data& data, DataReplyHandler reply, ErrorHandler error) {
  if (activationState() != ActivationState::activated) {
    return core_->fail(error, LinkError{ErrorCode::sessionNotActivated, {}});
  }
  if (data.bytes.size() > kMessageLimit) return core_->fail(error, LinkError{ErrorCode::payloadTooLarge, {}});
  Core::AnyReply any = reply ? Core::AnyReply(std::move(reply)) : Core::AnyReply();
  core_->onQueue([data, any = std::move(any), error = std::move(error)](Core& self) mutable {
    self.sendInteractive(kind::data, data, std::move(any), std::move(error));
  });
}

void Session::whenSettled(std::function<void()> done) {
  core_->onQueue([done = std::move(done)](Core& self) mutable {
    self.settledWaiters.push_back(std::move(done));
    self.notifyIfSettled();
  });
}

std::optional<LinkError> Session::transferUserInfo(const Dictionary& userInfo) {
  if (activationState() != ActivationState::activated) return LinkError{ErrorCode::sessionNotActivated, {}};
  const std::string body = encodeBinaryPlist(userInfo);
  if (body.size() > kUserInfoLimit) return LinkError{ErrorCode::payloadTooLarge, {}};
  if (auto queued = core_->store->enqueueTransfer(body); !queued) {
    return LinkError{ErrorCode::insufficientSpace, queued.error().message};
  }
  core_->onQueue([](Core& self) { self.sendQueuedTransfers(); });
  return std::nullopt;
}

std::size_t Session::outstandingUserInfoTransfers() const {
  return core_->store->queuedTransferCount();
}

std::optional<LinkError> Session::updateApplicationContext(const Dictionary& context) {
  if (activationState() != ActivationState::activated) return LinkError{ErrorCode::sessionNotActivated, {}};
  const std::string body = encodeBinaryPlist(context);
  if (body.size() > kApplicationContextLimit) return LinkError{ErrorCode::payloadTooLarge, {}};
  if (auto saved = core_->store->saveSentContext(body); !saved) {
    return LinkError{ErrorCode::insufficientSpace, saved.error().message};
  }
  core_->onQueue([](Core& self) { self.sendUndeliveredContext(); });
  return std::nullopt;
}

}  // namespace pellory::link
