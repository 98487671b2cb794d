#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/base/device_kind.h"
#include "platform/base/result.h"

namespace pellory::storage {

// The optional settings of a simulated device (<device>/settings.json); every member has a default.
struct DeviceSettings {
  bool cloudAccount = false;                 // "cloudAccount": signed in to the cloud or not
  std::string platformVersion = "18.0";      // "platformVersion": the phone's or watch's OS version
  std::string appearance = "light";          // "appearance": "light" | "dark"
  std::string renderingMode = "fullColor";   // "renderingMode": "fullColor" | "accented" | "vibrant"
  std::string recordPermission = "granted";  // "recordPermission": "granted" | "denied" | "undetermined"

  bool operator==(const DeviceSettings&) const = default;
};

// A simulated device: a folder holding its settings, app groups, per-process data areas and
// widget-centre generations.
//   <device>/settings.json  <device>/AppGroups/<group id>/  <device>/Containers/<bundle id>/
//   <device>/WidgetCenter/
class Device {
 public:
  Device(base::DeviceKind kind, std::filesystem::path root);

  // The phone or the watch of the couple kept under dataDir (dataDir/phone, dataDir/watch), with the
  // links in dataDir's own path resolved.
  static Device inDataDir(base::DeviceKind kind, const std::filesystem::path& dataDir);
  // $XDG_DATA_HOME/pellory/devices, or ~/.local/share/pellory/devices: a folder of the devices' own,
  // apart from anything else kept in $XDG_DATA_HOME/pellory.
  static std::filesystem::path defaultDataDir();

  base::DeviceKind kind() const { return kind_; }
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path appGroupFolder(const std::string& groupID) const;
  std::filesystem::path containerFolder(const std::string& bundleID) const;
  std::filesystem::path widgetCenterFolder() const;

  // settings.json, or the defaults when the file is absent; an error when it is present but unreadable.
  base::Result<DeviceSettings> loadSettings() const;
  base::Status saveSettings(const DeviceSettings& settings) const;

 private:
  base::DeviceKind kind_;
  std::filesystem::path root_;
};

}  // namespace pellory::storage
