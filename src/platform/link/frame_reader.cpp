#include "platform/link/frame_reader.h"

#include <cstdint>

namespace pellory::link {
namespace {

constexpr std::size_t kHeaderSize = 4;

std::size_t declaredLength(std::string_view header) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < kHeaderSize; ++i) length = length << 8 | static_cast<std::uint8_t>(header[i]);
  return length;
}

}  // namespace

std::string encodeFrame(std::string_view payload) {
  const auto length = static_cast<std::uint32_t>(payload.size());
  std::string frame{static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                    static_cast<char>(length >> 8), static_cast<char>(length)};
  frame.append(payload);
  return frame;
}

bool FrameReader::feed(std::string_view bytes) {
  while (!overLimit_ && !bytes.empty()) {
    if (partial_.size() < kHeaderSize) {
      const std::size_t take = std::min(kHeaderSize - partial_.size(), bytes.size());
      partial_.append(bytes.substr(0, take));
      bytes.remove_prefix(take);
      if (partial_.size() < kHeaderSize) break;
      // Only the header is looked at before anything of the frame's body is kept.
      length_ = declaredLength(partial_);
      if (length_ > limit_) {
        overLimit_ = true;
        partial_.clear();
        ready_.clear();
        break;
      }
    }
    const std::size_t take = std::min(kHeaderSize + length_ - partial_.size(), bytes.size());
    partial_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (partial_.size() == kHeaderSize + length_) {
      ready_.push_back(partial_.substr(kHeaderSize));
      partial_.clear();
    }
  }
  return !overLimit_;
}

std::optional<std::string> FrameReader::next() {
  if (ready_.empty()) return std::nullopt;
  std::string frame = std::move(ready_.front());
  ready_.pop_front();
  return frame;
}

}  // namespace pellory::link
