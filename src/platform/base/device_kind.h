#pragma once

namespace pellory::base {

// The kind of device a process runs on: it names the device's folder and picks the sizes of the
// system's text styles.
enum class DeviceKind : unsigned char { Phone, Watch };

}  // namespace pellory::base
