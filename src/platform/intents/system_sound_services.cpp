#include "platform/intents/system_sound_services.h"

namespace pellory::intents {

std::string describeAlertSound(SystemSoundID sound) {
  switch (sound) {
    case kPeekSoundID:
      return "tap";
    case 1520:
      return "strong tap";
    case 1521:
      return "tap tap tap";
    default:
      return "sound " + std::to_string(sound);
  }
}

std::string playedSoundLine(SystemSoundID sound) {
  std::string line = "sound " + std::to_string(sound) + " played";
  if (const std::string felt = describeAlertSound(sound); felt != "sound " + std::to_string(sound)) {
    line += " (" + felt + ")";
  }
  return line;
}

void HostSoundServices::playAlertSound(SystemSoundID sound) {
  const std::lock_guard lock(mutex_);
  played_.push_back(sound);
  if (show_ != nullptr) *show_ << playedSoundLine(sound) << std::endl;
}

std::vector<SystemSoundID> HostSoundServices::played() const {
  const std::lock_guard lock(mutex_);
  return played_;
}

}  // namespace pellory::intents
