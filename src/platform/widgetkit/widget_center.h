#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/base/result.h"

namespace pellory::widgetkit {

// The device's widget centre: the channel through which a process asks every widget host of the device
// to redraw. Each request raises the device's reload generation (a number kept under
// <device>/WidgetCenter/), which hosts watch; a host that sees it grow asks its providers for fresh
// timelines. Safe to use from any thread and any number of processes at once: no request is lost.
class WidgetCenter {
 public:
  // folder: the device's widget-centre folder (Device::widgetCenterFolder()); created when needed.
  explicit WidgetCenter(std::filesystem::path folder);

  // Asks for fresh timelines of every widget kind of every app. Returns the new generation, or an error
  // when the folder cannot be written (callers on the platform never see one and may drop it). A
  // generation file that holds no number is replaced by generation 1, so that reloads go on, and the
  // error says so although the reload went out.
  base::Result<std::uint64_t> reloadAllTimelines() const;

  // The generation reached so far: 0 before the first request, or an error when it cannot be read.
  base::Result<std::uint64_t> reloadGeneration() const;

 private:
  std::filesystem::path folder_;
};

}  // namespace pellory::widgetkit
