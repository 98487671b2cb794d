#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/result.h"
#include "platform/link/plist_value.h"

namespace pellory::link {

// One connection of a transport; a transport never reuses a number while it runs.
using ConnectionID = std::uint64_t;

// Where a transport reports what happens on the wire. Calls may come from any thread; the calls of one
// connection come in order (connected, received…, disconnected).
class TransportSink {
 public:
  virtual ~TransportSink() = default;
  virtual void transportConnected(ConnectionID connection) = 0;
  virtual void transportDisconnected(ConnectionID connection) = 0;
  virtual void transportReceived(ConnectionID connection, Dictionary envelope) = 0;
};

// Carries envelopes (dictionaries of the session's own wire protocol) to peer sessions, in order per
// connection. The phone's end may hold several connections at once (one per watch-side process).
class Transport {
 public:
  virtual ~Transport() = default;
  // Begins connecting; the sink is held weakly, so events after it is gone are dropped.
  // Fails when the transport cannot be set up at all (e.g. its folder is unsafe).
  virtual base::Status start(std::weak_ptr<TransportSink> sink) = 0;
  // Queues one envelope on the connection and returns at once; false when the connection is gone or
  // cannot take it (its peer stopped reading: the connection is then ended), or the envelope has no wire
  // form. Safe from any thread.
  virtual bool send(ConnectionID connection, const Dictionary& envelope) = 0;
  // Ends every connection and every thread of the transport; no sink call happens after it returns.
  virtual void stop() = 0;
};

}  // namespace pellory::link
