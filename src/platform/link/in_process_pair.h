#pragma once

#include <filesystem>
#include <memory>

#include "platform/link/session.h"
#include "platform/runloop/clock.h"
#include "platform/runloop/task_queue.h"

namespace pellory::link {

// A phone session and a watch session joined in memory, for tests. Each side has its own link queue on
// the given clock (a manual clock makes everything deterministic), and frames cross as binary property
// lists, as on the socket. Switches change the wire while it runs. Single-threaded: drive it by advancing
// the clock.
class InProcessPair {
 public:
  // With an empty folder the durable stores live in memory and do not survive restart(), and the sessions
  // take no file transfers.
  explicit InProcessPair(runloop::Clock& clock, std::filesystem::path storeFolder = {});
  ~InProcessPair();

  Session& session(Role role);
  Session& phone() { return session(Role::phone); }
  Session& watch() { return session(Role::watch); }
  runloop::TaskQueue& linkQueue(Role role);

  // Whether the two ends are connected (reachable) once both are activated. Starts true.
  void setReachable(bool reachable);
  // One-way delay of every frame. Starts at zero.
  void setDelay(runloop::Duration delay);
  // Interactive messages are refused with deliveryFailed instead of delivered.
  void setFailDeliveries(bool fail);
  // The given side swallows interactive messages: no delivery, no reply, no error.
  void setSilent(Role role, bool silent);
  // Replaces one side's session by a new one over the same store, as when its process restarts. The new
  // session is not activated yet.
  void restart(Role role);

 private:
  struct Wire;
  class End;
  std::shared_ptr<Wire> wire_;
};

}  // namespace pellory::link
