#include "platform/link/in_process_pair.h"

#include <array>
#include <cassert>

namespace pellory::link {
namespace {

int indexOf(Role role) {
  return role == Role::phone ? 0 : 1;
}
Role other(Role role) {
  return role == Role::phone ? Role::watch : Role::phone;
}

bool isInteractive(const Dictionary& frame) {
  const auto* kind = valueAt<std::string>(frame, "kind");
  return kind && (*kind == "message" || *kind == "data");
}

}  // namespace

struct InProcessPair::Wire {
  runloop::Clock* clock = nullptr;
  std::filesystem::path storeFolder;
  std::array<std::unique_ptr<runloop::TaskQueue>, 2> queues;
  std::array<std::unique_ptr<Session>, 2> sessions;
  std::array<std::weak_ptr<TransportSink>, 2> sinks;
  std::array<bool, 2> started{false, false};
  std::array<bool, 2> silent{false, false};
  bool reachable = true;
  bool failDeliveries = false;
  runloop::Duration delay{};
  ConnectionID connection = 0;  // counts connections; frames of an earlier one are dropped

  bool connected() const { return reachable && started[0] && started[1]; }

  void notify(bool up, ConnectionID id) {
    for (auto& weak : sinks) {
      if (auto sink = weak.lock()) up ? sink->transportConnected(id) : sink->transportDisconnected(id);
    }
  }

  void setConnected(bool before) {
    const bool now = connected();
    if (before == now) return;
    const ConnectionID ended = connection++;
    notify(now, now ? connection : ended);
  }

  void deliver(Role from, Dictionary frame, std::weak_ptr<Wire> weak) {
    const Role to = other(from);
    const std::uint64_t sentOn = connection;
    queues[indexOf(to)]->postAfter(delay, [weak, to, sentOn, frame = std::move(frame)]() mutable {
      auto wire = weak.lock();
      if (!wire || wire->connection != sentOn || !wire->connected()) return;
      if (isInteractive(frame) && wire->silent[indexOf(to)]) return;
      if (isInteractive(frame) && wire->failDeliveries) {
        if (booleanOf(frame, "wantsReply") || booleanOf(frame, "wantsAck")) {
          Dictionary refusal{
              {"kind", "error"}, {"id", frame.at("id")}, {"code", int(ErrorCode::deliveryFailed)}};
          wire->deliver(to, std::move(refusal), weak);
        }
        return;
      }
      if (auto sink = wire->sinks[indexOf(to)].lock()) sink->transportReceived(sentOn, std::move(frame));
    });
  }

  static bool booleanOf(const Dictionary& frame, const std::string& key) {
    const auto* value = valueAt<bool>(frame, key);
    return value && *value;
  }
};

class InProcessPair::End final : public Transport {
 public:
  End(Role role, std::weak_ptr<Wire> wire) : role_(role), wire_(std::move(wire)) {}

  base::Status start(std::weak_ptr<TransportSink> sink) override {
    auto wire = wire_.lock();
    const bool before = wire->connected();
    wire->sinks[indexOf(role_)] = std::move(sink);
    wire->started[indexOf(role_)] = true;
    wire->setConnected(before);
    return {};
  }

  bool send(ConnectionID connection, const Dictionary& envelope) override {
    auto wire = wire_.lock();
    if (!wire || !wire->connected() || connection != wire->connection) return false;
    // Frames cross as bytes, as on the socket, so that only what survives the wire arrives.
    auto bytes = encodeBinaryPlist(envelope);
    if (!bytes) return false;
    auto crossed = decodeBinaryPlist(*bytes);
    assert(crossed.ok() && "an envelope that does not survive its own wire form");
    wire->deliver(role_, std::move(*crossed), wire_);
    return true;
  }

  void stop() override {
    auto wire = wire_.lock();
    if (!wire) return;
    const bool before = wire->connected();
    wire->started[indexOf(role_)] = false;
    wire->sinks[indexOf(role_)].reset();
    wire->setConnected(before);
  }

 private:
  Role role_;
  std::weak_ptr<Wire> wire_;
};

InProcessPair::InProcessPair(runloop::Clock& clock, std::filesystem::path storeFolder)
    : wire_(std::make_shared<Wire>()) {
  wire_->clock = &clock;
  wire_->storeFolder = std::move(storeFolder);
  for (auto& queue : wire_->queues) queue = std::make_unique<runloop::TaskQueue>(clock);
  restart(Role::phone);
  restart(Role::watch);
}

InProcessPair::~InProcessPair() {
  for (auto& session : wire_->sessions) session.reset();
}

void InProcessPair::restart(Role role) {
  auto& slot = wire_->sessions[indexOf(role)];
  slot.reset();
  std::filesystem::path file;
  if (!wire_->storeFolder.empty())
    file = wire_->storeFolder / (role == Role::phone ? "phone.sqlite" : "watch.sqlite");
  auto store = LinkStore::open(file);
  assert(store.ok() && "the test's link store cannot be opened");
  slot = std::make_unique<Session>(role, *wire_->queues[indexOf(role)], std::make_unique<End>(role, wire_),
                                   std::move(*store));
}

Session& InProcessPair::session(Role role) {
  return *wire_->sessions[indexOf(role)];
}
runloop::TaskQueue& InProcessPair::linkQueue(Role role) {
  return *wire_->queues[indexOf(role)];
}

void InProcessPair::setReachable(bool reachable) {
  const bool before = wire_->connected();
  wire_->reachable = reachable;
  wire_->setConnected(before);
}

void InProcessPair::setDelay(runloop::Duration delay) {
  wire_->delay = delay;
}
void InProcessPair::setFailDeliveries(bool fail) {
  wire_->failDeliveries = fail;
}
void InProcessPair::setSilent(Role role, bool silent) {
  wire_->silent[indexOf(role)] = silent;
}

}  // namespace pellory::link
