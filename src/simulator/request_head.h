#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pellory::simulator {

// The head of an HTTP/1.1 request as far as the page's connections need it before the request is handed
// on: to choose whose threads serve it, and whether its connection may be kept for another request.
struct RequestHead {
  std::string method;
  std::string target;                                       // as sent: the path and any query
  std::string version;                                      // "HTTP/1.1" or "HTTP/1.0"
  std::vector<std::pair<std::string, std::string>> fields;  // names as sent, values trimmed

  // The first field of that name (compared without regard to case).
  std::optional<std::string_view> field(std::string_view name) const;
  // The raw value of a parameter of the target's query ("token" of "/events?token=abc"), undecoded.
  std::optional<std::string_view> queryParameter(std::string_view name) const;
  // Whether a body follows the head: a length other than 0, or a transfer encoding.
  bool announcesBody() const;
  // Whether the connection ends after the answer, as the client asks ("Connection: close", or HTTP/1.0).
  bool asksToClose() const;
};

// The length of the request head at the start of the text, through the blank line that ends it; nothing
// while the text holds no whole head yet.
std::optional<std::size_t> requestHeadLength(std::string_view text);

// Reads a whole head (as requestHeadLength delimits it): "METHOD TARGET HTTP/1.x", then one "Name: value"
// per line, each line ending in CRLF. Nothing when it is not one.
std::optional<RequestHead> readRequestHead(std::string_view head);

}  // namespace pellory::simulator
