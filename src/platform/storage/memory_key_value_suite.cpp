#include "platform/storage/memory_key_value_suite.h"

namespace pellory::storage {
namespace {

const base::Error kUnavailable{"app-group storage unavailable"};
const base::Error kWriteFailed{"app-group storage: cannot write: database or disk is full", true};

}  // namespace

base::Result<std::optional<StoredValue>> InMemoryKeyValueSuite::read(std::string_view key) const {
  std::lock_guard lock(mutex_);
  if (failing_) return kUnavailable;
  auto found = values_.find(key);
  if (found == values_.end()) return std::optional<StoredValue>();
  return std::optional<StoredValue>(found->second);
}

base::Status InMemoryKeyValueSuite::write(std::string_view key, const StoredValue& value) {
  std::lock_guard lock(mutex_);
  if (failing_) return kUnavailable;
  if (writeFails()) return kWriteFailed;
  values_.insert_or_assign(std::string(key), value);
  return base::Status::success();
}

base::Status InMemoryKeyValueSuite::writeTogether(std::span<const KeyedValue> values) {
  std::lock_guard lock(mutex_);
  if (failing_) return kUnavailable;
  if (writeFails()) return kWriteFailed;
  for (const KeyedValue& keyed : values) values_.insert_or_assign(std::string(keyed.key), keyed.value);
  return base::Status::success();
}

base::Status InMemoryKeyValueSuite::remove(std::string_view key) {
  std::lock_guard lock(mutex_);
  if (failing_) return kUnavailable;
  if (writeFails()) return kWriteFailed;
  if (auto found = values_.find(key); found != values_.end()) values_.erase(found);
  return base::Status::success();
}

base::Status InMemoryKeyValueSuite::update(std::string_view key, const Change& change) {
  std::lock_guard lock(mutex_);
  if (failing_) return kUnavailable;
  if (writeFails()) return kWriteFailed;
  auto found = values_.find(key);
  std::optional<StoredValue> current;
  if (found != values_.end()) current = found->second;
  if (std::optional<StoredValue> next = change(std::move(current)))
    values_.insert_or_assign(std::string(key), *next);
  return base::Status::success();
}

bool InMemoryKeyValueSuite::writeFails() {
  if (writesToFail_ == 0) return false;
  --writesToFail_;
  return true;
}

void InMemoryKeyValueSuite::failNextWrites(int count) {
  std::lock_guard lock(mutex_);
  writesToFail_ = count;
}

void InMemoryKeyValueSuite::setFailing(bool failing) {
  std::lock_guard lock(mutex_);
  failing_ = failing;
}

}  // namespace pellory::storage
