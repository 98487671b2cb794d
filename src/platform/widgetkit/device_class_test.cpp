#include "platform/widgetkit/device_class.h"

#include <gtest/gtest.h>

#include "platform/widgetkit/timeline_provider_context.h"

namespace pellory::widgetkit {
namespace {

TEST(DeviceClass, PhoneSizesAreThoseOfTheLargestPhoneClass) {
  const struct {
    base::WidgetFamily family;
    ui::Size size;
  } cases[] = {
      {base::WidgetFamily::systemSmall, {170, 170}},
      {base::WidgetFamily::systemMedium, {364, 170}},
      {base::WidgetFamily::systemLarge, {364, 382}},
      {base::WidgetFamily::accessoryCircular, {76, 76}},
      {base::WidgetFamily::accessoryRectangular, {172, 76}},
      {base::WidgetFamily::accessoryInline, {257, 26}},
      {base::WidgetFamily::systemExtraLarge, {0, 0}},
      {base::WidgetFamily::accessoryCorner, {0, 0}},
  };
  for (const auto& [family, size] : cases) {
    EXPECT_EQ(TimelineProviderContext::onPhone(family, false).displaySize, size)
        << base::widgetFamilyName(family);
  }
}

}  // namespace
}  // namespace pellory::widgetkit
