#include "daymodel/stored_snapshot.h"

#include "daymodel/snapshot_json.h"

namespace pellory {

Result<WidgetSharable> readStoredWidgetSharable(const KeyValueSuite& suite, std::string_view key) {
  Result<WidgetSharable> loaded = WidgetSharable::empty();
  const Status read = suite.stream(key, [&loaded](StoredValue::Kind kind, ByteSource& bytes) {
    if (kind != StoredValue::Kind::Data) {
      loaded = Error{"it is text, not data"};
      return;
    }
    loaded = decodeWidgetSharable(bytes);
  });
  // Bytes the suite could not all hand out are no snapshot, whatever they decoded to.
  if (!read) return read.error();
  if (!loaded) return Error{"the stored snapshot does not read: " + loaded.error().message};
  return loaded;
}

WidgetSharable loadStoredWidgetSharable(const KeyValueSuite& suite, std::string_view key) {
  Result<WidgetSharable> read = readStoredWidgetSharable(suite, key);
  return read ? std::move(read).value() : WidgetSharable::empty();
}

}  // namespace pellory
