#include "watchwidget/watch_sample_widget_sharable.h"

namespace pellory::watchwidget {

daymodel::WidgetSharable makeWatchSampleWidgetSharable(std::string_view todayKey,
                                                       const widgetkit::StringLookup& localizedString) {
  daymodel::WidgetSharable sample = daymodel::WidgetSharable::empty();

  daymodel::WidgetSharable::Goal caffeine;
  caffeine.title = localizedString("Limit Caffeine");
  caffeine.color = "Color-5";
  caffeine.objectIDString = "watch-sample-goal-1";
  sample.goals.push_back(std::move(caffeine));

  daymodel::WidgetSharable::Goal stretch;
  stretch.title = localizedString("Stretch");
  stretch.color = "Color-4";
  stretch.doneDays.set(todayKey, true);
  stretch.objectIDString = "watch-sample-goal-2";
  sample.goals.push_back(std::move(stretch));

  return sample;
}

const daymodel::WidgetSharable& watchSampleWidgetSharable() {
  static const daymodel::WidgetSharable sample = [] {
    const widgetkit::ExtensionEnvironment& process = watchWidgetProcess().environment();
    return makeWatchSampleWidgetSharable(process.calendar.dayKey(process.calendar.now()),
                                         process.localizedString);
  }();
  return sample;
}

}  // namespace pellory::watchwidget
