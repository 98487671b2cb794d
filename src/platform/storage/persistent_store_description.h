#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pellory {

// The store option that keeps a history of every change in the store.
inline constexpr const char* kPersistentHistoryTrackingKey = "NSPersistentHistoryTrackingKey";

// Where a mirrored store's records go in the cloud: a container identifier and the user's private
// database.
struct CloudKitContainerOptions {
  std::string containerIdentifier;
  bool operator==(const CloudKitContainerOptions&) const = default;
};

// How one store of a container is to be opened: its type, its file and its options.
struct PersistentStoreDescription {
  std::string type = "SQLite";
  std::filesystem::path url;
  std::map<std::string, bool> options;
  std::optional<CloudKitContainerOptions> cloudKitContainerOptions;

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
  bool operator==(const StoreError&) const = default;
};

}  // namespace pellory
