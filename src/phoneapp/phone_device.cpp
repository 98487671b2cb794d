#include "phoneapp/phone_device.h"

#include "appmodel/pellory_model.h"
#include "daymodel/build_settings.h"
#include "daymodel/stored_snapshot.h"
#include "platform/storage/ubiquity_identity.h"
#include "platform/widgetkit/widget_center.h"

namespace pellory::phoneapp {

namespace {

// Loads the container's one store; the reason when it does not load.
std::optional<storage::StoreError> loadStore(storage::PersistentContainer& container) {
  std::optional<storage::StoreError> failed;
  container.loadPersistentStores(
      [&](const storage::PersistentStoreDescription&, const std::optional<storage::StoreError>& error) {
        if (error && !failed) failed = error;
      });
  return failed;
}

// Nothing when a new, empty store may replace the one that is not there; else why not and what to do.
std::optional<std::string> refusalOfNewStore(const storage::KeyValueSuite& appGroup,
                                             const PhoneCommandSpelling& spell) {
  base::Result<daymodel::WidgetSharable> shown = daymodel::readStoredWidgetSharable(appGroup);
  if (!shown) {
    return "the widget snapshot cannot be read (" + shown.error().message + "); restore the file, or run `" +
           spell({"reset"}) + "` to start with no records";
  }
  if (shown->tasks.empty() && shown->goals.empty()) return std::nullopt;
  return "the widget snapshot still holds " + countedItems(shown->tasks.size(), shown->goals.size()) + "; " +
         recordsWayBack(spell);
}

std::string reasonOf(const storage::StoreError& error) {
  for (const auto& [key, value] : error.userInfo) {
    if (key == "reason") return value;
  }
  return error.reason;
}

}  // namespace

base::Result<std::unique_ptr<PhoneDevice>> PhoneDevice::open(const storage::Device& device,
                                                             calendar::DeviceCalendar calendar,
                                                             RecordsOpening opening,
                                                             const PhoneCommandSpelling& spell) {
  std::unique_ptr<PhoneDevice> phone(new PhoneDevice(device));
  auto suite = storage::openAppGroupSuite(device, daymodel::build::kAppGroupID);
  if (!suite) return suite.error();
  phone->appGroup_ = std::move(*suite);
  std::filesystem::path dataArea = device.containerFolder(daymodel::build::kPhoneAppBundleID);
  phone->container_ =
      storage::ubiquityIdentityToken(device)
          ? storage::PersistentContainer::cloudMirrored(appmodel::kPelloryModelName, appmodel::pelloryModel(),
                                                        dataArea, daymodel::build::kCloudContainerID)
          : std::make_unique<storage::PersistentContainer>(appmodel::kPelloryModelName,
                                                           appmodel::pelloryModel(), dataArea);
  storage::PersistentStoreDescription& store = phone->container_->persistentStoreDescriptions().front();
  // Every store this program made carries its metadata from the start, so a store that lacks it (or a
  // missing or truncated file) was lost, not begun.
  store.opening = opening == RecordsOpening::KeepRecords ? storage::StoreOpening::ExistingOnly
                                                         : storage::StoreOpening::CreateWhenMissing;
  std::optional<storage::StoreError> failed = loadStore(*phone->container_);
  if (failed && failed->isNoStore() && store.opening == storage::StoreOpening::ExistingOnly) {
    if (std::optional<std::string> refused = refusalOfNewStore(*phone->appGroup_, spell)) {
      return base::Error{"the phone's records store " + store.url.string() + " cannot be used (" +
                         reasonOf(*failed) + ") while " + *refused};
    }
    store.opening = storage::StoreOpening::CreateWhenMissing;
    failed = loadStore(*phone->container_);
  }
  if (failed && opening == RecordsOpening::StartOver && failed->isDamagedDatabase()) {
    base::Result<std::filesystem::path> kept = storage::setAsideStoreFiles(store.url);
    if (!kept) return kept.error();
    phone->damagedStore_ = DamagedStore{*kept, reasonOf(*failed)};
    failed = loadStore(*phone->container_);
  }
  if (failed)
    return base::Error{"Unresolved error " + failed->description() + ", " + failed->userInfoDescription()};
  phone->records_ = std::make_unique<PhoneRecords>(phone->container_->viewContext(), std::move(calendar));
  phone->data_ = std::make_unique<PhoneDataStore>(
      *phone->records_, *phone->appGroup_,
      PhoneDataStoreOptions{
          .storeFile = store.url, .spell = spell, .replacesRecords = opening == RecordsOpening::StartOver});
  phone->data_->addListener(
      [center = widgetkit::WidgetCenter(device.widgetCenterFolder())](const Publication&) {
        // As on the platform, a reload that cannot be asked for is not the application's failure.
        (void)center.reloadAllTimelines();
      });
  return phone;
}

PhoneDevice::~PhoneDevice() = default;

std::filesystem::path PhoneDevice::speechCacheFolder() const {
  return device_.containerFolder(daymodel::build::kPhoneAppBundleID) / "Library" / "Caches" / "speech";
}

std::filesystem::path PhoneDevice::temporaryFolder() const {
  return device_.containerFolder(daymodel::build::kPhoneAppBundleID) / "tmp";
}

}  // namespace pellory::phoneapp
