#include "platform/storage/ubiquity_identity.h"

namespace pellory::storage {

std::optional<UbiquityIdentityToken> ubiquityIdentityToken(const Device& device) {
  const base::Result<DeviceSettings> settings = device.loadSettings();
  if (!settings || !settings->cloudAccount) return std::nullopt;
  // One account per simulated device: the token only has to be stable and opaque.
  return UbiquityIdentityToken{"cloud-account:" + device.root().filename().string()};
}

}  // namespace pellory::storage
