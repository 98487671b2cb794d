#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/base/result.h"
#include "simulator/event_hub.h"
#include "simulator/request_guard.h"
#include "simulator/simulation.h"

namespace httplib {
class Server;
}

namespace pellory::simulator {

// The simulator's page on 127.0.0.1 only:
//   GET  /                      the page (resources/simulator/index.html, .js, .css)
//   GET  /events                server-sent events: the whole state first, then every change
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
// running gets 503. Reading needs no token.
class PageServer {
 public:
  // Listens on 127.0.0.1 at the port (0: the kernel picks one) and serves on a thread of its own.
  static base::Result<std::unique_ptr<PageServer>> start(Simulation& simulation, EventHub& hub,
                                                         std::filesystem::path pageFolder, int port);
  ~PageServer();

  int port() const { return port_; }
  const std::string& token() const { return guard_->token(); }
  // http://127.0.0.1:PORT/?token=TOKEN
  std::string address() const;
  void stop();

 private:
  PageServer() = default;
  void route();

  Simulation* simulation_ = nullptr;
  EventHub* hub_ = nullptr;
  std::filesystem::path pageFolder_;
  std::unique_ptr<httplib::Server> server_;
  std::unique_ptr<RequestGuard> guard_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace pellory::simulator
