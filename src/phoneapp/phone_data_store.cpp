#include "phoneapp/phone_data_store.h"

#include "daymodel/snapshot_json.h"
#include "daymodel/stored_snapshot.h"
#include "phoneapp/reconciliation.h"

namespace pellory::phoneapp {
namespace {

// What a commit takes from the stored value: its settings, and the snapshot itself, to be taken over when
// it is marked needUpdateCoredata and to be accounted for by the records. A value that does not decode gives
// neither: the records are the authority.
struct StoredState {
  daymodel::WidgetSharable::Settings settings;
  std::optional<daymodel::WidgetSharable> stored;  // the stored snapshot, when it decodes
  // The same, when it is marked needUpdateCoredata.
  const daymodel::WidgetSharable* marked() const {
    return stored && stored->needUpdateCoredata ? &*stored : nullptr;
  }
};

StoredState stateOf(const std::optional<storage::StoredValue>& current) {
  StoredState state;
  if (!current || current->kind != storage::StoredValue::Kind::Data) return state;
  auto stored = daymodel::decodeWidgetSharable(current->bytes);
  if (!stored) return state;
  state.settings = stored->settings;
  state.stored = std::move(*stored);
  return state;
}

}  // namespace

std::string countedItems(std::size_t tasks, std::size_t goals) {
  auto counted = [](std::size_t count, const char* noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
  };
  return counted(tasks, "task") + " and " + counted(goals, "goal");
}

std::string plainPhoneCommand(const std::vector<std::string>& words) {
  std::string command = "pellory phone";
  for (const std::string& word : words) command += " " + word;
  return command;
}

std::string recordsWayBack(const PhoneCommandSpelling& spell) {
  return "restore the file, or run `" + spell({"reset", "--from-snapshot"}) +
         "` to rebuild the records from the snapshot (`" + spell({"reset"}) + "` starts with none)";
}

PhoneDataStore::PhoneDataStore(PhoneRecords& records, storage::KeyValueSuite& appGroup,
                               PhoneDataStoreOptions options)
    : records_(records), appGroup_(appGroup), options_(std::move(options)) {}

std::optional<base::Error> PhoneDataStore::refusalOfLostItems(
    const std::optional<daymodel::WidgetSharable>& stored) const {
  if (options_.replacesRecords || !stored || (stored->tasks.empty() && stored->goals.empty()))
    return std::nullopt;
  base::Result<PhoneRecords::Held> held = records_.held();
  if (!held) return held.error();
  const LostItems lost = lostItems(*stored, *held);
  if (!lost.any()) return std::nullopt;
  return base::Error{
      "the phone's records store " + options_.storeFile.string() + " no longer holds " +
      countedItems(lost.tasks, lost.goals) +
      " that the widget snapshot shows (rows were removed from it, or an older copy was put in "
      "its place); " +
      recordsWayBack(options_.spell)};
}

void PhoneDataStore::addListener(Listener listener) {
  listeners_.push_back(std::move(listener));
}

std::optional<std::string> PhoneDataStore::storedBytes() const {
  return storage::readData(appGroup_, daymodel::kWidgetSharableDataKey);
}

void PhoneDataStore::guardWrites(std::function<base::Status()> check) {
  writeGuard_ = std::move(check);
}

base::Result<Publication> PhoneDataStore::commit(const std::function<base::Status(PhoneRecords&)>& change) {
  if (writeGuard_) {
    if (base::Status allowed = writeGuard_(); !allowed) return allowed.error();
  }
  Publication publication;
  std::optional<base::Error> failure;
  base::Status written = appGroup_.update(
      daymodel::kWidgetSharableDataKey,
      [&](const std::optional<storage::StoredValue>& current) -> std::optional<storage::StoredValue> {
        publication = {};
        failure.reset();
        StoredState stored = stateOf(current);
        // Checked before anything changes: a refusal leaves the records and the snapshot as they are.
        if ((failure = refusalOfLostItems(stored.stored))) return std::nullopt;
        const daymodel::WidgetSharable::Settings& settings = stored.settings;
        if (stored.marked()) {
          auto before = records_.snapshot(settings);
          if (!before) {
            failure = before.error();
            return std::nullopt;
          }
          const std::vector<CompletionChange> taken = completionsToTakeOver(*stored.marked(), *before);
          if (!taken.empty()) {
            if (base::Status applied = takeOverInto(records_, taken); !applied) {
              failure = applied.error();
              return std::nullopt;
            }
            publication.takenOver.push_back(describeTakeOver(taken.size()));
          }
        }
        if (change) {
          if (base::Status changed = change(records_); !changed) failure = changed.error();
        }
        auto snapshot = records_.snapshot(settings);
        if (!snapshot) {
          failure = snapshot.error();
          return std::nullopt;
        }
        publication.snapshot = std::move(*snapshot);
        publication.json = daymodel::encodeWidgetSharable(publication.snapshot);
        return storage::StoredValue::data(publication.json);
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

base::Result<Publication> PhoneDataStore::current() {
  if (lastPublished_) return *lastPublished_;
  auto snapshot = records_.snapshot(daymodel::WidgetSharable::Settings{});
  if (!snapshot) return snapshot.error();
  Publication publication;
  publication.snapshot = std::move(*snapshot);
  publication.json = daymodel::encodeWidgetSharable(publication.snapshot);
  return publication;
}

base::Result<Publication> PhoneDataStore::preview() const {
  base::Result<std::optional<storage::StoredValue>> current =
      appGroup_.read(daymodel::kWidgetSharableDataKey);
  if (!current) return current.error();
  StoredState stored = stateOf(*current);
  if (std::optional<base::Error> refused = refusalOfLostItems(stored.stored)) return *refused;
  auto snapshot = records_.snapshot(stored.settings);
  if (!snapshot) return snapshot.error();
  Publication publication;
  if (stored.marked()) {
    const std::vector<CompletionChange> taken = completionsToTakeOver(*stored.marked(), *snapshot);
    if (!taken.empty()) {
      applyToSnapshot(*snapshot, taken);
      publication.takenOver.push_back(describeTakeOver(taken.size()));
    }
  }
  publication.snapshot = std::move(*snapshot);
  publication.json = daymodel::encodeWidgetSharable(publication.snapshot);
  return publication;
}

base::Result<daymodel::WidgetSharable> PhoneDataStore::storedSnapshot() const {
  return daymodel::readStoredWidgetSharable(appGroup_);
}

}  // namespace pellory::phoneapp
