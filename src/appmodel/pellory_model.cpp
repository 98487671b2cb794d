#include "appmodel/pellory_model.h"

namespace pellory::appmodel {

const storage::ManagedObjectModel& pelloryModel() {
  using enum storage::AttributeType;
  static const storage::ManagedObjectModel model(kPelloryModelName,
                                                 {
                                                     {GoalEntity::kEntityName,
                                                      "GoalEntity",
                                                      {
                                                          {"activeDays", transformableSet},
                                                          {"archivedAt", date},
                                                          {"color", text},
                                                          {"creationDate", date},
                                                          {"defaultNotificationIDs", transformableArray},
                                                          {"defaultNotificationIsOn", boolean},
                                                          {"defaultNotificationTime", date},
                                                          {"defaultNotificationWeekDays", transformableArray},
                                                          {"displayOrder", integer64},
                                                          {"doneDays", transformableSet},
                                                          {"doneDaysStrings", transformableSet},
                                                          {"goal", integer64},
                                                          {"goalPeriodicity", integer64},
                                                          {"title", text},
                                                      }},
                                                     {TaskEntity::kEntityName,
                                                      "TaskEntity",
                                                      {
                                                          {"actualCompletionDay", date},
                                                          {"actualCompletionDayString", text},
                                                          {"color", text},
                                                          {"completionDay", date},
                                                          {"completionDayString", text},
                                                          {"completionTime", text},
                                                          {"creationDate", date},
                                                          {"displayOrder", integer64},
                                                          {"durationMinutes", integer64},
                                                          {"fileNames", transformableArray},
                                                          {"files", binaryData},
                                                          {"images", binaryData},
                                                          {"isDone", boolean},
                                                          {"isSubtasksHidden", boolean},
                                                          {"note", text},
                                                          {"notificationID", text},
                                                          {"notificationTime", date},
                                                          {"priority", integer64},
                                                          {"repeatID", text},
                                                          {"repeatParentID", text},
                                                          {"repeatRule", integer16},
                                                          {"subtasksData", binaryData},
                                                          {"tag", text},
                                                          {"title", text},
                                                          {"uuid", text},
                                                      }},
                                                 });
  return model;
}

}  // namespace pellory::appmodel
