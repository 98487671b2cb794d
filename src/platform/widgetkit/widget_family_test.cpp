#include "platform/widgetkit/widget_family.h"

#include <gtest/gtest.h>

#include "platform/widgetkit/timeline_provider_context.h"
#include "platform/widgetkit/widget_rendering_mode.h"

namespace pellory::widgetkit {
namespace {

TEST(WidgetFamily, EveryFamilyRoundTripsThroughItsName) {
  for (WidgetFamily family : kAllWidgetFamilies) {
    EXPECT_EQ(widgetFamilyNamed(widgetFamilyName(family)), family) << widgetFamilyName(family);
  }
  for (const char* unknown : {"", "small", "SystemSmall", "systemSmall "}) {
    EXPECT_FALSE(widgetFamilyNamed(unknown).has_value()) << '"' << unknown << '"';
  }
}

TEST(WidgetFamily, PhoneSizesAreThoseOfTheLargestPhoneClass) {
  const struct {
    WidgetFamily family;
    Size size;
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

TEST(WidgetRenderingMode, NamesRoundTripAndUnknownNamesAreRefused) {
  for (WidgetRenderingMode mode :
       {WidgetRenderingMode::fullColor, WidgetRenderingMode::accented, WidgetRenderingMode::vibrant}) {
    EXPECT_EQ(widgetRenderingModeNamed(widgetRenderingModeName(mode)), mode);
  }
  EXPECT_FALSE(widgetRenderingModeNamed("full").has_value());
}

}  // namespace
}  // namespace pellory::widgetkit
