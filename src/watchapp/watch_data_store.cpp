#include "watchapp/watch_data_store.h"

#include <algorithm>
#include <cassert>
#include <mutex>
#include <utility>

#include "daymodel/build_settings.h"
#include "daymodel/snapshot_json.h"
#include "platform/calendar/instant_text.h"

namespace pellory::watchapp {

namespace {

std::mutex sharedMutex;
std::optional<WatchDataStore::Environment> sharedEnvironment;

}  // namespace

const char* WatchDataStore::text(Event::Kind kind) {
  switch (kind) {
    case Event::Kind::snapshotTakenOver:
      return "snapshotTakenOver";
    case Event::Kind::snapshotParked:
      return "snapshotParked";
    case Event::Kind::lockReleased:
      return "lockReleased";
    case Event::Kind::cacheWriteFailed:
      return "cacheWriteFailed";
    case Event::Kind::snapshotNotReceived:
      return "snapshotNotReceived";
  }
  return "unknown";
}

std::shared_ptr<WatchDataStore> WatchDataStore::create(Environment environment) {
  return std::shared_ptr<WatchDataStore>(new WatchDataStore(std::move(environment)));
}

void WatchDataStore::provideSharedEnvironment(Environment environment) {
  std::lock_guard lock(sharedMutex);
  sharedEnvironment = std::move(environment);
}

std::shared_ptr<WatchDataStore> WatchDataStore::shared() {
  static const std::shared_ptr<WatchDataStore> instance = [] {
    std::lock_guard lock(sharedMutex);
    assert(sharedEnvironment && "WatchDataStore::shared() before provideSharedEnvironment()");
    return create(*sharedEnvironment);
  }();
  return instance;
}

WatchDataStore::WatchDataStore(Environment environment)
    : env_(std::move(environment)),
      groupID_(daymodel::build::kAppGroupID),
      cacheKey_(daymodel::kWidgetSharableDataKey) {
  assert(env_.mainQueue && "the store needs the main queue");
  sharable_ = loadCache().value_or(daymodel::WidgetSharable::empty());
  receivedAt_ = loadReceivedAt();
  // The debounce runs on the main queue and ends with the subscription, which the store owns: a release
  // never reaches a store that is gone.
  cancellables_ = runloop::debounce<std::monostate>(tapSubject_, *env_.mainQueue, kQuietPeriod,
                                                    [this](const std::monostate&) { releasePushLock(); });
}

std::optional<daymodel::WidgetSharable> WatchDataStore::loadCache() const {
  if (!env_.openSuite) return std::nullopt;
  base::Result<std::shared_ptr<storage::KeyValueSuite>> suite = env_.openSuite(groupID_);
  if (!suite) return std::nullopt;
  std::optional<std::string> bytes = storage::readData(**suite, cacheKey_);
  if (!bytes) return std::nullopt;
  base::Result<daymodel::WidgetSharable> decoded = daymodel::decodeWidgetSharableInPlace(std::move(*bytes));
  if (!decoded) return std::nullopt;
  return std::move(decoded).value();
}

std::optional<calendar::Instant> WatchDataStore::loadReceivedAt() const {
  if (!env_.openSuite) return std::nullopt;
  base::Result<std::shared_ptr<storage::KeyValueSuite>> suite = env_.openSuite(groupID_);
  if (!suite) return std::nullopt;
  base::Result<std::optional<storage::StoredValue>> stored = (*suite)->read(kReceivedAtKey);
  if (!stored || !*stored) return std::nullopt;
  base::Result<calendar::Instant> instant = calendar::parseInstant((*stored)->bytes);
  if (!instant) return std::nullopt;
  return *instant;
}

void WatchDataStore::saveCache() {
  // The app shows no storage failure (it works on in memory); tools are told.
  if (!env_.openSuite) return report(Event::Kind::cacheWriteFailed, "no app-group storage on this watch");
  base::Result<std::shared_ptr<storage::KeyValueSuite>> suite = env_.openSuite(groupID_);
  if (!suite) return report(Event::Kind::cacheWriteFailed, suite.error().message);
  const base::Status written =
      (*suite)->write(cacheKey_, storage::StoredValue::data(daymodel::encodeWidgetSharable(sharable_)));
  if (!written) return report(Event::Kind::cacheWriteFailed, written.error().message);
  // After the snapshot: a time written without its snapshot would make an older one look new.
  if (!receivedAt_) return;
  const base::Status stamped =
      (*suite)->write(kReceivedAtKey, storage::StoredValue::text(calendar::formatInstant(*receivedAt_)));
  if (!stamped) report(Event::Kind::cacheWriteFailed, stamped.error().message);
}

void WatchDataStore::publish(daymodel::WidgetSharable snapshot) {
  sharable_ = std::move(snapshot);
  changes_.send(changeAnimation());
}

void WatchDataStore::takeOver(daymodel::WidgetSharable snapshot, const char* source) {
  publish(std::move(snapshot));
  receivedAt_ = std::chrono::floor<std::chrono::seconds>(env_.calendar.now());
  saveCache();
  report(Event::Kind::snapshotTakenOver, source);
  if (env_.reloadAllTimelines) env_.reloadAllTimelines();
}

void WatchDataStore::applyPayload(const daymodel::WidgetSharable& snapshot) {
  if (pushLocked_) {
    pendingPayload_ = snapshot;
    return report(Event::Kind::snapshotParked, "");
  }
  takeOver(snapshot, "phone");
}

void WatchDataStore::snapshotDidNotCome(const MissingSnapshot& missing) {
  report(Event::Kind::snapshotNotReceived,
         missing.why + (receivedAt_
                            ? "; showing the snapshot received at " + calendar::formatInstant(*receivedAt_)
                            : "; no snapshot has come from the phone yet"));
}

void WatchDataStore::releasePushLock() {
  pushLocked_ = false;
  if (!pendingPayload_) return report(Event::Kind::lockReleased, "nothing parked");
  daymodel::WidgetSharable parked = std::move(*pendingPayload_);
  pendingPayload_.reset();
  report(Event::Kind::lockReleased, "parked snapshot shown");
  takeOver(std::move(parked), "parked");
}

void WatchDataStore::lockAndSendLater(wire::Action action, const std::string& objectID,
                                      std::optional<std::string> dayKey) {
  saveCache();
  pushLocked_ = true;
  tapSubject_.send({});
  const std::uint64_t number = waiting_->nextNumber++;
  waiting_->sends.push_back({number, action, objectID, std::move(dayKey)});
  // The send needs nothing of the store, so it leaves even if the store is gone by then.
  env_.mainQueue->postAfter(kSendDelay, [send = env_.sendAction, waiting = waiting_, number] {
    auto& sends = waiting->sends;
    const auto own =
        std::find_if(sends.begin(), sends.end(), [&](const auto& s) { return s.number == number; });
    if (own == sends.end()) return;  // sent already, as the app ended
    const WaitingSend taken = std::move(*own);
    sends.erase(own);
    if (send) send(taken.action, taken.objectID, taken.dayKey);
  });
}

void WatchDataStore::sendWaitingTicksNow() {
  std::deque<WaitingSend> sends = std::exchange(waiting_->sends, {});
  for (const WaitingSend& taken : sends) {
    if (env_.sendAction) env_.sendAction(taken.action, taken.objectID, taken.dayKey);
  }
}

void WatchDataStore::toggleTask(const std::string& objectID) {
  auto task =
      std::find_if(sharable_.tasks.begin(), sharable_.tasks.end(),
                   [&](const daymodel::WidgetSharable::Task& t) { return t.objectIDString == objectID; });
  if (task == sharable_.tasks.end()) return;
  task->isDone = !task->isDone;
  changes_.send(changeAnimation());
  lockAndSendLater(wire::Action::toggleTask, objectID, std::nullopt);
}

void WatchDataStore::toggleGoal(const std::string& objectID, calendar::Instant date) {
  auto goal =
      std::find_if(sharable_.goals.begin(), sharable_.goals.end(),
                   [&](const daymodel::WidgetSharable::Goal& g) { return g.objectIDString == objectID; });
  if (goal == sharable_.goals.end()) return;
  const std::string dayKey = env_.calendar.dayKey(date);
  goal->doneDays.set(dayKey, !goal->doneDays.isDone(dayKey));
  changes_.send(changeAnimation());
  lockAndSendLater(wire::Action::toggleGoalDay, objectID, dayKey);
}

daymodel::DayItems WatchDataStore::arrangedItems(daymodel::DayItems items, calendar::Instant date) const {
  return daymodel::arrangedForDisplay(std::move(items), date, sharable_.settings, env_.calendar);
}

daymodel::DayItems WatchDataStore::arrangedDay(int offset) const {
  // addingDays gives the instant itself back when the calendar cannot move it.
  const calendar::Instant date = env_.calendar.addingDays(env_.calendar.now(), offset);
  return arrangedItems(daymodel::dayItems(date, sharable_.tasks, sharable_.goals, env_.calendar), date);
}

daymodel::DayItems WatchDataStore::tomorrowItems() const {
  return arrangedDay(1);
}

daymodel::DayItems WatchDataStore::yesterdayItems() const {
  return arrangedDay(-1);
}

void WatchDataStore::report(Event::Kind kind, std::string detail) {
  if (onEvent) onEvent({kind, std::move(detail)});
}

}  // namespace pellory::watchapp
