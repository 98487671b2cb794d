#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "daymodel/widget_sharable.h"
#include "platform/base/result.h"
#include "platform/calendar/device_calendar.h"
#include "platform/storage/managed_object_context.h"

// The phone application's own records of goals and tasks, kept in its store of the "Pellory" model.
// Goals record their completed days as day keys in doneDaysStrings; tasks their planned day in
// completionDay / completionDayString and their state in isDone. Every change is saved before it returns.
namespace pellory::phoneapp {

struct NewTask {
  std::string title;
  std::string color;      // a palette name such as "Color-5"
  calendar::Instant day;  // any instant of the day the task is planned for
};

struct NewGoal {
  std::string title;
  std::string color;
  // Weekday numbers 1 = Sunday … 7 = Saturday; absent: every day. Other numbers are kept as they are.
  std::optional<std::set<std::int64_t>> activeDays;
  // The day keys it is done on from the start (a goal brought in from elsewhere).
  std::set<std::string> doneDays = {};
};

// Works on a view context whose store is loaded; every operation reports a store failure as an Error,
// and an identity that names no record of the right kind as "no task …" / "no goal …". The calendar makes
// the day keys. Thread: one caller at a time.
class PhoneRecords {
 public:
  PhoneRecords(storage::ManagedObjectContext& context, calendar::DeviceCalendar calendar);

  // The new record's identity text (its objectIDString in the snapshot), shown after every other one.
  base::Result<std::string> addTask(const NewTask& task);
  base::Result<std::string> addGoal(const NewGoal& goal);
  // The same for many, shown after every other one in their order: their identities in that order.
  base::Result<std::vector<std::string>> addTasks(const std::vector<NewTask>& tasks);
  base::Result<std::vector<std::string>> addGoals(const std::vector<NewGoal>& goals);

  base::Status setTaskDone(const std::string& objectID, bool done);
  base::Status setGoalDone(const std::string& objectID, const std::string& dayKey, bool done);
  // Sets many days of one goal in one update: each day key done or not, the last entry of a key winning.
  base::Status setGoalDays(const std::string& objectID,
                           const std::vector<std::pair<std::string, bool>>& days);
  // Flip a task, or a goal's entry for one day.
  base::Status toggleTask(const std::string& objectID);
  base::Status toggleGoalDay(const std::string& objectID, const std::string& dayKey);
  // Removes every goal and task.
  base::Status removeAll();
  // Runs `change` and saves what it did together with `receipt`, the identity of the message it comes
  // from, as one durable step: false, changing nothing, when the receipt is held already (a repeat).
  base::Result<bool> changeOnce(const std::string& receipt,
                                const std::function<base::Status(PhoneRecords&)>& change);
  // Runs `change` as one durable step: all it did is saved, or (when it fails, or the process is killed
  // on the way) none of it.
  base::Status changeAtomically(const std::function<base::Status(PhoneRecords&)>& change);

  // The records the store holds, by identity alone (archived goals included), and the store's identifier,
  // which every identity of its records names.
  struct Held {
    std::string storeIdentifier;
    std::set<std::string> identities;
  };
  base::Result<Held> held() const;

  // The records as the phone publishes them: tasks and goals in display order (goals archived are left
  // out), a goal's doneDays holding its done day keys, needUpdateCoredata false, the given settings.
  base::Result<daymodel::WidgetSharable> snapshot(const daymodel::WidgetSharable::Settings& settings) const;

  const calendar::DeviceCalendar& calendar() const { return calendar_; }

 private:
  base::Result<storage::ManagedObject> recordOf(const std::string& objectID, const char* entityName) const;
  base::Result<std::int64_t> nextDisplayOrder(const char* entityName) const;

  storage::ManagedObjectContext& context_;
  calendar::DeviceCalendar calendar_;
};

}  // namespace pellory::phoneapp
