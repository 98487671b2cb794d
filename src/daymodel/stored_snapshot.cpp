#include "daymodel/stored_snapshot.h"

#include "daymodel/snapshot_json.h"

namespace pellory {

WidgetSharable loadStoredWidgetSharable(const KeyValueSuite& suite, std::string_view key) {
  WidgetSharable loaded = WidgetSharable::empty();
  const Status read = suite.stream(key, [&loaded](StoredValue::Kind kind, ByteSource& bytes) {
    if (kind != StoredValue::Kind::Data) return;
    if (Result<WidgetSharable> decoded = decodeWidgetSharable(bytes)) loaded = std::move(decoded).value();
  });
  // Bytes the suite could not all hand out are no snapshot, whatever they decoded to.
  return read ? loaded : WidgetSharable::empty();
}

}  // namespace pellory
