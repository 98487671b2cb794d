#include "daymodel/stored_snapshot.h"

#include "daymodel/snapshot_json.h"

namespace pellory::daymodel {

namespace {

base::Result<WidgetSharable> readStored(const storage::KeyValueSuite& suite, std::string_view key,
                                        const KeptDays* days) {
  base::Result<WidgetSharable> loaded = WidgetSharable::empty();
  const base::Status read =
      suite.stream(key, [&loaded, days](storage::StoredValue::Kind kind, base::ByteSource& bytes) {
        if (kind != storage::StoredValue::Kind::Data) {
          loaded = base::Error{"it is text, not data"};
          return;
        }
        loaded = days ? decodeWidgetSharable(bytes, *days) : decodeWidgetSharable(bytes);
      });
  // Bytes the suite could not all hand out are no snapshot, whatever they decoded to.
  if (!read) return read.error();
  if (!loaded) return base::Error{"the stored snapshot does not read: " + loaded.error().message};
  return loaded;
}

}  // namespace

base::Result<WidgetSharable> readStoredWidgetSharable(const storage::KeyValueSuite& suite,
                                                      std::string_view key) {
  return readStored(suite, key, nullptr);
}

base::Result<WidgetSharable> readStoredWidgetSharable(const storage::KeyValueSuite& suite,
                                                      const KeptDays& days, std::string_view key) {
  return readStored(suite, key, &days);
}

WidgetSharable loadStoredWidgetSharable(const storage::KeyValueSuite& suite, std::string_view key) {
  base::Result<WidgetSharable> read = readStoredWidgetSharable(suite, key);
  return read ? std::move(read).value() : WidgetSharable::empty();
}

storage::KeyValueSuite::PiecewiseValue piecewiseWidgetSharable(const WidgetSharable& snapshot) {
  return {storage::StoredValue::Kind::Data, encodedWidgetSharableSize(snapshot),
          [&snapshot](std::ostream& out) { writeWidgetSharable(snapshot, out); }};
}

}  // namespace pellory::daymodel
