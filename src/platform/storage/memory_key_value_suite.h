#pragma once

#include <map>
#include <mutex>
#include <string>

#include "platform/storage/key_value_suite.h"

namespace pellory::storage {

// A key–value suite held in memory, for tests of the suite's callers. It can be told to fail, as a
// suite that cannot be opened or written would. Safe to use from several threads.
class InMemoryKeyValueSuite final : public KeyValueSuite {
 public:
  base::Result<std::optional<StoredValue>> read(std::string_view key) const override;
  base::Status write(std::string_view key, const StoredValue& value) override;
  base::Status writeTogether(std::span<const KeyedValue> values) override;
  base::Status remove(std::string_view key) override;
  base::Status update(std::string_view key, const Change& change) override;

  // While failing, every operation returns an error and changes nothing.
  void setFailing(bool failing);
  // The next count writes, removals and updates fail and change nothing, as on a full disk; reads go on.
  void failNextWrites(int count);

 private:
  // Whether the write about to be made fails; uses up one of the failures asked for.
  bool writeFails();

  mutable std::mutex mutex_;
  std::map<std::string, StoredValue, std::less<>> values_;
  bool failing_ = false;
  int writesToFail_ = 0;
};

}  // namespace pellory::storage
