#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "phoneapp/phone_data_store.h"
#include "phoneapp/phone_records.h"
#include "platform/base/result.h"
#include "platform/storage/device.h"
#include "platform/storage/persistent_container.h"

// The phone application's process on a simulated phone: its own store of the "Pellory" model in its data
// area (<device>/Containers/app.pellory/, mirrored to the cloud when the device has an account), the app
// group's suite, and the widget centre that every publication asks to reload.
namespace pellory::phoneapp {

// What opening the phone may do about a records store that is not there.
enum class RecordsOpening {
  // The records are the user's. A store that is missing, empty or not one this program made is made
  // afresh only while the widget snapshot shows no items: were it made while the snapshot still shows
  // the user's items, the next publication would replace them with nothing. For the same reason a store
  // that no longer holds records the snapshot shows of it is not published (see PhoneDataStore::commit).
  KeepRecords,
  // The caller is about to replace every record (a reset, the demo): a missing store is made afresh, and
  // a damaged one is moved aside (see PhoneDevice::damagedStore) for a new one.
  StartOver,
};

// A records store that did not load and was moved aside for a new one: where it is kept, and why.
struct DamagedStore {
  std::filesystem::path keptAs;
  std::string reason;
};

class PhoneDevice {
 public:
  // Fails with a plain sentence when the store or the app group cannot be opened ("Unresolved error …"
  // for a store that does not load), and, keeping the records, when the store is not there but the
  // widget snapshot holds items or cannot be read: the sentence names the file, what is wrong with it and
  // how to recover (restore it, or `pellory phone reset` with or without --from-snapshot, written by
  // `spell`, here and in the lines of data()). Nothing is created or written then.
  static base::Result<std::unique_ptr<PhoneDevice>> open(
      const storage::Device& device, calendar::DeviceCalendar calendar,
      RecordsOpening opening = RecordsOpening::KeepRecords,
      const PhoneCommandSpelling& spell = plainPhoneCommand);
  ~PhoneDevice();

  const storage::Device& device() const { return device_; }
  // The store moved aside when this opening started over; nothing otherwise.
  const std::optional<DamagedStore>& damagedStore() const { return damagedStore_; }
  PhoneRecords& records() { return *records_; }
  PhoneDataStore& data() { return *data_; }
  // Where the speech recogniser keeps the models it builds: the app's caches folder.
  std::filesystem::path speechCacheFolder() const;
  // The app's temporary folder, for files on their way elsewhere.
  std::filesystem::path temporaryFolder() const;

 private:
  explicit PhoneDevice(storage::Device device) : device_(std::move(device)) {}

  storage::Device device_;
  std::unique_ptr<storage::PersistentContainer> container_;
  std::unique_ptr<storage::KeyValueSuite> appGroup_;
  std::unique_ptr<PhoneRecords> records_;
  std::unique_ptr<PhoneDataStore> data_;
  std::optional<DamagedStore> damagedStore_;
};

}  // namespace pellory::phoneapp
