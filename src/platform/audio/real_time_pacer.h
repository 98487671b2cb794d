#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>

namespace pellory::audio {

// Holds a capture thread back until the frames it has delivered are due in real time, as a microphone
// would; wakes early when a stop is requested.
class RealTimePacer {
 public:
  void restart() { start_ = std::chrono::steady_clock::now(); }
  // Waits until `frames` frames at `sampleRate` have played since restart; false when stopped meanwhile.
  bool waitUntilPlayed(std::uint64_t frames, double sampleRate, std::stop_token stop) {
    const auto due = start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(static_cast<double>(frames) / sampleRate));
    std::unique_lock lock(mutex_);
    wake_.wait_until(lock, stop, due, [] { return false; });
    return !stop.stop_requested();
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::mutex mutex_;
  std::condition_variable_any wake_;
};

}  // namespace pellory::audio
