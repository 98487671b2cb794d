#include "platform/widgetkit/device_class.h"

#include <gtest/gtest.h>

#include "platform/widgetkit/timeline_provider_context.h"

namespace pellory::widgetkit {
namespace {

TEST(DeviceClass, PhoneSizesAreThoseOfTheLargestPhoneClass) {
  const struct {
    WidgetFamily family;
    ui::Size size;
  } cases[] = {
      {WidgetFamily::systemSmall, {170, 170}},         {WidgetFamily::systemMedium, {364, 170}},
      {WidgetFamily::systemLarge, {364, 382}},         {WidgetFamily::accessoryCircular, {76, 76}},
      {WidgetFamily::accessoryRectangular, {172, 76}}, {WidgetFamily::accessoryInline, {257, 26}},
      {WidgetFamily::systemExtraLarge, {0, 0}},        {WidgetFamily::accessoryCorner, {0, 0}},
  };
  for (const auto& [family, size] : cases) {
    EXPECT_EQ(TimelineProviderContext::onPhone(family, false).displaySize, size) << widgetFamilyName(family);
  }
}

}  // namespace
}  // namespace pellory::widgetkit
