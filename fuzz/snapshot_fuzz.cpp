// Any bytes: the snapshot reader either refuses them or gives records that write back to a document that
// reads again into equal records and writes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "daymodel/snapshot_json.h"

namespace {

bool sameRecords(const pellory::WidgetSharable& a, const pellory::WidgetSharable& b) {
  return a.tasks == b.tasks && a.goals == b.goals && a.needUpdateCoredata == b.needUpdateCoredata &&
         a.settings == b.settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const pellory::Result<pellory::WidgetSharable> decoded = pellory::decodeWidgetSharable(input);
  if (!decoded) return 0;
  const std::string written = pellory::encodeWidgetSharable(*decoded);
  const pellory::Result<pellory::WidgetSharable> again = pellory::decodeWidgetSharable(written);
  if (!again || !sameRecords(*decoded, *again) || pellory::encodeWidgetSharable(*again) != written)
    std::abort();
  return 0;
}
