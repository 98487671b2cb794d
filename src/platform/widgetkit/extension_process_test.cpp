#include "platform/widgetkit/extension_process.h"

#include <gtest/gtest.h>

namespace pellory::widgetkit {
namespace {

ExtensionEnvironment environmentWithBundle(std::string bundleID) {
  return ExtensionEnvironment::defaults(base::DeviceKind::Watch, std::move(bundleID));
}

TEST(ExtensionProcess, GivesTheDefaultsUntilItsHostConfiguresAnotherEnvironment) {
  ExtensionProcess unconfigured(base::DeviceKind::Watch, "defaults");
  EXPECT_EQ(unconfigured.environment().bundleID, "defaults");
  EXPECT_EQ(unconfigured.environment().device.kind(), base::DeviceKind::Watch);

  ExtensionProcess configured(base::DeviceKind::Watch, "defaults");
  configured.configure(environmentWithBundle("configured"));
  EXPECT_EQ(configured.environment().bundleID, "configured");
}

// Shared instances keep a reference to the environment they were made with: a configuration that
// comes after the first read must not replace it under them.
TEST(ExtensionProcess, AConfigurationAfterTheFirstReadIsIgnored) {
  ExtensionProcess process(base::DeviceKind::Watch, "defaults");
  const ExtensionEnvironment& first = process.environment();
  EXPECT_DEBUG_DEATH(process.configure(environmentWithBundle("late")), "before its first request");
  EXPECT_EQ(&process.environment(), &first);
  EXPECT_EQ(process.environment().bundleID, "defaults");
}

}  // namespace
}  // namespace pellory::widgetkit
