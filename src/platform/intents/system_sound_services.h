#pragma once

#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace pellory::intents {

using SystemSoundID = std::uint32_t;

// The alert sound that phones play as one short, light haptic tap.
inline constexpr SystemSoundID kPeekSoundID = 1519;

// The system's sound services: plays short alert sounds (on phones some of them are haptic only).
// Playing has no result and cannot fail from the caller's side. Safe to call from any thread.
class SystemSoundServices {
 public:
  virtual ~SystemSoundServices() = default;
  virtual void playAlertSound(SystemSoundID sound) = 0;
};

// What a sound is felt or heard as: "tap" for 1519, "strong tap" for 1520, "tap tap tap" for 1521,
// "sound <id>" for any other identifier.
std::string describeAlertSound(SystemSoundID sound);

// The line a host shows for a sound played: "sound 1519 played (tap)"; "sound 1000 played" for an
// identifier with no description.
std::string playedSoundLine(SystemSoundID sound);

// The sound services of a host on Linux, which has no haptic motor: every sound played is recorded and,
// when the host has somewhere to show it (a terminal's standard error), written there as a line
// (playedSoundLine: "sound 1519 played (tap)").
class HostSoundServices final : public SystemSoundServices {
 public:
  // show: where each sound is written as a line, or nullptr to only record.
  explicit HostSoundServices(std::ostream* show = nullptr) : show_(show) {}

  void playAlertSound(SystemSoundID sound) override;
  // The identifiers played so far, in order.
  std::vector<SystemSoundID> played() const;

 private:
  std::ostream* show_;
  mutable std::mutex mutex_;
  std::vector<SystemSoundID> played_;
};

}  // namespace pellory::intents
