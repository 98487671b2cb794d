#include "phoneapp/phone_data_store.h"

#include "daymodel/snapshot_json.h"
#include "daymodel/stored_snapshot.h"
#include "phoneapp/reconciliation.h"

namespace pellory::phoneapp {
namespace {

Status apply(PhoneRecords& records, const CompletionChange& change) {
  if (change.kind == CompletionChange::Kind::Task) return records.setTaskDone(change.objectID, change.done);
  return records.setGoalDone(change.objectID, change.dayKey, change.done);
}

// What a commit takes from the stored value: its settings, and the snapshot itself when it is marked
// needUpdateCoredata. A value that does not decode gives neither: the records are the authority.
struct StoredState {
  WidgetSharable::Settings settings;
  std::optional<WidgetSharable> marked;
};

StoredState stateOf(const std::optional<StoredValue>& current) {
  StoredState state;
  if (!current || current->kind != StoredValue::Kind::Data) return state;
  auto stored = decodeWidgetSharable(current->bytes);
  if (!stored) return state;
  state.settings = stored->settings;
  if (stored->needUpdateCoredata) state.marked = std::move(*stored);
  return state;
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
        StoredState stored = stateOf(current);
        const WidgetSharable::Settings& settings = stored.settings;
        if (stored.marked) {
          auto before = records_.snapshot(settings);
          if (!before) {
            failure = before.error();
            return std::nullopt;
          }
          for (const CompletionChange& taken : completionsToTakeOver(*stored.marked, *before)) {
            if (Status applied = apply(records_, taken); !applied) {
              failure = applied.error();
              return std::nullopt;
            }
            publication.takenOver.push_back(describe(taken));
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

Result<Publication> PhoneDataStore::preview() const {
  Result<std::optional<StoredValue>> current = appGroup_.read(kWidgetSharableDataKey);
  if (!current) return current.error();
  StoredState stored = stateOf(*current);
  auto snapshot = records_.snapshot(stored.settings);
  if (!snapshot) return snapshot.error();
  Publication publication;
  if (stored.marked) {
    for (const CompletionChange& taken : completionsToTakeOver(*stored.marked, *snapshot)) {
      applyToSnapshot(*snapshot, taken);
      publication.takenOver.push_back(describe(taken));
    }
  }
  publication.snapshot = std::move(*snapshot);
  publication.json = encodeWidgetSharable(publication.snapshot);
  return publication;
}

Result<WidgetSharable> PhoneDataStore::storedSnapshot() const {
  return readStoredWidgetSharable(appGroup_);
}

}  // namespace pellory::phoneapp
