#pragma once

#include <string>
#include <string_view>

namespace pellory::simulator {

// What the page server lets through. The server listens on the loopback address only; on top of that a
// request must name the server itself as its Host (a page of another site that points its own name at
// 127.0.0.1 sends its own name: DNS rebinding), and a request that changes something must carry the
// run's token, which only the printed address holds.
class RequestGuard {
 public:
  RequestGuard(int port, std::string token) : port_(port), token_(std::move(token)) {}

  // "127.0.0.1:PORT" or "localhost:PORT" (the port as listened on).
  bool isOwnHost(std::string_view host) const;
  // The token, compared in time that does not depend on where the texts differ.
  bool carriesToken(std::string_view presented) const;
  const std::string& token() const { return token_; }

 private:
  int port_;
  std::string token_;
};

// A new random token: 32 hexadecimal digits from the system's random source.
std::string newRunToken();

}  // namespace pellory::simulator
