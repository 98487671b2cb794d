#include "platform/storage/ubiquity_identity.h"

namespace pellory {

std::optional<UbiquityIdentityToken> ubiquityIdentityToken(const Device& device) {
  const Result<DeviceSettings> settings = device.loadSettings();
  if (!settings || !settings->cloudAccount) return std::nullopt;
  // One account per simulated device: the token only has to be stable and opaque.
  return UbiquityIdentityToken{"cloud-account:" + device.root().filename().string()};
}

}  // namespace pellory
