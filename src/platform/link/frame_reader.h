#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace pellory::link {

// The socket's framing: a 4-byte big-endian length, then that many bytes (a binary property list).
std::string encodeFrame(std::string_view payload);

// Cuts a byte stream into frames as it arrives. A length over the limit stops the reader for good before
// any of that frame's bytes are kept, so a peer cannot make it allocate more than the limit.
class FrameReader {
 public:
  explicit FrameReader(std::size_t limit) : limit_(limit) {}

  // Takes more bytes; returns false once the stream declared a frame over the limit.
  bool feed(std::string_view bytes);
  // The next whole frame, if one has arrived.
  std::optional<std::string> next();
  bool overLimit() const { return overLimit_; }
  // Whether a frame has begun and not yet ended (a stream that closes now was cut short).
  bool midFrame() const { return !partial_.empty(); }

 private:
  std::size_t limit_;
  std::string partial_;  // the frame being received, header included
  std::size_t length_ = 0;
  std::deque<std::string> ready_;
  bool overLimit_ = false;
};

}  // namespace pellory::link
