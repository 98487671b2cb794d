#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/byte_source.h"
#include "platform/base/result.h"
#include "platform/storage/device.h"

namespace pellory::storage {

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
  virtual base::Result<std::optional<StoredValue>> read(std::string_view key) const = 0;

  // Hands the value under the key to `use` a piece at a time, straight from where the suite keeps it:
  // `use` sees its kind and a source of its bytes, valid during the call only, and is not called when
  // the key is absent. For a reader of a large value that never needs it whole, such as a decoder.
  // `use` must not call the suite. Fails as read does, and when the bytes could not all be read.
  // The default hands out a copy made by read.
  using StreamUse = std::function<void(StoredValue::Kind kind, base::ByteSource& bytes)>;
  virtual base::Status stream(std::string_view key, const StreamUse& use) const;
  virtual base::Status write(std::string_view key, const StoredValue& value) = 0;
  virtual base::Status remove(std::string_view key) = 0;

  // Writes each value under its key in one step: a reader, in any process, and a writer killed midway see
  // all of them or none. A failure writes none.
  struct KeyedValue {
    std::string_view key;
    const StoredValue& value;
  };
  virtual base::Status writeTogether(std::span<const KeyedValue> values) = 0;

  // Atomic read–modify–write against every other writer of the suite, in any process: change is handed
  // the current value and returns the value to store, or nothing to leave the suite untouched.
  using Change = std::function<std::optional<StoredValue>(std::optional<StoredValue> current)>;
  virtual base::Status update(std::string_view key, const Change& change) = 0;

  // The current value as a piecewise change sees it: its kind and a source of its bytes, valid during
  // the change only.
  struct ValueBeingRead {
    StoredValue::Kind kind;
    base::ByteSource& bytes;
  };
  // A value to store that is written a piece at a time: its kind, its size in bytes, and what writes
  // exactly that many bytes, in order, to the stream it is handed.
  struct PiecewiseValue {
    StoredValue::Kind kind = StoredValue::Kind::Data;
    std::size_t size = 0;
    std::function<void(std::ostream& out)> write;
  };
  // As update, for a value too large to be held whole twice over: the current value is read from where
  // the suite keeps it while `change` runs, and the new one is written into its place as it is made.
  // Fails and leaves the value as it was when the current value could not all be read, when the new
  // value's bytes are not as many as its size says, or when it cannot be written. The default goes
  // through update with copies.
  using PiecewiseChange = std::function<std::optional<PiecewiseValue>(std::optional<ValueBeingRead> current)>;
  virtual base::Status updatePiecewise(std::string_view key, const PiecewiseChange& change);

  // As writeTogether, with one more value, written a piece at a time as it is made in the same step: a
  // value too large to be held whole, kept together with the small values that go with it. It is written
  // first, so a small value under the same key replaces it. Fails and writes none when the large value's
  // bytes are not as many as its size says. The default makes the large value whole first.
  struct KeyedPiecewiseValue {
    std::string_view key;
    const PiecewiseValue& value;
  };
  virtual base::Status writeTogetherPiecewise(const KeyedPiecewiseValue& large,
                                              std::span<const KeyedValue> values);
};

enum class SuiteOpening {
  CreateWhenMissing,  // writers: the suite and its folders are made on first use
  ExistingOnly,       // readers: a suite that was never written opens as none and nothing is created
};

// Opens the suite named by the app-group identifier on the device: one SQLite file in
// <device>/AppGroups/<group id>/, folders and file readable by the owner only. A reader's opening
// (ExistingOnly) of a suite that was never written gives a null suite: nothing is stored, which is not
// a failure. Fails with an error when the identifier is not a plain folder name (a separator or ".."),
// when the file cannot be opened or made (a file made for it is taken away again), or is not a suite.
base::Result<std::unique_ptr<KeyValueSuite>> openAppGroupSuite(
    const Device& device, const std::string& groupID, SuiteOpening opening = SuiteOpening::CreateWhenMissing);

// The bytes of a binary value under the key; nothing when the suite fails, the key is absent or the
// value is text.
std::optional<std::string> readData(const KeyValueSuite& suite, std::string_view key);

}  // namespace pellory::storage
