// A byte stream as a peer might send it: framing and property-list decoding never crash, and a decoded
// dictionary survives its own wire form.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/link/frame_reader.h"
#include "platform/link/plist_value.h"
#include "platform/link/socket_transport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  pellory::link::FrameReader reader(pellory::link::kFrameLimit);
  reader.feed(bytes);
  while (auto frame = reader.next()) (void)pellory::link::decodeBinaryPlist(*frame);
  if (auto dictionary = pellory::link::decodeBinaryPlist(bytes)) {
    // What decodes holds only texts the link carries, so it always has a wire form.
    auto bytes = pellory::link::encodeBinaryPlist(*dictionary);
    if (!bytes || !pellory::link::decodeBinaryPlist(*bytes)) std::abort();
  }
  return 0;
}
