#include "platform/storage/managed_object_context.h"

#include <array>
#include <utility>

#include "platform/storage/persistent_store.h"

namespace pellory {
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

Status ManagedObjectContext::setQueryGenerationFromToken(const QueryGenerationToken& token) {
  const std::lock_guard lock(mutex_);
  if (store_ == nullptr) {
    return Error{"cannot pin the query generation: the context has no loaded persistent store"};
  }
  queryGeneration_ = token;
  return Status::success();
}

std::optional<QueryGenerationToken> ManagedObjectContext::queryGenerationToken() const {
  const std::lock_guard lock(mutex_);
  return queryGeneration_;
}

void ManagedObjectContext::attach(PersistentStore* store) {
  const std::lock_guard lock(mutex_);
  if (store_ == nullptr) store_ = store;
}

Result<PersistentStore*> ManagedObjectContext::store() const {
  const std::lock_guard lock(mutex_);
  if (store_ == nullptr) return Error{"the context has no loaded persistent store"};
  return store_;
}

Result<ManagedObjectID> ManagedObjectContext::insert(const std::string& entityName,
                                                     const AttributeValues& values) {
  Result<PersistentStore*> loaded = store();
  if (!loaded) return loaded.error();
  return (*loaded)->insert(entityName, values);
}

Result<std::vector<ManagedObject>> ManagedObjectContext::fetch(const FetchRequest& request) const {
  Result<PersistentStore*> loaded = store();
  if (!loaded) return loaded.error();
  return (*loaded)->fetch(request);
}

Result<ManagedObject> ManagedObjectContext::object(const ManagedObjectID& id) const {
  Result<PersistentStore*> loaded = store();
  if (!loaded) return loaded.error();
  return (*loaded)->object(id);
}

Result<bool> ManagedObjectContext::saveTogether(const std::string& receipt,
                                                const std::function<Status()>& changes) {
  Result<PersistentStore*> loaded = store();
  if (!loaded) return loaded.error();
  return (*loaded)->together(receipt, changes);
}

Status ManagedObjectContext::update(const ManagedObjectID& id, const AttributeValues& values) {
  Result<PersistentStore*> loaded = store();
  if (!loaded) return loaded.error();
  return (*loaded)->update(id, values);
}

Status ManagedObjectContext::remove(const ManagedObjectID& id) {
  Result<PersistentStore*> loaded = store();
  if (!loaded) return loaded.error();
  return (*loaded)->remove(id);
}

Result<std::vector<std::string>> ManagedObjectContext::history() const {
  Result<PersistentStore*> loaded = store();
  if (!loaded) return loaded.error();
  return (*loaded)->history();
}

}  // namespace pellory
