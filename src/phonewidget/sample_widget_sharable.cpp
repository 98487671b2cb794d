#include "phonewidget/sample_widget_sharable.h"

#include <array>

namespace pellory::phonewidget {
namespace {

struct SampleGoal {
  const char* titleKey;
  const char* color;
  bool doneToday;
  const char* objectIDString;
};

constexpr const char* kSampleA = "sample-goal-A";
constexpr const char* kSampleB = "sample-goal-B";
constexpr const char* kSampleC = "sample-goal-C";

constexpr std::array<SampleGoal, 10> kSampleGoals = {{
    {"Limit Caffeine", "Color-5", false, kSampleA},
    {"Stretch", "Color-3", true, kSampleB},
    {"Limit Caffeine long two lines title", "Color-9", true, kSampleB},
    {"Stretch", "Color-7", true, kSampleB},
    {"Limit Caffeine long two lines title", "Color-4", false, kSampleC},
    {"Yoga", "Color-5", false, kSampleA},
    {"Yoga", "Color-3", true, kSampleB},
    {"Yoga", "Color-9", true, kSampleB},
    {"Limit Caffeine", "Color-7", true, kSampleB},
    {"Stretch", "Color-4", false, kSampleC},
}};

}  // namespace

daymodel::WidgetSharable makeSampleWidgetSharable(std::string_view todayKey,
                                                  const widgetkit::StringLookup& localizedString) {
  daymodel::WidgetSharable sample = daymodel::WidgetSharable::empty();
  for (const SampleGoal& goal : kSampleGoals) {
    daymodel::WidgetSharable::Goal made;
    made.title = localizedString(goal.titleKey);
    made.color = goal.color;
    if (goal.doneToday) made.doneDays.set(todayKey, true);
    made.objectIDString = goal.objectIDString;
    sample.goals.push_back(std::move(made));
  }
  return sample;
}

const daymodel::WidgetSharable& sampleWidgetSharable() {
  static const daymodel::WidgetSharable sample = [] {
    const widgetkit::ExtensionEnvironment& environment = extensionProcess().environment();
    return makeSampleWidgetSharable(environment.calendar.dayKey(environment.calendar.now()),
                                    environment.localizedString);
  }();
  return sample;
}

}  // namespace pellory::phonewidget
