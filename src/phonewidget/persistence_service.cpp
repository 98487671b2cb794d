#include "phonewidget/persistence_service.h"

#include "appmodel/pellory_model.h"
#include "daymodel/build_settings.h"
#include "daymodel/stored_snapshot.h"
#include "platform/storage/ubiquity_identity.h"

namespace pellory::phonewidget {

PersistenceService& PersistenceService::shared() {
  // A function-local static is made once even when threads race; it is never destroyed, so the store
  // stays open until the process ends.
  static PersistenceService* const instance = new PersistenceService(extensionProcess().environment());
  return *instance;
}

PersistenceService::PersistenceService(const widgetkit::ExtensionEnvironment& environment)
    : environment_(environment) {
  groupID_ = daymodel::build::kAppGroupID;
  widgetSharableDataKey_ = daymodel::kWidgetSharableDataKey;

  const std::filesystem::path dataArea = environment_.device.containerFolder(environment_.bundleID);
  if (storage::ubiquityIdentityToken(environment_.device)) {
    container_ = storage::PersistentContainer::cloudMirrored(
        appmodel::kPelloryModelName, appmodel::pelloryModel(), dataArea, daymodel::build::kCloudContainerID);
  } else {
    *environment_.standardOutput << kNoCloudAccountLine << std::endl;
    container_ = std::make_unique<storage::PersistentContainer>(appmodel::kPelloryModelName,
                                                                appmodel::pelloryModel(), dataArea);
    if (!container_->persistentStoreDescriptions().empty()) {
      container_->persistentStoreDescriptions().front().setOption(true,
                                                                  storage::kPersistentHistoryTrackingKey);
    }
  }

  storage::ManagedObjectContext& viewContext = container_->viewContext();
  viewContext.setAutomaticallyMergesChangesFromParent(true);
  viewContext.setMergePolicy(storage::MergePolicy::mergeByPropertyObjectTrump);
  // The stores are not loaded yet, so the pin fails; the context simply stays unpinned.
  (void)viewContext.setQueryGenerationFromToken(storage::QueryGenerationToken::current());

  if (!container_->persistentStoreDescriptions().empty()) {
    container_->persistentStoreDescriptions().front().setOption(true, storage::kPersistentHistoryTrackingKey);
  }
  container_->loadPersistentStores(
      [this](const storage::PersistentStoreDescription&, const std::optional<storage::StoreError>& error) {
        if (error) {
          *environment_.standardError << "Unresolved error " << error->description() << ", "
                                      << error->userInfoDescription() << std::endl;
        }
      });
  context_ = &container_->viewContext();
}

base::Result<storage::KeyValueSuite*> PersistenceService::suite(storage::SuiteOpening opening) const {
  // Kept open for the life of the service: a fresh connection per call would start with a cold cache
  // and fold the whole write-ahead log back into the file at every close, tripling a toggle's cost on a
  // large snapshot.
  const std::lock_guard lock(suiteMutex_);
  if (suite_ == nullptr) {
    base::Result<std::unique_ptr<storage::KeyValueSuite>> opened =
        environment_.openSuite(environment_.device, groupID_, opening);
    if (!opened) return opened.error();
    suite_ = std::move(opened).value();
  }
  return suite_.get();
}

base::Result<daymodel::WidgetSharable> PersistenceService::readWidgetSharable() const {
  // A reader never creates the suite: the phone application makes it when it first publishes.
  const base::Result<storage::KeyValueSuite*> shared = suite(storage::SuiteOpening::ExistingOnly);
  if (!shared) return shared.error();
  if (*shared == nullptr) return daymodel::WidgetSharable::empty();
  return daymodel::readStoredWidgetSharable(**shared, widgetSharableDataKey_);
}

daymodel::WidgetSharable PersistenceService::loadWidgetSharable() const {
  return lastLoad_.keep(readWidgetSharable());
}

base::Status PersistenceService::lastLoadStatus() const {
  return lastLoad_.status();
}

std::shared_ptr<const daymodel::WidgetSharable> PersistenceService::lastToggledSnapshot() const {
  const std::lock_guard lock(lastToggleMutex_);
  return lastToggled_;
}

base::Status PersistenceService::rewriteSnapshot(const SnapshotFlip& flip) {
  const base::Result<storage::KeyValueSuite*> shared = suite(storage::SuiteOpening::CreateWhenMissing);
  if (!shared) return shared.error();
  std::shared_ptr<const daymodel::WidgetSharable> written;
  bool unreadable = false;
  const base::Status updated =
      (*shared)->updatePiecewise(widgetSharableDataKey_,
                                 [&](std::optional<storage::KeyValueSuite::ValueBeingRead> current)
                                     -> std::optional<storage::KeyValueSuite::PiecewiseValue> {
                                   std::optional<ToggledSnapshot> toggled = toggledSnapshot(current, flip);
                                   unreadable = current.has_value() && !toggled;
                                   if (!toggled) return std::nullopt;
                                   written = toggled->snapshot;
                                   return std::move(toggled->value);
                                 });
  if (!updated) return updated;
  // A value this extension cannot read is left as it is, and the tap said to have failed.
  if (unreadable) return base::Error{"the stored snapshot is not one this extension can read"};
  const std::lock_guard lock(lastToggleMutex_);
  lastToggled_ = std::move(written);
  return base::Status::success();
}

base::Status PersistenceService::toggleTaskInSnapshot(std::string_view objectIDString) {
  return rewriteSnapshot(
      [objectIDString](daymodel::WidgetSharable& snapshot) { flipTasks(snapshot, objectIDString); });
}

base::Status PersistenceService::toggleGoalInSnapshot(std::string_view objectIDString,
                                                      std::optional<calendar::Instant> day) {
  const calendar::DeviceCalendar& calendar = environment_.calendar;
  const daymodel::DayNames names(calendar, day.value_or(calendar.now()));
  return rewriteSnapshot([objectIDString, &names](daymodel::WidgetSharable& snapshot) {
    flipGoalDay(snapshot, objectIDString, names);
  });
}

}  // namespace pellory::phonewidget
