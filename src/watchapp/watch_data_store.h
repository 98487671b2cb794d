#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "daymodel/day_list.h"
#include "daymodel/widget_sharable.h"
#include "platform/calendar/device_calendar.h"
#include "platform/runloop/event_stream.h"
#include "platform/runloop/task_queue.h"
#include "platform/storage/key_value_suite.h"
#include "platform/ui/animation.h"
#include "watchapp/snapshot_sink.h"
#include "watchapp/watch_session.h"

namespace pellory::watchapp {

// The snapshot the watch app shows. It starts from the copy cached in the watch's app group, takes over
// each snapshot the phone pushes, and lets the user tick items off on the wrist: a tick changes the
// local copy at once, is sent to the phone half a second later and locks incoming snapshots until five
// seconds pass without another tick, so that a snapshot the phone built before it saw the tick cannot
// undo it on screen. Every operation runs on the main queue's thread.
class WatchDataStore final : public SnapshotSink {
 public:
  using SuiteOpener =
      std::function<base::Result<std::shared_ptr<storage::KeyValueSuite>>(const std::string& groupID)>;
  using ActionSender = std::function<void(wire::Action action, const std::string& objectID,
                                          const std::optional<std::string>& dayKey)>;

  // What the store needs of the watch it runs on.
  struct Environment {
    runloop::TaskQueue* mainQueue = nullptr;   // the quiet period and the delayed sends run here
    calendar::DeviceCalendar calendar;         // day keys and "now"
    SuiteOpener openSuite;                     // the app group's key–value suite
    std::function<void()> reloadAllTimelines;  // asks the widget platform to redraw the complications
    ActionSender sendAction;                   // WatchSession.shared's sendAction
  };

  // What happened inside the store, for tools and tests; the views observe `changes` instead.
  struct Event {
    enum class Kind {
      snapshotTakenOver,    // a phone snapshot replaced what is shown (detail: "phone" or "parked")
      snapshotParked,       // a phone snapshot is held back by the push lock
      lockReleased,         // the quiet period ended (detail: "parked snapshot shown" or "nothing parked")
      cacheWriteFailed,     // the cache could not be written (detail: why); the store goes on in memory
      snapshotNotReceived,  // a snapshot the watch asked for did not come (detail: why, and the age of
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

  static constexpr auto kQuietPeriod = std::chrono::seconds(5);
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
  bool pushLocked() const { return pushLocked_; }
  // When the snapshot shown came from the phone; absent before the first one (or with a cache from
  // before the time was kept).
  const std::optional<calendar::Instant>& receivedAt() const { return receivedAt_; }

  // Called with the animation of each change of `sharable`, after the change.
  runloop::Subject<ui::Animation>& changes() { return changes_; }
  // Tools only: told each event as it happens.
  std::function<void(const Event&)> onEvent;

  // Takes the phone's snapshot over (caching it and reloading the complications), or parks it while the
  // push lock is held; a snapshot parked earlier is then dropped.
  void applyPayload(const daymodel::WidgetSharable& snapshot) override;
  // Reported as snapshotNotReceived with the age of the snapshot shown; what is shown stays.
  void snapshotDidNotCome(const MissingSnapshot& missing) override;
  // Flips the first task with this identifier, caches, locks pushes and sends "toggleTask" 0.5 s later.
  // Nothing at all happens for an identifier the snapshot does not hold. The complications are not
  // reloaded for a tick.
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

  std::optional<daymodel::WidgetSharable> loadCache() const;
  std::optional<calendar::Instant> loadReceivedAt() const;
  void saveCache();
  void releasePushLock();
  void publish(daymodel::WidgetSharable snapshot);
  void takeOver(daymodel::WidgetSharable snapshot, const char* source);
  void lockAndSendLater(wire::Action action, const std::string& objectID, std::optional<std::string> dayKey);
  daymodel::DayItems arrangedDay(int offset) const;
  void report(Event::Kind kind, std::string detail);

  // The ticks whose sends wait out kSendDelay, in the order of the ticks; each send takes its own out,
  // whether its timer or sendWaitingTicksNow() comes first.
  struct WaitingSend {
    std::uint64_t number;
    wire::Action action;
    std::string objectID;
    std::optional<std::string> dayKey;
  };
  struct WaitingSends {
    std::uint64_t nextNumber = 0;
    std::deque<WaitingSend> sends;
  };

  Environment env_;
  daymodel::WidgetSharable sharable_;
  const std::string groupID_;
  const std::string cacheKey_;
  runloop::Subject<std::monostate> tapSubject_;
  runloop::Subscription cancellables_;
  bool pushLocked_ = false;
  std::optional<daymodel::WidgetSharable> pendingPayload_;
  std::optional<calendar::Instant> receivedAt_;
  runloop::Subject<ui::Animation> changes_;
  std::shared_ptr<WaitingSends> waiting_ = std::make_shared<WaitingSends>();
};

}  // namespace pellory::watchapp
