#include "simulator/request_guard.h"

#include <array>
#include <random>

namespace pellory::simulator {

bool RequestGuard::isOwnHost(std::string_view host) const {
  const std::string port = ":" + std::to_string(port_);
  return host == "127.0.0.1" + port || host == "localhost" + port;
}

bool RequestGuard::carriesToken(std::string_view presented) const {
  if (presented.size() != token_.size() || token_.empty()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < token_.size(); ++i)
    difference |= static_cast<unsigned char>(presented[i] ^ token_[i]);
  return difference == 0;
}

std::string newRunToken() {
  std::random_device source;  // the kernel's random source on Linux
  constexpr std::string_view digits = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t word = source();
    for (int shift = 0; shift < 32; shift += 4) token += digits[(word >> shift) & 0xF];
  }
  return token;
}

}  // namespace pellory::simulator
