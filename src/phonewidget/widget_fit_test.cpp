#include <gtest/gtest.h>

#include "phonewidget/testing/view_host.h"
#include "platform/widgetkit/drawn_bounds_testing.h"

namespace pellory::phonewidget {
namespace {

// n items with titles far too long for any family, every other one done.
daymodel::WidgetSharable longTitles(int count) {
  daymodel::WidgetSharable snapshot = daymodel::WidgetSharable::empty();
  for (int i = 1; i <= count; ++i) {
    snapshot.tasks.push_back(
        {"Limit caffeine after lunch and drink a glass of water instead " + std::to_string(i),
         "Color-" + std::to_string(i), testing::kMarch5, i % 2 == 0, "T" + std::to_string(i)});
  }
  return snapshot;
}

TEST(WidgetFit, NothingIsDrawnOutsideTheWidgetInAnyFamily) {
  for (const PhoneWidget& widget : WidgetBundle_widget{}.body({18, 0})) {
    for (const base::WidgetFamily family : widget.configuration.supportedFamilies) {
      for (const int count : {0, 1, 3, 12}) {
        testing::ViewHost host;
        const ui::LayoutRecord record = host.layout(widget.configuration.kind, family, longTitles(count));
        EXPECT_EQ(widgetkit::testing::drawnOutside(record), std::vector<std::string>{})
            << widget.configuration.kind << " " << base::widgetFamilyName(family) << " " << count;
      }
    }
  }
}

}  // namespace
}  // namespace pellory::phonewidget
