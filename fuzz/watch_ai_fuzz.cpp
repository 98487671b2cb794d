// Any bytes: decoding never crashes, and whatever decodes re-encodes to a document that decodes to the
// same records.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "wire/watch_ai_item.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto result = pellory::wire::decodeWatchAIResult(text)) {
    auto again = pellory::wire::decodeWatchAIResult(pellory::wire::encodeWatchAIResult(*result));
    if (!again || !(*again == *result)) std::abort();
  }
  if (auto items = pellory::wire::decodeWatchAIItems(text)) {
    auto again = pellory::wire::decodeWatchAIItems(pellory::wire::encodeWatchAIItems(*items));
    if (!again || !(*again == *items)) std::abort();
  }
  return 0;
}
