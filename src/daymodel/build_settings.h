#pragma once

// Identifiers that the build gives every deliverable.
namespace pellory::daymodel::build {

inline constexpr const char* kAppGroupID = "group.app.pellory.shared";
inline constexpr const char* kCloudContainerID = "iCloud.app.pellory";

inline constexpr const char* kPhoneAppBundleID = "app.pellory";
inline constexpr const char* kPhoneWidgetExtensionBundleID = "app.pellory.PelloryWidgetExtension";
inline constexpr const char* kWatchAppBundleID = "app.pellory.watchkitapp";
inline constexpr const char* kWatchWidgetExtensionBundleID =
    "app.pellory.watchkitapp.PelloryWatchWidgetExtension";

}  // namespace pellory::daymodel::build
