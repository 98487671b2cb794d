#include "platform/storage/managed_object_context.h"

#include <array>
#include <utility>

#include "platform/storage/persistent_store.h"

namespace pellory::storage {
namespace {

constexpr std::array<std::pair<MergePolicy, std::string_view>, 5> kPolicyNames = {{
    {MergePolicy::error, "NSErrorMergePolicy"},
    {MergePolicy::mergeByPropertyStoreTrump, "NSMergeByPropertyStoreTrumpMergePolicy"},
    {MergePolicy::mergeByPropertyObjectTrump, "NSMergeByPropertyObjectTrumpMergePolicy"},
    {MergePolicy::overwrite, "NSOverwriteMergePolicy"},
    {MergePolicy::rollback, "NSRollbackMergePolicy"},
}};

}  // namespace

std::string_view mergePolicyName(MergePolicy policy) {
  for (const auto& [each, name] : kPolicyNames) {
    if (each == policy) return name;
  }
  return "?";
}

bool ManagedObjectContext::automaticallyMergesChangesFromParent() const {
  const std::lock_guard lock(mutex_);
  return automaticallyMerges_;
}

void ManagedObjectContext::setAutomaticallyMergesChangesFromParent(bool merges) {
  const std::lock_guard lock(mutex_);
  automaticallyMerges_ = merges;
}

MergePolicy ManagedObjectContext::mergePolicy() const {
  const std::lock_guard lock(mutex_);
  return mergePolicy_;
}

void ManagedObjectContext::setMergePolicy(MergePolicy policy) {
  const std::lock_guard lock(mutex_);
  mergePolicy_ = policy;
}

base::Status ManagedObjectContext::setQueryGenerationFromToken(const QueryGenerationToken& token) {
  const std::lock_guard lock(mutex_);
  if (store_ == nullptr) {
    return base::Error{"cannot pin the query generation: the context has no loaded persistent store"};
  }
  queryGeneration_ = token;
  return base::Status::success();
}

std::optional<QueryGenerationToken> ManagedObjectContext::queryGenerationToken() const {
  const std::lock_guard lock(mutex_);
  return queryGeneration_;
}

void ManagedObjectContext::attach(PersistentStore* store) {
  const std::lock_guard lock(mutex_);
  if (store_ == nullptr) store_ = store;
}

base::Result<PersistentStore*> ManagedObjectContext::store() const {
  const std::lock_guard lock(mutex_);
  if (store_ == nullptr) return base::Error{"the context has no loaded persistent store"};
  return store_;
}

base::Result<ManagedObjectID> ManagedObjectContext::insert(const std::string& entityName,
                                                           const AttributeValues& values) {
  base::Result<PersistentStore*> loaded = store();
  if (!loaded) return loaded.error();
  return (*loaded)->insert(entityName, values);
}

base::Result<std::vector<ManagedObject>> ManagedObjectContext::fetch(const FetchRequest& request) const {
  base::Result<PersistentStore*> loaded = store();
  if (!loaded) return loaded.error();
  return (*loaded)->fetch(request);
}

base::Result<std::vector<ManagedObjectID>> ManagedObjectContext::fetchObjectIDs(
    const FetchRequest& request) const {
  base::Result<PersistentStore*> loaded = store();
  if (!loaded) return loaded.error();
  return (*loaded)->fetchObjectIDs(request);
}

base::Result<std::string> ManagedObjectContext::storeIdentifier() const {
  base::Result<PersistentStore*> loaded = store();
  if (!loaded) return loaded.error();
  return (*loaded)->identifier();
}

base::Result<ManagedObject> ManagedObjectContext::object(const ManagedObjectID& id) const {
  base::Result<PersistentStore*> loaded = store();
  if (!loaded) return loaded.error();
  return (*loaded)->object(id);
}

base::Result<bool> ManagedObjectContext::saveTogether(const std::string& receipt,
                                                      const std::function<base::Status()>& changes) {
  base::Result<PersistentStore*> loaded = store();
  if (!loaded) return loaded.error();
  return (*loaded)->together(receipt, changes);
}

base::Status ManagedObjectContext::saveAtomically(const std::function<base::Status()>& changes) {
  base::Result<PersistentStore*> loaded = store();
  if (!loaded) return loaded.error();
  return (*loaded)->atomically(changes);
}

base::Status ManagedObjectContext::update(const ManagedObjectID& id, const AttributeValues& values) {
  base::Result<PersistentStore*> loaded = store();
  if (!loaded) return loaded.error();
  return (*loaded)->update(id, values);
}

base::Status ManagedObjectContext::remove(const ManagedObjectID& id) {
  base::Result<PersistentStore*> loaded = store();
  if (!loaded) return loaded.error();
  return (*loaded)->remove(id);
}

base::Result<std::vector<std::string>> ManagedObjectContext::history() const {
  base::Result<PersistentStore*> loaded = store();
  if (!loaded) return loaded.error();
  return (*loaded)->history();
}

}  // namespace pellory::storage
