#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/storage/device.h"

namespace pellory {

// A value in a key–value suite. Binary data and text are distinct kinds, as on the platform.
struct StoredValue {
  enum class Kind { Data, Text };
  Kind kind = Kind::Data;
  std::string bytes;

  static StoredValue data(std::string bytes) { return {Kind::Data, std::move(bytes)}; }
  static StoredValue text(std::string text) { return {Kind::Text, std::move(text)}; }
  bool operator==(const StoredValue&) const = default;
};

// An app group's key–value suite, shared by the processes of one device. Every write replaces a value
// whole and atomically: a reader never sees half a value, even when a writer is killed mid-write.
// Safe to use from several threads and several processes at once.
class KeyValueSuite {
 public:
  virtual ~KeyValueSuite() = default;

  // The value under the key, nothing when absent, or an error when the suite cannot be read.
  virtual Result<std::optional<StoredValue>> read(std::string_view key) const = 0;
  virtual Status write(std::string_view key, const StoredValue& value) = 0;
  virtual Status remove(std::string_view key) = 0;

  // Atomic read–modify–write against every other writer of the suite, in any process: change receives
  // the current value and returns the value to store, or nothing to leave the suite untouched.
  using Change = std::function<std::optional<StoredValue>(const std::optional<StoredValue>& current)>;
  virtual Status update(std::string_view key, const Change& change) = 0;
};

// Opens (creating when needed) the suite named by the app-group identifier on the device.
Result<std::unique_ptr<KeyValueSuite>> openAppGroupSuite(const Device& device, const std::string& groupID);

// The bytes of a binary value under the key; nothing when the suite fails, the key is absent or the
// value is text.
std::optional<std::string> readData(const KeyValueSuite& suite, std::string_view key);

}  // namespace pellory
