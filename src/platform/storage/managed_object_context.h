#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/storage/managed_object.h"

namespace pellory::storage {

class PersistentStore;

// How a context resolves a conflict between its own changes and the store's.
enum class MergePolicy {
  error,                       // the save fails
  mergeByPropertyStoreTrump,   // per property, the store's value wins
  mergeByPropertyObjectTrump,  // per property, the in-memory value wins
  overwrite,                   // the in-memory object replaces the stored one
  rollback,                    // the stored object replaces the in-memory one
};
// The platform's name of the policy ("NSMergeByPropertyObjectTrumpMergePolicy", …).
std::string_view mergePolicyName(MergePolicy policy);

// A query generation a context can pin itself to; only "the current one" is offered.
struct QueryGenerationToken {
  static QueryGenerationToken current() { return {}; }
  bool operator==(const QueryGenerationToken&) const = default;
};

// A container's view context: its settings as the platform keeps them, and record access to the
// container's first loaded store. Changes are saved as they are made: each insert, update or removal
// is committed before it returns. By the platform's rules the view context belongs to the main queue;
// this stand-in also tolerates other threads.
class ManagedObjectContext {
 public:
  ManagedObjectContext() = default;
  ManagedObjectContext(const ManagedObjectContext&) = delete;
  ManagedObjectContext& operator=(const ManagedObjectContext&) = delete;

  bool automaticallyMergesChangesFromParent() const;
  void setAutomaticallyMergesChangesFromParent(bool merges);
  MergePolicy mergePolicy() const;
  void setMergePolicy(MergePolicy policy);

  // Pins the context to the store's current generation. Fails while no store is loaded, and then
  // leaves the context unpinned. With one context per container and every change saved at once, the
  // pinned generation is always the latest; the pin is kept for those who ask.
  base::Status setQueryGenerationFromToken(const QueryGenerationToken& token);
  std::optional<QueryGenerationToken> queryGenerationToken() const;

  // Record access; every call fails while no store is loaded.
  base::Result<ManagedObjectID> insert(const std::string& entityName, const AttributeValues& values);
  base::Result<std::vector<ManagedObject>> fetch(const FetchRequest& request) const;
  base::Result<std::vector<ManagedObjectID>> fetchObjectIDs(const FetchRequest& request) const;
  // The loaded store's identifier (see PersistentStore::identifier).
  base::Result<std::string> storeIdentifier() const;
  base::Result<ManagedObject> object(const ManagedObjectID& id) const;
  base::Status update(const ManagedObjectID& id, const AttributeValues& values);
  base::Status remove(const ManagedObjectID& id);
  // The store's recorded changes, oldest first ("insert GoalEntity p1"); empty without history tracking.
  base::Result<std::vector<std::string>> history() const;
  // Saves the changes `changes` makes through this context as one, with a receipt (see
  // PersistentStore::together): false when the receipt is held already and nothing was changed.
  base::Result<bool> saveTogether(const std::string& receipt, const std::function<base::Status()>& changes);
  // Saves the changes `changes` makes through this context as one (see PersistentStore::atomically).
  base::Status saveAtomically(const std::function<base::Status()>& changes);

 private:
  friend class PersistentContainer;
  void attach(PersistentStore* store);
  base::Result<PersistentStore*> store() const;

  mutable std::mutex mutex_;
  bool automaticallyMerges_ = false;
  MergePolicy mergePolicy_ = MergePolicy::error;
  std::optional<QueryGenerationToken> queryGeneration_;
  PersistentStore* store_ = nullptr;
};

}  // namespace pellory::storage
