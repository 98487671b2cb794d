#pragma once

#include <optional>
#include <string>

#include "platform/storage/device.h"

namespace pellory::storage {

// The opaque identity of the cloud account the device is signed in to.
struct UbiquityIdentityToken {
  std::string opaque;
  bool operator==(const UbiquityIdentityToken&) const = default;
};

// The file manager's current cloud identity token: present exactly when the device's settings say a
// cloud account is signed in. Settings that cannot be read count as signed out. Safe from any thread.
std::optional<UbiquityIdentityToken> ubiquityIdentityToken(const Device& device);

}  // namespace pellory::storage
