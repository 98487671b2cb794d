#include "watchapp/watch_data_store.h"

#include <algorithm>
#include <cassert>
#include <mutex>
#include <span>
#include <utility>

#include "daymodel/build_settings.h"
#include "daymodel/snapshot_json.h"
#include "daymodel/stored_snapshot.h"
#include "platform/calendar/instant_text.h"
#include "platform/link/link_store.h"

namespace pellory::watchapp {

namespace {

std::mutex sharedMutex;
std::optional<WatchDataStore::Environment> sharedEnvironment;

}  // namespace

const char* WatchDataStore::text(Event::Kind kind) {
  switch (kind) {
    case Event::Kind::snapshotTakenOver:
      return "snapshotTakenOver";
    case Event::Kind::storedContextSetAside:
      return "storedContextSetAside";
    case Event::Kind::tickDelivered:
      return "tickDelivered";
    case Event::Kind::ticksSentAgain:
      return "ticksSentAgain";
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
  // The cache holds every pending tick already: both were written in one step.
  sharable_ = loadCache().value_or(daymodel::WidgetSharable::empty());
  receivedAt_ = loadReceivedAt();
  ticks_ = loadTicks();
}

namespace {

std::string countOf(std::size_t ticks) {
  return std::to_string(ticks) + (ticks == 1 ? " tick" : " ticks");
}

}  // namespace

base::Result<std::shared_ptr<storage::KeyValueSuite>> WatchDataStore::openSuite() const {
  if (!env_.openSuite) return base::Error{"no app-group storage on this watch"};
  return env_.openSuite(groupID_);
}

std::optional<daymodel::WidgetSharable> WatchDataStore::loadCache() const {
  base::Result<std::shared_ptr<storage::KeyValueSuite>> suite = openSuite();
  if (!suite) return std::nullopt;
  // Decoded as it streams out of the suite: the text of a large cache is never held whole.
  base::Result<daymodel::WidgetSharable> decoded = daymodel::readStoredWidgetSharable(**suite, cacheKey_);
  if (!decoded) return std::nullopt;
  return std::move(decoded).value();
}

std::optional<calendar::Instant> WatchDataStore::loadReceivedAt() const {
  base::Result<std::shared_ptr<storage::KeyValueSuite>> suite = openSuite();
  if (!suite) return std::nullopt;
  base::Result<std::optional<storage::StoredValue>> stored = (*suite)->read(kReceivedAtKey);
  if (!stored || !*stored) return std::nullopt;
  base::Result<calendar::Instant> instant = calendar::parseInstant((*stored)->bytes);
  if (!instant) return std::nullopt;
  return *instant;
}

std::vector<PendingTick> WatchDataStore::loadTicks() const {
  base::Result<std::shared_ptr<storage::KeyValueSuite>> suite = openSuite();
  if (!suite) return {};
  std::optional<std::string> bytes = storage::readData(**suite, kPendingTicksKey);
  if (!bytes) return {};
  // Ticks that do not read are none: the cache that holds them is still shown.
  base::Result<std::vector<PendingTick>> ticks = decodePendingTicks(*bytes);
  return ticks ? std::move(ticks).value() : std::vector<PendingTick>{};
}

void WatchDataStore::save(const daymodel::WidgetSharable& shown, bool received) {
  // The app shows no storage failure (it works on in memory); tools are told.
  base::Result<std::shared_ptr<storage::KeyValueSuite>> suite = openSuite();
  if (!suite) return report(Event::Kind::cacheWriteFailed, suite.error().message);
  // One step: a cache without its ticks would send ticks the screen never showed, ticks without their
  // cache would show a relaunch without them; a time without its snapshot would make an older one look
  // new.
  // The snapshot is written as it is encoded: the text of a large cache is never held whole.
  const storage::KeyValueSuite::PiecewiseValue snapshot = daymodel::piecewiseWidgetSharable(shown);
  const storage::StoredValue ticks = storage::StoredValue::data(encodePendingTicks(ticks_));
  const storage::StoredValue stamp =
      storage::StoredValue::text(receivedAt_ ? calendar::formatInstant(*receivedAt_) : std::string());
  const storage::KeyValueSuite::KeyedValue values[] = {{kPendingTicksKey, ticks}, {kReceivedAtKey, stamp}};
  const base::Status written = (*suite)->writeTogetherPiecewise(
      {cacheKey_, snapshot}, std::span(values, received && receivedAt_ ? 2 : 1));
  if (!written) report(Event::Kind::cacheWriteFailed, written.error().message);
}

void WatchDataStore::saveTicks() {
  base::Result<std::shared_ptr<storage::KeyValueSuite>> suite = openSuite();
  if (!suite) return report(Event::Kind::cacheWriteFailed, suite.error().message);
  const base::Status written =
      (*suite)->write(kPendingTicksKey, storage::StoredValue::data(encodePendingTicks(ticks_)));
  if (!written) report(Event::Kind::cacheWriteFailed, written.error().message);
}

void WatchDataStore::publish(daymodel::WidgetSharable snapshot) {
  sharable_ = std::move(snapshot);
  changes_.send(changeAnimation());
}

void WatchDataStore::takeOver(const daymodel::WidgetSharable& snapshot, const char* source) {
  const bool locked = !ticks_.empty();
  // What the phone had taken before this snapshot came is in it; the rest goes on top, in order.
  std::erase_if(ticks_, [](const PendingTick& t) { return t.delivered; });
  daymodel::WidgetSharable shown = snapshot;
  for (const PendingTick& pending : ticks_) flip(shown, pending, env_.calendar);
  receivedAt_ = std::chrono::floor<std::chrono::seconds>(env_.calendar.now());
  save(shown, true);
  publish(std::move(shown));
  report(Event::Kind::snapshotTakenOver,
         std::string(source) + (ticks_.empty() ? "" : "; " + countOf(ticks_.size()) + " kept on top"));
  if (locked && ticks_.empty()) report(Event::Kind::lockReleased, "");
  if (env_.reloadAllTimelines) env_.reloadAllTimelines();
}

void WatchDataStore::applyPayload(const daymodel::WidgetSharable& snapshot) {
  takeOver(snapshot, "phone");
}

void WatchDataStore::applyStoredPayload(const daymodel::WidgetSharable& snapshot) {
  if (!ticks_.empty()) return report(Event::Kind::storedContextSetAside, countOf(ticks_.size()) + " pending");
  takeOver(snapshot, "stored context");
}

void WatchDataStore::linkDidActivate() {
  std::size_t again = 0;
  for (const PendingTick& pending : ticks_) {
    const bool waiting = std::any_of(waiting_->begin(), waiting_->end(),
                                     [&](const PendingTick& w) { return w.identity == pending.identity; });
    if (pending.delivered || waiting) continue;
    send(pending);
    ++again;
  }
  if (again > 0) report(Event::Kind::ticksSentAgain, countOf(again));
}

void WatchDataStore::deliveryConfirmed(const std::string& identity) {
  auto found = std::find_if(ticks_.begin(), ticks_.end(),
                            [&](const PendingTick& t) { return t.identity == identity; });
  if (found == ticks_.end() || found->delivered) return;
  found->delivered = true;
  saveTicks();
  report(Event::Kind::tickDelivered, describe(*found));
}

void WatchDataStore::snapshotDidNotCome(const MissingSnapshot& missing) {
  report(Event::Kind::snapshotNotReceived,
         missing.why + (receivedAt_
                            ? "; showing the snapshot received at " + calendar::formatInstant(*receivedAt_)
                            : "; no snapshot has come from the phone yet"));
}

void WatchDataStore::send(const PendingTick& tick) const {
  if (env_.sendAction) env_.sendAction(tick);
}

void WatchDataStore::tick(PendingTick tick) {
  // Changed in place (a snapshot may be large) and stored before the views hear of it: a tick the
  // screen showed is sent, however the app ends.
  if (!flip(sharable_, tick, env_.calendar)) return;
  ticks_.push_back(tick);
  save(sharable_, false);
  changes_.send(changeAnimation());
  // The complications read the cache, which now holds the tick.
  if (env_.reloadAllTimelines) env_.reloadAllTimelines();
  waiting_->push_back(tick);
  // The send needs nothing of the store, so it leaves even if the store is gone by then.
  env_.mainQueue->postAfter(
      kSendDelay, [send = env_.sendAction, waiting = waiting_, identity = tick.identity] {
        const auto own = std::find_if(waiting->begin(), waiting->end(),
                                      [&](const PendingTick& w) { return w.identity == identity; });
        if (own == waiting->end()) return;  // sent already, as the app ended
        const PendingTick taken = std::move(*own);
        waiting->erase(own);
        if (send) send(taken);
      });
}

void WatchDataStore::sendWaitingTicksNow() {
  for (const PendingTick& taken : std::exchange(*waiting_, {})) send(taken);
}

void WatchDataStore::toggleTask(const std::string& objectID) {
  tick({link::randomToken(), wire::Action::toggleTask, objectID, std::nullopt, false});
}

void WatchDataStore::toggleGoal(const std::string& objectID, calendar::Instant date) {
  tick({link::randomToken(), wire::Action::toggleGoalDay, objectID, env_.calendar.dayKey(date), false});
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
