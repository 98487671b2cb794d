#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "platform/base/result.h"
#include "platform/storage/managed_object.h"
#include "platform/storage/managed_object_model.h"
#include "platform/storage/persistent_store_description.h"

struct sqlite3;

namespace pellory::storage {

// Moves a store's file, with its journal files, to "<file>.damaged" (or "<file>.damaged-N" when that is
// taken), so that a new store can be made in its place while the old one is kept to be looked at; returns
// where it went.
base::Result<std::filesystem::path> setAsideStoreFiles(const std::filesystem::path& file);

// One loaded SQLite store of a model. Each entity is a table whose columns are its attributes; a
// metadata table keeps the model's version hash and the store's identifier, and with history tracking
// on, a history table keeps one row per change. Every operation is its own transaction, committed
// before it returns. Safe to use from several threads and processes at once.
class PersistentStore {
 public:
  // Opens the store of the description, creating its file, folders and tables when absent (unless the
  // description's opening is ExistingOnly). Fails, leaving nothing it made behind, when the file cannot
  // be opened as a store or was created by another model; with ExistingOnly also when the file is
  // missing, empty or not a store this program made (StoreError::isNoStore), changing nothing.
  static std::variant<std::unique_ptr<PersistentStore>, StoreError> open(
      const PersistentStoreDescription& description, const ManagedObjectModel& model);
  ~PersistentStore();
  PersistentStore(const PersistentStore&) = delete;
  PersistentStore& operator=(const PersistentStore&) = delete;

  // Inserts an object of the entity with the given values (nil for the others). Fails on an unknown
  // entity or attribute, a value that does not fit its attribute's type, or a storage error.
  base::Result<ManagedObjectID> insert(const std::string& entityName, const AttributeValues& values);
  base::Result<std::vector<ManagedObject>> fetch(const FetchRequest& request) const;
  // The identities of the objects fetch would read, without their values.
  base::Result<std::vector<ManagedObjectID>> fetchObjectIDs(const FetchRequest& request) const;
  // The store's identifier, made with the store and kept in its file: the host of its objects'
  // identities ("x-coredata://<identifier>/…").
  const std::string& identifier() const { return storeID_; }
  // The object of that identity; an error when the store holds none.
  base::Result<ManagedObject> object(const ManagedObjectID& id) const;
  // Replaces the given attributes' values and keeps the others.
  base::Status update(const ManagedObjectID& id, const AttributeValues& values);
  base::Status remove(const ManagedObjectID& id);
  // The changes recorded with history tracking on, oldest first: "insert GoalEntity p1".
  base::Result<std::vector<std::string>> history() const;
  // Runs `changes` (this store's operations, on this thread) as one transaction: everything they did is
  // saved, or, when a change or the save fails, nothing (the error says why). A process killed at any
  // point leaves all or nothing.
  base::Status atomically(const std::function<base::Status()>& changes);
  // As atomically, together with a receipt:
  // a text naming where the changes came from. Returns false, changing nothing, when the store already
  // holds that receipt; true when the changes and the receipt were saved; an error (nothing saved) when
  // a change or the save failed. A process killed at any point leaves both or neither. The store keeps
  // the description's rememberedReceipts newest receipts; an older one counts as new again.
  base::Result<bool> together(const std::string& receipt, const std::function<base::Status()>& changes);

 private:
  struct ParsedID {
    const EntityDescription* entity;
    long long key;
  };
  PersistentStore(sqlite3* db, const ManagedObjectModel& model, std::string storeID, bool mirrored,
                  bool history, std::size_t rememberedReceipts);
  base::Result<ParsedID> parse(const ManagedObjectID& id) const;
  base::Result<std::vector<ManagedObject>> select(const EntityDescription& entity,
                                                  const long long* key) const;
  base::Status check(const EntityDescription& entity, const AttributeValues& values) const;
  // Adds a history row inside the caller's transaction when history tracking is on.
  base::Status recordChange(const std::string& entityName, long long key, const char* change);

  sqlite3* db_;
  ManagedObjectModel model_;
  std::string storeID_;
  bool mirrored_;
  bool history_;
  std::size_t rememberedReceipts_;
  mutable std::recursive_mutex mutex_;  // recursive: operations run inside atomically()
};

}  // namespace pellory::storage
