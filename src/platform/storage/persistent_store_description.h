#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pellory::storage {

// The store option that keeps a history of every change in the store.
inline constexpr const char* kPersistentHistoryTrackingKey = "NSPersistentHistoryTrackingKey";

// Where a mirrored store's records go in the cloud: a container identifier and the user's private
// database.
struct CloudKitContainerOptions {
  std::string containerIdentifier;
  bool operator==(const CloudKitContainerOptions&) const = default;
};

// Whether loading a store may make it.
enum class StoreOpening {
  CreateWhenMissing,  // a missing or empty file becomes a new, empty store
  ExistingOnly,       // only a store this program made is loaded; nothing is created (isNoStore below)
};

// How many receipts (see PersistentStore::together) a store keeps: the newest ones. A repeat of a
// receipt older than that is no longer known as one; a sender resends only what it has not heard
// acknowledged, which is always among the newest.
inline constexpr std::size_t kRememberedReceipts = 10'000;

// How one store of a container is to be opened: its type, its file and its options.
struct PersistentStoreDescription {
  std::string type = "SQLite";
  std::filesystem::path url;
  std::map<std::string, bool> options;
  std::optional<CloudKitContainerOptions> cloudKitContainerOptions;
  StoreOpening opening = StoreOpening::CreateWhenMissing;
  std::size_t rememberedReceipts = kRememberedReceipts;

  void setOption(bool value, const std::string& key) { options[key] = value; }
  // The option's value; false when unset.
  bool option(const std::string& key) const {
    const auto found = options.find(key);
    return found != options.end() && found->second;
  }
  bool operator==(const PersistentStoreDescription&) const = default;
};

// Why a store could not be loaded, in the platform's shape: a domain, a code, a reason and a user-info
// dictionary (in key order).
struct StoreError {
  std::string domain;
  int code = 0;
  std::string reason;
  std::vector<std::pair<std::string, std::string>> userInfo;

  // `Error Domain=NSCocoaErrorDomain Code=134100 "<reason>"`.
  std::string description() const;
  // `["key": "value", …]`, or `[:]` when empty.
  std::string userInfoDescription() const;
  // Whether the error says that the file holds no store this program made: it is missing, empty, or
  // another kind of database (an ExistingOnly opening's refusal). Its user info's "reason" says which.
  bool isNoStore() const;
  // Whether SQLite found the file damaged or not a database at all: no opening of it will succeed.
  bool isDamagedDatabase() const;
  bool operator==(const StoreError&) const = default;
};

}  // namespace pellory::storage
