#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/result.h"
#include "simulator/request_head.h"
#include "simulator/worker_pool.h"

namespace httplib {
class Stream;
}

namespace pellory::simulator {

// What the page's connections may cost. A peer is a remote address (on the loopback address every local
// process is 127.0.0.1, unless it binds another of 127/8: the totals hold for all of them together).
struct ConnectionLimits {
  std::size_t largestHead = 16 * 1024;
  // A request's head must have come whole this long after its connection was made (or its previous
  // answer sent), however slowly it trickles in.
  std::chrono::milliseconds headTime{10000};
  // What may follow a head, as sent (chunk sizes and compression included), and how long it may take.
  std::size_t largestBody = 1024 * 1024;
  std::chrono::milliseconds bodyTime{10000};
  std::chrono::milliseconds ioWait{5000};  // one read or write of a request being served
  std::size_t waitingPerPeer = 64;         // connections whose head has not come, of one peer
  std::size_t mostWaiting = 512;           // … of all peers together
  std::size_t holderThreads = 16;          // threads that serve only requests carrying the run's token
  std::size_t otherThreads = 12;           // … and those that serve every other request
  std::size_t queuedPerThreads = 64;       // requests whose head has come, waiting for one of the threads
  std::size_t otherRequestsPerPeer = 48;   // requests without the token of one peer, queued or served
};

// The page server's connections on 127.0.0.1, its port its own (no other listener shares it). A
// connection costs no thread until its request's head has come: until then it waits among all others on
// one thread, and when there are too many of them (per peer, or in all) the one that has waited longest is
// closed. A request whose head has come is served on a thread of its class: the holder's (the request
// carries the run's token) or the others', each class with threads and a queue of its own, so that no
// number of connections without the token keeps the page that holds it waiting. A request that finds its
// class's queue full, or its peer over its share, is answered 503 at once. After an answer the connection
// waits for its next request again, or, after a request with a body, is closed (what it still sends is
// read and dropped for a moment, so that the answer is not lost to a reset).
class PageConnections {
 public:
  // Serves one request whose head has come, on a thread of its class; `last` when the connection ends
  // after it. True when the connection may be kept for another request.
  using Serve = std::function<bool(httplib::Stream& stream, bool last)>;
  using IsHolder = std::function<bool(const RequestHead& head)>;

  // Listens on 127.0.0.1 at the port (0: the kernel picks one). Fails when another socket listens there.
  static base::Result<std::unique_ptr<PageConnections>> listen(int port, ConnectionLimits limits = {});
  ~PageConnections();
  PageConnections(const PageConnections&) = delete;
  PageConnections& operator=(const PageConnections&) = delete;

  int port() const { return port_; }
  int listeningSocket() const { return listening_; }
  // Starts taking connections.
  void serve(IsHolder isHolder, Serve serve);
  // Closes every connection and waits for the requests being served (their sockets are shut down).
  void stop();

 private:
  struct Connection;
  using ConnectionPtr = std::shared_ptr<Connection>;

  PageConnections(int listening, int port, ConnectionLimits limits);
  void run();
  void accept();
  void admit(ConnectionPtr connection);
  void readFrom(const ConnectionPtr& connection);
  void dispatch(const ConnectionPtr& connection, std::size_t headLength);
  void answerAndClose(const ConnectionPtr& connection, int status, const std::string& message);
  void closeGracefully(const ConnectionPtr& connection);
  void handBack(ConnectionPtr connection, bool keep);
  void serveOn(const ConnectionPtr& connection, std::size_t headLength, bool holder, bool last);

  const int listening_;
  const int port_;
  const ConnectionLimits limits_;
  const int wake_;  // an eventfd: connections handed back, or the end
  IsHolder isHolder_;
  Serve serve_;
  std::atomic<bool> stopping_{false};
  std::thread gate_;
  std::vector<ConnectionPtr> waiting_;  // the gate's own, as is the next
  std::chrono::steady_clock::time_point acceptAgainAt_;
  std::mutex mutex_;  // returned_, serving_, othersOfPeer_
  std::vector<ConnectionPtr> returned_;
  std::set<int> serving_;
  std::map<std::string, std::size_t> othersOfPeer_;
  WorkerPool holders_;
  WorkerPool others_;
};

}  // namespace pellory::simulator
