#pragma once

#include <memory>

#include "platform/base/result.h"
#include "platform/link/plist_value.h"

namespace pellory::link {

// Where a transport reports what happens on the wire. Calls may come from any thread.
class TransportSink {
 public:
  virtual ~TransportSink() = default;
  virtual void transportConnected() = 0;
  virtual void transportDisconnected() = 0;
  virtual void transportReceived(Dictionary envelope) = 0;
};

// Carries envelopes (dictionaries of the session's own wire protocol) to the peer session, in order.
class Transport {
 public:
  virtual ~Transport() = default;
  // Begins connecting; the sink is held weakly, so events after it is gone are dropped.
  // Fails when the transport cannot be set up at all (e.g. its folder is unsafe).
  virtual Status start(std::weak_ptr<TransportSink> sink) = 0;
  // Sends one envelope; false when there is no connection. Safe from any thread.
  virtual bool send(const Dictionary& envelope) = 0;
  // Ends every connection and every thread of the transport; no sink call happens after it returns.
  virtual void stop() = 0;
};

}  // namespace pellory::link
