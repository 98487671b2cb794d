#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "daymodel/day_list.h"
#include "daymodel/widget_sharable.h"
#include "platform/calendar/device_calendar.h"
#include "platform/runloop/event_stream.h"
#include "platform/runloop/task_queue.h"
#include "platform/storage/key_value_suite.h"
#include "platform/ui/animation.h"
#include "watchapp/pending_ticks.h"
#include "watchapp/snapshot_sink.h"
#include "watchapp/watch_session.h"

namespace pellory::watchapp {

// The snapshot the watch app shows. It starts from the copy cached in the watch's app group, takes over
// each snapshot the phone pushes, and lets the user tick items off on the wrist: a tick is stored beside
// the cached snapshot and changes it in one step, then is shown, reloads the complications and is sent to
// the phone half a second later. Until a snapshot from the phone holds it, a tick stays applied on top of
// every snapshot taken over (the push lock), so that no snapshot the phone built before it saw the tick
// (nor the application context an earlier run kept) undoes it on screen; ticks the phone has not taken
// are sent again, under their own identities, once the link is up after the app ends in any way. Every
// operation runs on the main queue's thread.
class WatchDataStore final : public SnapshotSink {
 public:
  using SuiteOpener =
      std::function<base::Result<std::shared_ptr<storage::KeyValueSuite>>(const std::string& groupID)>;
  // Sends the tick as WatchSession.shared's sendAction does, under the tick's identity.
  using ActionSender = std::function<void(const PendingTick& tick)>;

  // What the store needs of the watch it runs on.
  struct Environment {
    runloop::TaskQueue* mainQueue = nullptr;   // the delayed sends run here
    calendar::DeviceCalendar calendar;         // day keys and "now"
    SuiteOpener openSuite;                     // the app group's key–value suite
    std::function<void()> reloadAllTimelines;  // asks the widget platform to redraw the complications
    ActionSender sendAction;                   // WatchSession.shared's sendAction
  };

  // What happened inside the store, for tools and tests; the views observe `changes` instead.
  struct Event {
    enum class Kind {
      snapshotTakenOver,      // a phone snapshot replaced what is shown (detail: "phone" or "stored
                              // context", and the ticks kept on top of it)
      storedContextSetAside,  // the application context an earlier run kept is not shown: ticks are
                              // pending that it may not hold (detail: how many)
      tickDelivered,          // the phone has taken a tick (detail: the tick)
      ticksSentAgain,         // ticks the phone had not taken when the app last ended went again
      lockReleased,           // a snapshot from the phone holds every tick
      cacheWriteFailed,       // the cache could not be written (detail: why); the store goes on in memory
      snapshotNotReceived,    // a snapshot the watch asked for did not come (detail: why, and the age of
                              // the one shown)
    };
    Kind kind;
    std::string detail;
    bool operator==(const Event&) const = default;
  };
  static const char* text(Event::Kind kind);

  // Beside the cached snapshot: when the watch took it over from the phone (ISO 8601, UTC), so that
  // whatever reads the cache can tell how old it is.
  static constexpr const char* kReceivedAtKey = "widgetSharableDataReceivedAt";

  // Beside the cached snapshot, written with it in one step: the ticks it holds that the phone has not
  // shown back (encodePendingTicks).
  static constexpr const char* kPendingTicksKey = "watchPendingTicks";

  static constexpr auto kSendDelay = std::chrono::milliseconds(500);
  // The animation every change of `sharable` is published in.
  static ui::Animation changeAnimation() { return ui::Animation::spring(0.4, 0.85, 0); }

  // Starts from the cached snapshot, or the empty snapshot when the suite cannot be opened, nothing is
  // cached or the cached bytes do not decode.
  static std::shared_ptr<WatchDataStore> create(Environment environment);
  // The process's instance, created on first use from the environment given once at start-up (a use
  // before that is a programmer error).
  static void provideSharedEnvironment(Environment environment);
  static std::shared_ptr<WatchDataStore> shared();

  WatchDataStore(const WatchDataStore&) = delete;
  WatchDataStore& operator=(const WatchDataStore&) = delete;

  const daymodel::WidgetSharable& sharable() const { return sharable_; }
  const calendar::DeviceCalendar& calendar() const { return env_.calendar; }
  // Whether ticks are pending that no snapshot from the phone has shown back yet.
  bool pushLocked() const { return !ticks_.empty(); }
  const std::vector<PendingTick>& pendingTicks() const { return ticks_; }
  // When the snapshot shown came from the phone; absent before the first one (or with a cache from
  // before the time was kept).
  const std::optional<calendar::Instant>& receivedAt() const { return receivedAt_; }

  // Called with the animation of each change of `sharable`, after the change.
  runloop::Subject<ui::Animation>& changes() { return changes_; }
  // Tools only: told each event as it happens.
  std::function<void(const Event&)> onEvent;

  // Takes the phone's snapshot over, with the ticks the phone had not taken when it came applied on top
  // (those it had taken are in it and are done with), caches it with them and reloads the complications.
  void applyPayload(const daymodel::WidgetSharable& snapshot) override;
  // As applyPayload for the application context an earlier run kept, unless ticks are pending: which of
  // them it holds is not known, and what is shown (the cache, with every tick) is as new.
  void applyStoredPayload(const daymodel::WidgetSharable& snapshot) override;
  // The ticks the phone has not taken, and that are not waiting out their half second, are sent.
  void linkDidActivate() override;
  // The tick sent under this identity is the phone's: every snapshot that comes after holds it.
  void deliveryConfirmed(const std::string& identity) override;
  // Reported as snapshotNotReceived with the age of the snapshot shown; what is shown stays.
  void snapshotDidNotCome(const MissingSnapshot& missing) override;
  // Flips the first task with this identifier, stores the tick with the cache, shows it, reloads the
  // complications and sends "toggleTask" 0.5 s later. Nothing at all happens for an identifier the
  // snapshot does not hold.
  void toggleTask(const std::string& objectID);
  // As toggleTask for the first goal with this identifier: flips its entry for the day key of `date`
  // (an absent key counts as not done and is written; un-ticking keeps the key with false) and sends
  // "toggleGoalDay" with that day key.
  void toggleGoal(const std::string& objectID, calendar::Instant date);
  // The ticks still waiting out their half second are sent now, in order, each once: what the app does
  // when it ends, since a cancelled wait still sends.
  void sendWaitingTicksNow();

  // hideCompleted, then completedToBottom of the current settings, with done-ness judged for `date`.
  daymodel::DayItems arrangedItems(daymodel::DayItems items, calendar::Instant date) const;
  // The arranged day lists of the day after and the day before now.
  daymodel::DayItems tomorrowItems() const;
  daymodel::DayItems yesterdayItems() const;

 private:
  explicit WatchDataStore(Environment environment);

  base::Result<std::shared_ptr<storage::KeyValueSuite>> openSuite() const;
  std::optional<daymodel::WidgetSharable> loadCache() const;
  std::optional<calendar::Instant> loadReceivedAt() const;
  std::vector<PendingTick> loadTicks() const;
  // Stores the snapshot and the pending ticks in one step, with the time it came when `received`.
  void save(const daymodel::WidgetSharable& shown, bool received);
  void saveTicks();
  void publish(daymodel::WidgetSharable snapshot);
  void takeOver(const daymodel::WidgetSharable& snapshot, const char* source);
  void tick(PendingTick tick);
  void send(const PendingTick& tick) const;
  daymodel::DayItems arrangedDay(int offset) const;
  void report(Event::Kind kind, std::string detail);

  // The identities of the ticks whose sends wait out kSendDelay, in the order of the ticks; each send
  // takes its own out, whether its timer or sendWaitingTicksNow() comes first.
  using WaitingSends = std::deque<PendingTick>;

  Environment env_;
  daymodel::WidgetSharable sharable_;
  const std::string groupID_;
  const std::string cacheKey_;
  std::vector<PendingTick> ticks_;
  std::optional<calendar::Instant> receivedAt_;
  runloop::Subject<ui::Animation> changes_;
  std::shared_ptr<WaitingSends> waiting_ = std::make_shared<WaitingSends>();
};

}  // namespace pellory::watchapp
