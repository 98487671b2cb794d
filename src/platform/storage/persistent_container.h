#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/storage/managed_object_context.h"
#include "platform/storage/managed_object_model.h"
#include "platform/storage/persistent_store.h"
#include "platform/storage/persistent_store_description.h"

namespace pellory::storage {

// A persistent container: a named model, the descriptions of its stores, the stores once loaded, and
// its view context. A new container has one store description, at the default location for its name
// in the data area of the process that owns it: <data area>/Library/Application Support/<name>.sqlite.
// The cloud-mirrored variant adds the cloud container's options to that description; its stores keep
// their records locally and mark each of them as mirrored (there is no cloud service to reach).
// Set up from one thread; the loaded stores and the view context may then be used from any.
class PersistentContainer {
 public:
  // A plain container.
  PersistentContainer(std::string name, ManagedObjectModel model, const std::filesystem::path& dataArea);
  // A container mirrored to the user's private database of the cloud container.
  static std::unique_ptr<PersistentContainer> cloudMirrored(std::string name, ManagedObjectModel model,
                                                            const std::filesystem::path& dataArea,
                                                            std::string cloudContainerIdentifier);
  PersistentContainer(const PersistentContainer&) = delete;
  PersistentContainer& operator=(const PersistentContainer&) = delete;

  // <data area>/Library/Application Support
  static std::filesystem::path defaultDirectory(const std::filesystem::path& dataArea);

  const std::string& name() const { return name_; }
  const ManagedObjectModel& model() const { return model_; }
  bool isCloudMirrored() const { return cloudMirrored_; }
  std::vector<PersistentStoreDescription>& persistentStoreDescriptions() { return descriptions_; }
  const std::vector<PersistentStoreDescription>& persistentStoreDescriptions() const { return descriptions_; }
  ManagedObjectContext& viewContext() { return viewContext_; }
  const ManagedObjectContext& viewContext() const { return viewContext_; }

  // Loads every described store not loaded yet, calling completion once per description, in order,
  // on the calling thread: with nothing on success or the reason it failed. The view context works on
  // the first store that loads.
  using LoadCompletion =
      std::function<void(const PersistentStoreDescription&, const std::optional<StoreError>&)>;
  void loadPersistentStores(const LoadCompletion& completion);
  // Whether the store of that file is loaded.
  bool isLoaded(const std::filesystem::path& url) const;

 private:
  std::string name_;
  ManagedObjectModel model_;
  bool cloudMirrored_ = false;
  std::vector<PersistentStoreDescription> descriptions_;
  std::vector<std::unique_ptr<PersistentStore>> stores_;
  std::vector<std::filesystem::path> loadedURLs_;
  ManagedObjectContext viewContext_;
};

// A few lines that show how a container is set up, for tests and tools:
//   container "Pellory" plain | container "Pellory" mirrored to iCloud.app.pellory
//   store 0: SQLite Library/Application Support/Pellory.sqlite NSPersistentHistoryTrackingKey=true loaded
//   viewContext: automaticallyMergesChangesFromParent=true
//   mergePolicy=NSMergeByPropertyObjectTrumpMergePolicy queryGeneration=unpinned
// Store paths are shown relative to the data area.
std::string describeContainer(const PersistentContainer& container, const std::filesystem::path& dataArea);

}  // namespace pellory::storage
