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
  groupID_ = build::kAppGroupID;
  widgetSharableDataKey_ = kWidgetSharableDataKey;

  const std::filesystem::path dataArea = environment_.device.containerFolder(environment_.bundleID);
  if (ubiquityIdentityToken(environment_.device)) {
    container_ = PersistentContainer::cloudMirrored(appmodel::kPelloryModelName, appmodel::pelloryModel(),
                                                    dataArea, build::kCloudContainerID);
  } else {
    *environment_.standardOutput << kNoCloudAccountLine << std::endl;
    container_ = std::make_unique<PersistentContainer>(appmodel::kPelloryModelName, appmodel::pelloryModel(),
                                                       dataArea);
    if (!container_->persistentStoreDescriptions().empty()) {
      container_->persistentStoreDescriptions().front().setOption(true, kPersistentHistoryTrackingKey);
    }
  }

  ManagedObjectContext& viewContext = container_->viewContext();
  viewContext.setAutomaticallyMergesChangesFromParent(true);
  viewContext.setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  // The stores are not loaded yet, so the pin fails; the context simply stays unpinned.
  (void)viewContext.setQueryGenerationFromToken(QueryGenerationToken::current());

  if (!container_->persistentStoreDescriptions().empty()) {
    container_->persistentStoreDescriptions().front().setOption(true, kPersistentHistoryTrackingKey);
  }
  container_->loadPersistentStores(
      [this](const PersistentStoreDescription&, const std::optional<StoreError>& error) {
        if (error) {
          *environment_.standardError << "Unresolved error " << error->description() << ", "
                                      << error->userInfoDescription() << std::endl;
        }
      });
  context_ = &container_->viewContext();
}

KeyValueSuite* PersistenceService::suite(SuiteOpening opening) const {
  // Kept open for the life of the service: a fresh connection per call would start with a cold cache
  // and fold the whole write-ahead log back into the file at every close, tripling a toggle's cost on a
  // large snapshot.
  const std::lock_guard lock(suiteMutex_);
  if (suite_ == nullptr) {
    Result<std::unique_ptr<KeyValueSuite>> opened =
        environment_.openSuite(environment_.device, groupID_, opening);
    if (opened) suite_ = std::move(opened).value();
  }
  return suite_.get();
}

WidgetSharable PersistenceService::loadWidgetSharable() const {
  // A reader never creates the suite: the phone application makes it when it first publishes.
  const KeyValueSuite* const shared = suite(SuiteOpening::ExistingOnly);
  if (shared == nullptr) return WidgetSharable::empty();
  return loadStoredWidgetSharable(*shared, widgetSharableDataKey_);
}

void PersistenceService::rewriteSnapshot(const SnapshotFlip& flip) {
  KeyValueSuite* const shared = suite(SuiteOpening::CreateWhenMissing);
  if (shared == nullptr) return;
  // A failed write is skipped, as every storage problem around the snapshot is.
  (void)shared->update(widgetSharableDataKey_, [&flip](std::optional<StoredValue> current) {
    return toggledSnapshotValue(std::move(current), flip);
  });
}

void PersistenceService::toggleTaskInSnapshot(std::string_view objectIDString) {
  rewriteSnapshot([objectIDString](WidgetSharable& snapshot) { flipTasks(snapshot, objectIDString); });
}

void PersistenceService::toggleGoalInSnapshot(std::string_view objectIDString,
                                              std::optional<std::string> day) {
  const std::string key = day ? std::move(*day) : environment_.calendar.dayKey(environment_.calendar.now());
  rewriteSnapshot(
      [objectIDString, &key](WidgetSharable& snapshot) { flipGoalDay(snapshot, objectIDString, key); });
}

}  // namespace pellory::phonewidget
