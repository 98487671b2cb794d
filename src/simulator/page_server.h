#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/base/result.h"
#include "simulator/event_hub.h"
#include "simulator/page_connections.h"
#include "simulator/request_guard.h"
#include "simulator/simulation.h"

namespace httplib {
struct Response;
}

namespace pellory::simulator {

class PageHttp;

// The simulator's page on 127.0.0.1 only:
//   GET  /                      the page (resources/simulator/index.html, .js, .css)
//   GET  /events[?token=TOKEN]  server-sent events: the whole state first, then every change
//   GET  /picture/ID.png        a surface's latest picture
//   POST /widget/tap            {"id", "x", "y"}           taps a phone widget
//   POST /watch/input           {"line"}                   one watch event (see checkWatchInput)
//   POST /phone/add             {"type": "task"|"goal", "title", "day"|"days", "color"}
//   POST /phone/tick            {"id", "day"}
//   POST /controls              {"clock": ms since 1970 | null | "past-midnight", "appearance",
//                                "locale", "phoneReachable", "aiAnswer"}  (any of them)
// A request whose Host is not the server's own is refused (403); a POST without the run's token in
// the "X-Pellory-Token" header is refused (403); bodies over 64 KiB are refused (413); a body that is
// not what the route takes gets 400 and changes nothing; a good watch event when the watch app is not
// running gets 503, one the watch app refuses gets 400 with the watch's own message. Reading needs no
// token; a request that carries it (in the header, or as the "token" parameter of its address) is served
// by threads of its own, and an event stream with it is never ended to make room for one without it (see
// PageConnections and EventHub). The 64 KiB hold for a body as it is decoded, whatever its transfer
// encoding or compression: a longer one is read no further.
class PageServer {
 public:
  // Listens on 127.0.0.1 at the port (0: the kernel picks one); serves nothing yet. Fails when another
  // program listens there.
  static base::Result<std::unique_ptr<PageServer>> listen(int port);
  // Serves the page on threads of its own.
  void serve(Simulation& simulation, EventHub& hub, std::filesystem::path pageFolder);
  ~PageServer();

  int port() const { return connections_->port(); }
  const std::string& token() const { return guard_->token(); }
  // http://127.0.0.1:PORT/?token=TOKEN
  std::string address() const;
  void stop();

 private:
  PageServer() = default;
  void route();
  // A POST route whose handler gets the body whole (see above).
  void post(const std::string& path,
            std::function<void(const std::string& body, httplib::Response&)> handler);

  Simulation* simulation_ = nullptr;
  EventHub* hub_ = nullptr;
  std::filesystem::path pageFolder_;
  std::unique_ptr<PageConnections> connections_;
  std::unique_ptr<PageHttp> http_;
  std::unique_ptr<RequestGuard> guard_;
};

}  // namespace pellory::simulator
