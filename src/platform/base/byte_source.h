#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>

namespace pellory::base {

// Bytes handed out a piece at a time, for a reader that never needs them whole in memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // How many bytes there are in all.
  virtual std::size_t size() const = 0;
  // Copies the next bytes into `out`, as many as fit and are left, and says how many; 0 once all were
  // handed out, or from a source that failed (its owner says why).
  virtual std::size_t read(std::span<char> out) = 0;
};

// The bytes of a view, which must outlive the source, at most `piece` bytes a read (a reader's test
// can have pieces end anywhere).
class ViewByteSource final : public ByteSource {
 public:
  explicit ViewByteSource(std::string_view bytes, std::size_t piece = std::numeric_limits<std::size_t>::max())
      : bytes_(bytes), piece_(piece) {}
  std::size_t size() const override { return bytes_.size(); }
  std::size_t read(std::span<char> out) override {
    const std::size_t count = std::min({out.size(), piece_, bytes_.size() - next_});
    if (count > 0) std::memcpy(out.data(), bytes_.data() + next_, count);
    next_ += count;
    return count;
  }

 private:
  std::string_view bytes_;
  std::size_t piece_;
  std::size_t next_ = 0;
};

}  // namespace pellory::base
