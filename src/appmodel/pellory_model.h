#pragma once

#include "platform/storage/managed_object.h"
#include "platform/storage/managed_object_model.h"

namespace pellory::appmodel {

// The tracker's object model "Pellory", the same in the phone application's store and in every store
// opened beside it: the entities GoalEntity and TaskEntity, no relationships. Transformable attributes
// hold texts: the sets activeDays (weekday numbers 1 = Sunday … 7), doneDays (day starts in ISO 8601)
// and doneDaysStrings (day keys); the arrays defaultNotificationIDs, defaultNotificationWeekDays
// (weekday numbers) and fileNames.
const storage::ManagedObjectModel& pelloryModel();

inline constexpr const char* kPelloryModelName = "Pellory";

// The managed-object classes add only a fetch request for their entity.
struct GoalEntity {
  static constexpr const char* kEntityName = "GoalEntity";
  static storage::FetchRequest fetchRequest() { return {kEntityName}; }
};
struct TaskEntity {
  static constexpr const char* kEntityName = "TaskEntity";
  static storage::FetchRequest fetchRequest() { return {kEntityName}; }
};

}  // namespace pellory::appmodel
