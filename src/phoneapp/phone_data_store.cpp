#include "phoneapp/phone_data_store.h"

#include "daymodel/snapshot_json.h"
#include "phoneapp/reconciliation.h"

namespace pellory::phoneapp {
namespace {

Status apply(PhoneRecords& records, const CompletionChange& change) {
  if (change.kind == CompletionChange::Kind::Task) return records.setTaskDone(change.objectID, change.done);
  return records.setGoalDone(change.objectID, change.dayKey, change.done);
}

}  // namespace

PhoneDataStore::PhoneDataStore(PhoneRecords& records, KeyValueSuite& appGroup)
    : records_(records), appGroup_(appGroup) {}

void PhoneDataStore::addListener(Listener listener) {
  listeners_.push_back(std::move(listener));
}

std::optional<std::string> PhoneDataStore::storedBytes() const {
  return readData(appGroup_, kWidgetSharableDataKey);
}

Result<Publication> PhoneDataStore::commit(const std::function<Status(PhoneRecords&)>& change) {
  Publication publication;
  std::optional<Error> failure;
  Status written = appGroup_.update(
      kWidgetSharableDataKey, [&](const std::optional<StoredValue>& current) -> std::optional<StoredValue> {
        publication = {};
        failure.reset();
        WidgetSharable::Settings settings;
        // A stored value that does not decode is replaced: the records are the authority.
        if (current && current->kind == StoredValue::Kind::Data) {
          if (auto stored = decodeWidgetSharable(current->bytes)) {
            settings = stored->settings;
            if (stored->needUpdateCoredata) {
              auto before = records_.snapshot(settings);
              if (!before) {
                failure = before.error();
                return std::nullopt;
              }
              for (const CompletionChange& taken : completionsToTakeOver(*stored, *before)) {
                if (Status applied = apply(records_, taken); !applied) {
                  failure = applied.error();
                  return std::nullopt;
                }
                publication.takenOver.push_back(describe(taken));
              }
            }
          }
        }
        if (change) {
          if (Status changed = change(records_); !changed) failure = changed.error();
        }
        auto snapshot = records_.snapshot(settings);
        if (!snapshot) {
          failure = snapshot.error();
          return std::nullopt;
        }
        publication.snapshot = std::move(*snapshot);
        publication.json = encodeWidgetSharable(publication.snapshot);
        return StoredValue::data(publication.json);
      });
  if (!written) return written.error();
  if (publication.json.empty()) return *failure;
  lastPublished_ = publication;
  if (publication.json != lastAnnounced_) {
    lastAnnounced_ = publication.json;
    for (const Listener& listener : listeners_) listener(publication);
  }
  if (failure) return *failure;
  return publication;
}

Result<Publication> PhoneDataStore::current() {
  if (lastPublished_) return *lastPublished_;
  auto snapshot = records_.snapshot(WidgetSharable::Settings{});
  if (!snapshot) return snapshot.error();
  Publication publication;
  publication.snapshot = std::move(*snapshot);
  publication.json = encodeWidgetSharable(publication.snapshot);
  return publication;
}

}  // namespace pellory::phoneapp
