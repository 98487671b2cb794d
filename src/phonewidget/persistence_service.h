#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "daymodel/latest_snapshot_read.h"
#include "daymodel/widget_sharable.h"
#include "phonewidget/extension_process.h"
#include "phonewidget/snapshot_toggles.h"
#include "platform/storage/persistent_container.h"

namespace pellory::phonewidget {

// The extension's one service: it opens the extension's own store of the "Pellory" model (mirrored to
// the cloud when the device is signed in to an account) and reads and toggles the snapshot in the app
// group's storage. The store is opened for the platform's sake only; nothing here reads or writes it.
class PersistenceService {
 public:
  // The process's shared instance, made on first use from the process's environment, exactly once
  // even when threads race, and never released.
  static PersistenceService& shared();

  // Sets up the store as the shared instance does. Without a cloud account it writes the line
  //   ☁️❌ iCloud недоступен (ubiquityIdentityToken == nil) — обычный
  //   NSPersistentContainer, схема CloudKit НЕ будет инициализирована
  // to the environment's standard output. A store that fails to load is reported on its standard error
  // as "Unresolved error <error>, <user info>", and the service carries on without a store (the
  // snapshot operations do not need one).
  explicit PersistenceService(const widgetkit::ExtensionEnvironment& environment);
  PersistenceService(const PersistenceService&) = delete;
  PersistenceService& operator=(const PersistenceService&) = delete;

  storage::PersistentContainer& container() { return *container_; }
  storage::ManagedObjectContext& context() { return *context_; }
  const std::string& groupID() const { return groupID_; }
  const std::string& widgetSharableDataKey() const { return widgetSharableDataKey_; }

  // The stored snapshot; the empty snapshot when nothing is stored; an error when the suite cannot be
  // opened or read, or the stored value is not binary or does not decode. Safe from any thread.
  base::Result<daymodel::WidgetSharable> readWidgetSharable() const;
  // As readWidgetSharable, with the empty snapshot in place of an error; the error is kept for
  // lastLoadStatus. Safe from any thread.
  daymodel::WidgetSharable loadWidgetSharable() const;
  // Whether the latest loadWidgetSharable read what is stored: a host tells a widget shown empty
  // because nothing is stored from one shown empty because the snapshot could not be read.
  base::Status lastLoadStatus() const;
  // The records of the snapshot the latest toggle of this process stored; null before the first. A
  // host that reports the tap reads them instead of decoding the stored value again.
  std::shared_ptr<const daymodel::WidgetSharable> lastToggledSnapshot() const;

  // Flips every task with the identifier and sets needUpdateCoredata, in one atomic read–modify–write
  // of the stored snapshot: a toggle never loses another writer's change, in this process or another.
  // Nothing is written, and the error says why, when the suite cannot be opened or written or the
  // stored value cannot be read. Safe from any thread.
  base::Status toggleTaskInSnapshot(std::string_view objectIDString);
  // As toggleTaskInSnapshot, for the goals with the identifier and the instant's day (today when absent).
  base::Status toggleGoalInSnapshot(std::string_view objectIDString,
                                    std::optional<calendar::Instant> day = std::nullopt);

 private:
  base::Status rewriteSnapshot(const SnapshotFlip& flip);
  // The app group's suite, opened on first success and then kept; nullptr when a reader finds that
  // nothing was ever stored.
  base::Result<storage::KeyValueSuite*> suite(storage::SuiteOpening opening) const;

  std::unique_ptr<storage::PersistentContainer> container_;
  storage::ManagedObjectContext* context_ = nullptr;
  std::string groupID_;
  std::string widgetSharableDataKey_;
  widgetkit::ExtensionEnvironment environment_;
  mutable std::mutex suiteMutex_;
  mutable std::unique_ptr<storage::KeyValueSuite> suite_;
  mutable daymodel::LatestSnapshotRead lastLoad_;
  mutable std::mutex lastToggleMutex_;
  std::shared_ptr<const daymodel::WidgetSharable> lastToggled_;
};

// The line written when no cloud account is signed in.
inline constexpr const char* kNoCloudAccountLine =
    "☁️❌ iCloud недоступен (ubiquityIdentityToken == nil) — обычный "
    "NSPersistentContainer, "
    "схема "
    "CloudKit "
    "НЕ "
    "будет инициализирована";

}  // namespace pellory::phonewidget
