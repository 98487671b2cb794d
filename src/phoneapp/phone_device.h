#pragma once

#include <filesystem>
#include <memory>

#include "phoneapp/phone_data_store.h"
#include "phoneapp/phone_records.h"
#include "platform/base/result.h"
#include "platform/storage/device.h"
#include "platform/storage/persistent_container.h"

// The phone application's process on a simulated phone: its own store of the "Pellory" model in its data
// area (<device>/Containers/app.pellory/, mirrored to the cloud when the device has an account), the app
// group's suite, and the widget centre that every publication asks to reload.
namespace pellory::phoneapp {

class PhoneDevice {
 public:
  // Fails with a plain sentence when the store or the app group cannot be opened ("Unresolved error …"
  // for a store that does not load).
  static Result<std::unique_ptr<PhoneDevice>> open(const Device& device, DeviceCalendar calendar);
  ~PhoneDevice();

  const Device& device() const { return device_; }
  PhoneRecords& records() { return *records_; }
  PhoneDataStore& data() { return *data_; }
  // Where the speech recogniser keeps the models it builds: the app's caches folder.
  std::filesystem::path speechCacheFolder() const;

 private:
  explicit PhoneDevice(Device device) : device_(std::move(device)) {}

  Device device_;
  std::unique_ptr<PersistentContainer> container_;
  std::unique_ptr<KeyValueSuite> appGroup_;
  std::unique_ptr<PhoneRecords> records_;
  std::unique_ptr<PhoneDataStore> data_;
};

}  // namespace pellory::phoneapp
