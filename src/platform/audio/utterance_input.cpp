#include "platform/audio/utterance_input.h"

#include <algorithm>

namespace pellory::audio {

void UtteranceInput::say(const std::vector<float>& samples) {
  {
    std::lock_guard lock(mutex_);
    pending_.insert(pending_.end(), samples.begin(), samples.end());
    if (!samples.empty()) heardAll_ = false;
  }
  said_.notify_all();
}

bool UtteranceInput::heardAll() const {
  std::lock_guard lock(mutex_);
  return heardAll_;
}

std::optional<AudioError> UtteranceInput::open() {
  std::lock_guard lock(mutex_);
  delivered_ = 0;
  pacer_.restart();
  return std::nullopt;
}

bool UtteranceInput::read(PCMBuffer& buffer, std::stop_token stop) {
  std::unique_lock lock(mutex_);
  // The engine is back: it has done with the buffer before.
  if (pending_.empty()) heardAll_ = true;
  if (pacing_ == Pacing::atOnce && !said_.wait(lock, stop, [this] { return !pending_.empty(); }))
    return false;
  if (stop.stop_requested()) return false;
  std::span<float> plane = buffer.channel(0);
  const std::size_t spoken = std::min<std::size_t>(pending_.size(), buffer.frameCapacity());
  std::copy_n(pending_.begin(), spoken, plane.begin());
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(spoken));
  // Real time goes on between utterances: the rest of the buffer is silence.
  const std::size_t frames = pacing_ == Pacing::realTime ? buffer.frameCapacity() : spoken;
  std::fill(plane.begin() + static_cast<std::ptrdiff_t>(spoken),
            plane.begin() + static_cast<std::ptrdiff_t>(frames), 0.0f);
  buffer.setFrameLength(static_cast<std::uint32_t>(frames));
  delivered_ += frames;
  const std::uint64_t delivered = delivered_;
  lock.unlock();
  return pacing_ == Pacing::atOnce || pacer_.waitUntilPlayed(delivered, kSampleRate, stop);
}

}  // namespace pellory::audio
