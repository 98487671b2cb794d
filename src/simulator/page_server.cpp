#include "simulator/page_server.h"

#include <httplib.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "platform/resources/file_text.h"
#include "simulator/page_requests.h"

namespace pellory::simulator {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kLargestBody = 64 * 1024;
// The threads of each class of requests (see PageConnections) beside those of its pages' event streams.
constexpr std::size_t kRequestThreads = 8;
constexpr const char* kTokenHeader = "X-Pellory-Token";
// A page connection with nothing to say for this long gets a comment, so that a closed page is noticed.
constexpr auto kKeepAlive = 15s;

void reply(httplib::Response& response, int status, const std::string& message) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  writer.Key("error");
  writer.String(message.c_str(), rapidjson::SizeType(message.size()));
  writer.EndObject();
  response.status = status;
  response.set_content(buffer.GetString(), "application/json");
}

void runPhoneCommand(Simulation& simulation, const std::vector<std::string>& command,
                     httplib::Response& response) {
  base::Result<std::string> ran = simulation.phoneCommand(command);
  if (!ran) return reply(response, 422, ran.error().message);
  response.set_content("{}", "application/json");
}

}  // namespace

// cpp-httplib's server, serving the requests PageConnections hands it, one at a time on the thread it is
// handed on.
class PageHttp final : public httplib::Server {
 public:
  // Serves one request; true when its connection may be kept.
  bool serveOne(httplib::Stream& stream, bool last) {
    bool closed = false;
    return process_request(stream, last, closed, nullptr) && !closed;
  }
  // cpp-httplib ends a streamed answer once its server has no listening socket: it is told of the one
  // the connections come from, and of the end.
  void setListening(int socket) { svr_sock_ = socket; }
};

base::Result<std::unique_ptr<PageServer>> PageServer::listen(int port) {
  std::unique_ptr<PageServer> server(new PageServer());
  EventHub sizes;
  base::Result<std::unique_ptr<PageConnections>> connections =
      PageConnections::listen(port, {.holderThreads = sizes.mostPages() + kRequestThreads,
                                     .otherThreads = sizes.mostReaders() + kRequestThreads});
  if (!connections) return connections.error();
  server->connections_ = std::move(*connections);
  server->http_ = std::make_unique<PageHttp>();
  server->http_->set_payload_max_length(kLargestBody);
  server->guard_ = std::make_unique<RequestGuard>(server->port(), newRunToken());
  return server;
}

void PageServer::serve(Simulation& simulation, EventHub& hub, std::filesystem::path pageFolder) {
  simulation_ = &simulation;
  hub_ = &hub;
  pageFolder_ = std::move(pageFolder);
  route();
  http_->setListening(connections_->listeningSocket());
  connections_->serve(
      [this](const RequestHead& head) {
        const auto carries = [&](std::optional<std::string_view> token) {
          return token && guard_->carriesToken(*token);
        };
        return carries(head.field(kTokenHeader)) || carries(head.queryParameter("token"));
      },
      [this](httplib::Stream& stream, bool last) { return http_->serveOne(stream, last); });
}

PageServer::~PageServer() {
  stop();
}

void PageServer::stop() {
  if (hub_) hub_->closeAll();
  if (http_) http_->setListening(INVALID_SOCKET);
  if (connections_) connections_->stop();
}

std::string PageServer::address() const {
  return "http://127.0.0.1:" + std::to_string(port()) + "/?token=" + guard_->token();
}

void PageServer::post(const std::string& path,
                      std::function<void(const std::string& body, httplib::Response&)> handler) {
  http_->Post(
      path, [handler = std::move(handler)](const httplib::Request& request, httplib::Response& response,
                                           const httplib::ContentReader& read) {
        // A form's parts would be read by another reader; the page sends JSON only.
        if (request.is_multipart_form_data()) return reply(response, 415, "the body is JSON");
        std::string body;
        bool tooLong = false;
        const bool whole = read([&](const char* data, std::size_t size) {
          // Each piece comes decoded (and decompressed): the limit holds for what the body is.
          tooLong = body.size() + size > kLargestBody;
          if (!tooLong) body.append(data, size);
          return !tooLong;
        });
        if (!whole && (tooLong || response.status == 413))
          return reply(response, 413, "a body is at most " + std::to_string(kLargestBody / 1024) + " KiB");
        if (!whole) return reply(response, 400, "the body did not come whole");
        handler(body, response);
      });
}

void PageServer::route() {
  httplib::Server& http = *http_;
  http.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    if (!guard_->isOwnHost(request.get_header_value("Host"))) {
      reply(response, 403, "this server answers to its own address only");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (request.method != "GET" && request.method != "HEAD" &&
        !guard_->carriesToken(request.get_header_value(kTokenHeader))) {
      reply(response, 403, "a change needs the token of the printed address");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  for (const auto& [path, file, type] : {std::tuple{"/", "index.html", "text/html; charset=utf-8"},
                                         std::tuple{"/simulator.js", "simulator.js", "text/javascript"},
                                         std::tuple{"/simulator.css", "simulator.css", "text/css"}}) {
    http.Get(path, [this, file = std::string(file), type = std::string(type)](const httplib::Request&,
                                                                              httplib::Response& response) {
      const base::Result<std::string> text = resources::readFileText((pageFolder_ / file).string());
      if (!text) return reply(response, 500, text.error().message);
      response.set_header("Cache-Control", "no-store");
      response.set_content(*text, type);
    });
  }

  http.Get(R"(/picture/([A-Za-z0-9_-]+)\.png)",
           [this](const httplib::Request& request, httplib::Response& response) {
             const std::optional<std::string> png = simulation_->picture(request.matches[1]);
             if (!png) return reply(response, 404, "no such picture");
             response.set_header("Cache-Control", "no-store");
             response.set_content(*png, "image/png");
           });

  http.Get("/events", [this](const httplib::Request& request, httplib::Response& response) {
    std::shared_ptr<Subscription> subscription =
        hub_->subscribe(guard_->carriesToken(request.get_param_value("token")));
    auto first = std::make_shared<std::vector<PageEvent>>(simulation_->currentState());
    response.set_header("Cache-Control", "no-store");
    response.set_chunked_content_provider(
        "text/event-stream",
        [subscription, first](std::size_t, httplib::DataSink& sink) {
          if (!first->empty()) {
            for (const PageEvent& event : *first) {
              const std::string text = serverSentEvent(event);
              if (!sink.write(text.data(), text.size())) return false;
            }
            first->clear();
          }
          if (subscription->ended()) return false;
          std::optional<PageEvent> event =
              subscription->next(std::chrono::duration_cast<std::chrono::milliseconds>(kKeepAlive));
          const std::string text = event ? serverSentEvent(*event) : std::string(": still here\n\n");
          return !subscription->ended() && sink.write(text.data(), text.size());
        },
        [this, subscription](bool) { hub_->unsubscribe(subscription); });
  });

  post("/widget/tap", [this](const std::string& body, httplib::Response& response) {
    const base::Result<WidgetTap> tap = readWidgetTap(body);
    if (!tap) return reply(response, 400, tap.error().message);
    base::Result<std::string> tapped = simulation_->tapWidget(tap->surfaceID, tap->x, tap->y);
    if (!tapped) return reply(response, 422, tapped.error().message);
    response.set_content(*tapped, "application/json");
  });

  post("/watch/input", [this](const std::string& body, httplib::Response& response) {
    const base::Result<std::string> line = readWatchInputLine(body);
    if (!line) return reply(response, 400, line.error().message);
    // A good event the watch app cannot take (it is not running) is the server's failure, not the page's;
    // one it refuses is the page's, in the app's own words.
    const Simulation::WatchInputOutcome outcome = simulation_->watchInput(*line);
    using Kind = Simulation::WatchInputOutcome::Kind;
    if (outcome.kind == Kind::refused) return reply(response, 400, outcome.message);
    if (outcome.kind == Kind::notTaken) return reply(response, 503, outcome.message);
    response.set_content("{}", "application/json");
  });

  for (const auto& route :
       {std::pair{"/phone/add", &readPhoneAddition}, std::pair{"/phone/tick", &readPhoneTick}}) {
    post(route.first, [this, read = route.second](const std::string& body, httplib::Response& response) {
      const base::Result<std::vector<std::string>> command = read(body);
      if (!command) return reply(response, 400, command.error().message);
      runPhoneCommand(*simulation_, *command, response);
    });
  }

  post("/controls", [this](const std::string& body, httplib::Response& response) {
    base::Result<DeviceControls> changed = readControlsChange(simulation_->controls(), body);
    if (!changed) return reply(response, 400, changed.error().message);
    if (base::Status applied = simulation_->changeControls(*changed); !applied) {
      return reply(response, 500, applied.error().message);
    }
    response.set_content("{}", "application/json");
  });
}

}  // namespace pellory::simulator
