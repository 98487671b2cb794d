// Any bytes: every snapshot reader (from a view, in place, and piecewise) gives the same records or the
// same error, and records write back to a document that reads again into equal records and writes back
// to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "daymodel/snapshot_json.h"

namespace {

bool sameOutcome(const pellory::base::Result<pellory::daymodel::WidgetSharable>& a,
                 const pellory::base::Result<pellory::daymodel::WidgetSharable>& b) {
  if (a.ok() != b.ok()) return false;
  return a ? *a == *b : a.error() == b.error();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const pellory::base::Result<pellory::daymodel::WidgetSharable> decoded =
      pellory::daymodel::decodeWidgetSharable(input);
  if (!sameOutcome(decoded, pellory::daymodel::decodeWidgetSharableInPlace(std::string(input)))) std::abort();
  // Pieces of a size the input chooses, so that they end anywhere: in tokens, escapes and UTF-8.
  pellory::base::ViewByteSource pieces(input, size == 0 ? 1 : 1 + data[size - 1] % 17);
  if (!sameOutcome(decoded, pellory::daymodel::decodeWidgetSharable(pieces))) std::abort();
  if (!decoded) return 0;
  const std::string written = pellory::daymodel::encodeWidgetSharable(*decoded);
  const pellory::base::Result<pellory::daymodel::WidgetSharable> again =
      pellory::daymodel::decodeWidgetSharable(written);
  if (!again || !(*decoded == *again) || pellory::daymodel::encodeWidgetSharable(*again) != written)
    std::abort();
  if (pellory::daymodel::encodedWidgetSharableSize(*decoded) != written.size()) std::abort();
  return 0;
}
