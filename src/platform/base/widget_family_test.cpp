#include "platform/base/widget_family.h"

#include <gtest/gtest.h>

#include "platform/base/widget_rendering_mode.h"

namespace pellory::base {
namespace {

TEST(WidgetFamily, EveryFamilyRoundTripsThroughItsName) {
  for (WidgetFamily family : kAllWidgetFamilies) {
    EXPECT_EQ(widgetFamilyNamed(widgetFamilyName(family)), family) << widgetFamilyName(family);
  }
  for (const char* unknown : {"", "small", "SystemSmall", "systemSmall "}) {
    EXPECT_FALSE(widgetFamilyNamed(unknown).has_value()) << '"' << unknown << '"';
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
}  // namespace pellory::base
