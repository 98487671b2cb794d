#include "phoneapp/phone_device.h"

#include "appmodel/pellory_model.h"
#include "daymodel/build_settings.h"
#include "platform/storage/ubiquity_identity.h"
#include "platform/widgetkit/widget_center.h"

namespace pellory::phoneapp {

Result<std::unique_ptr<PhoneDevice>> PhoneDevice::open(const Device& device, DeviceCalendar calendar) {
  std::unique_ptr<PhoneDevice> phone(new PhoneDevice(device));
  std::filesystem::path dataArea = device.containerFolder(build::kPhoneAppBundleID);
  phone->container_ =
      ubiquityIdentityToken(device)
          ? PersistentContainer::cloudMirrored(appmodel::kPelloryModelName, appmodel::pelloryModel(),
                                               dataArea, build::kCloudContainerID)
          : std::make_unique<PersistentContainer>(appmodel::kPelloryModelName, appmodel::pelloryModel(),
                                                  dataArea);
  std::optional<Error> failed;
  phone->container_->loadPersistentStores(
      [&](const PersistentStoreDescription&, const std::optional<StoreError>& error) {
        if (error && !failed)
          failed = Error{"Unresolved error " + error->description() + ", " + error->userInfoDescription()};
      });
  if (failed) return *failed;
  auto suite = openAppGroupSuite(device, build::kAppGroupID);
  if (!suite) return suite.error();
  phone->appGroup_ = std::move(*suite);
  phone->records_ = std::make_unique<PhoneRecords>(phone->container_->viewContext(), std::move(calendar));
  phone->data_ = std::make_unique<PhoneDataStore>(*phone->records_, *phone->appGroup_);
  phone->data_->addListener(
      [center = widgetkit::WidgetCenter(device.widgetCenterFolder())](const Publication&) {
        // As on the platform, a reload that cannot be asked for is not the application's failure.
        (void)center.reloadAllTimelines();
      });
  return phone;
}

PhoneDevice::~PhoneDevice() = default;

std::filesystem::path PhoneDevice::speechCacheFolder() const {
  return device_.containerFolder(build::kPhoneAppBundleID) / "Library" / "Caches" / "speech";
}

}  // namespace pellory::phoneapp
